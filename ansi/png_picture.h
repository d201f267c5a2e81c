#pragma once
// The screen as a picture: libansilove, the library made for ANSI art,
// renders it as a PNG in the PC's 80 columns and its own font. Built only
// where the library is found (libansilove-dev); elsewhere the option says
// so.
#include <string>

namespace tvx {

// Whether this build can make pictures.
bool CanMakePictures();

// Renders the ANSI screen in the regular file screen as a PNG at out;
// "" when done, else why not.
std::string MakePicture(const std::string& screen, const std::string& out);

}  // namespace tvx
