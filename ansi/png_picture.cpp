#include "ansi/png_picture.h"

#ifdef TVX_HAVE_ANSILOVE
#include <ansilove.h>
#include <sys/mman.h>
#endif

namespace tvx {

#ifdef TVX_HAVE_ANSILOVE

bool CanMakePictures() { return true; }

std::string PicturePng(const CellMemory& cells, std::string& why) {
  ansilove_ctx context{};
  ansilove_options options{};
  if (ansilove_init(&context, &options) != 0) {
    why = "libansilove would not start";
    return "";
  }
  // The cells from memory: no file is opened by name. 80 cells a row, the
  // PC's font, 8 pixels wide; the 16 backgrounds (iCE colours), as the
  // model takes blink.
  CellMemory copy = cells;
  context.buffer = copy.data();
  context.length = copy.size();
  options.columns = kColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  options.icecolors = true;
  std::string png;
  if (ansilove_binary(&context, &options) == 0 && context.png.buffer != nullptr &&
      context.png.length > 0) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<size_t>(context.png.length));
  } else {
    const char* error = ansilove_error(&context);
    why = error != nullptr ? error : "libansilove failed";
  }
  // The cells are not libansilove's mapping: it must not unmap them.
  context.buffer = static_cast<uint8_t*>(MAP_FAILED);
  context.maplen = 0;
  ansilove_clean(&context);
  return png;
}

#else

bool CanMakePictures() { return false; }

std::string PicturePng(const CellMemory&, std::string& why) {
  why = "this program was built without libansilove (libansilove-dev), which makes the pictures";
  return "";
}

#endif

}  // namespace tvx
