#pragma once
// The screen's cells as a picture: handed to libansilove's renderer of
// binary screens (a character and an attribute for each cell), which draws
// them as a PNG of 640 by 400 pixels in the IBM PC's 8 by 16 font, with the
// 16 backgrounds. libansilove draws; which cell holds what is decided by
// the model (pc_screen.h), so the picture and the page agree cell for
// cell. Built only where the library's header is found (libansilove-dev);
// the library itself (libansilove1) is loaded when the first picture is
// asked for, so that a program that makes none does not load it.
#include <string>

#include "console/screen.h"

namespace tvx {

// Whether pictures can be made here: built for them, and the library
// loads; else why not, and the system's reason: ENOENT for a library that
// is missing (why then says what to install), ENOMEM, EMFILE or ENFILE
// for one that could not be loaded for lack of memory or descriptors.
bool CanMakePictures(std::string& why, int& err);
bool CanMakePictures(std::string& why);
bool CanMakePictures();

// The PNG's bytes; "" when it could not be made, with why set.
std::string PicturePng(const CellMemory& cells, std::string& why);

}  // namespace tvx
