#pragma once
// The screen's cells as a picture: handed to libansilove's renderer of
// binary screens (a character and an attribute for each cell), which draws
// them as a PNG of 640 by 400 pixels in the IBM PC's 8 by 16 font, with the
// 16 backgrounds. libansilove draws; which cell holds what is decided by
// the model (pc_screen.h), so the picture and the page agree cell for
// cell. Built only where the library is found (libansilove-dev).
#include <string>

#include "console/screen.h"

namespace tvx {

// Whether this build can make pictures.
bool CanMakePictures();

// The PNG's bytes; "" when it could not be made, with why set.
std::string PicturePng(const CellMemory& cells, std::string& why);

}  // namespace tvx
