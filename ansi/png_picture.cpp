#include "preview/png_picture.h"

#ifdef TVX_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace tvx {

#ifdef TVX_HAVE_ANSILOVE

bool CanMakePictures() { return true; }

std::string MakePicture(const std::string& screen, const std::string& out) {
  ansilove_ctx context{};
  ansilove_options options{};
  if (ansilove_init(&context, &options) != 0) return "libansilove would not start";
  // As a BBS caller's PC shows it: 80 columns, the IBM PC's font; a
  // blinking attribute as a bright background (iCE colours), as art
  // drawn for the board expects.
  options.columns = 80;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  options.icecolors = true;
  std::string why;
  if (ansilove_loadfile(&context, screen.c_str()) != 0 || ansilove_ansi(&context, &options) != 0 ||
      ansilove_savefile(&context, out.c_str()) != 0) {
    const char* error = ansilove_error(&context);
    why = error != nullptr ? error : "libansilove failed";
  }
  ansilove_clean(&context);
  return why;
}

#else

bool CanMakePictures() { return false; }

std::string MakePicture(const std::string&, const std::string&) {
  return "this tvxshow was built without libansilove (libansilove-dev), which makes the pictures";
}

#endif

}  // namespace tvx
