#include "ansi/png_picture.h"

#include <cerrno>
#include <cstring>

#ifdef TVX_HAVE_ANSILOVE
#include <ansilove.h>
#include <dlfcn.h>
#include <sys/mman.h>
#endif

namespace tvx {

#ifdef TVX_HAVE_ANSILOVE
namespace {

// libansilove, loaded when a picture is first asked for: a run that makes
// none does not pay for loading it and the graphics libraries it needs.
struct Ansilove {
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_binary) binary = nullptr;
  decltype(&ansilove_error) error = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
  std::string failure;   // why it could not be loaded
  int error_number = 0;  // and the system's reason: ENOENT when it is missing
};

template <typename Function>
void Find(void* library, const char* name, Function& function, std::string& failure) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  if (function == nullptr && failure.empty()) failure = std::string(name) + " is not in it";
}

const Ansilove& Library() {
  static const Ansilove library = [] {
    Ansilove found;
    errno = 0;
    void* handle = ::dlopen(TVX_ANSILOVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // The loader's own reason: a library that is there but could not be
      // mapped (a memory limit) or opened (a descriptor limit) is no
      // missing one, and installing it would not help.
      int err = errno;
      const char* error = ::dlerror();
      const std::string reason = error != nullptr ? error : TVX_ANSILOVE_SONAME " does not load";
      // The loader does not always leave errno as the failing call set it:
      // its own words for the two limits then tell.
      if (reason.find("failed to map segment") != std::string::npos ||
          reason.find(std::strerror(ENOMEM)) != std::string::npos) {
        err = ENOMEM;
      } else if (reason.find(std::strerror(EMFILE)) != std::string::npos) {
        err = EMFILE;
      }
      if (err == ENOMEM || err == EMFILE || err == ENFILE) {
        found.error_number = err;
        found.failure = std::string(
                            "libansilove, which makes the pictures, could not be loaded "
                            "for lack of ") +
                        (err == ENOMEM ? "memory" : "file descriptors") + " (" + reason + ")";
        return found;
      }
      found.failure = reason;
    } else {
      Find(handle, "ansilove_init", found.init, found.failure);
      Find(handle, "ansilove_binary", found.binary, found.failure);
      Find(handle, "ansilove_error", found.error, found.failure);
      Find(handle, "ansilove_clean", found.clean, found.failure);
    }
    if (!found.failure.empty()) {
      found.error_number = ENOENT;
      found.failure = "libansilove, which makes the pictures, could not be loaded (" +
                      found.failure + "): install " TVX_ANSILOVE_PACKAGE;
    }
    return found;
  }();
  return library;
}

}  // namespace

bool CanMakePictures(std::string& why, int& err) {
  why = Library().failure;
  err = Library().error_number;
  return why.empty();
}

std::string PicturePng(const CellMemory& cells, std::string& why) {
  const Ansilove& lib = Library();
  if (!CanMakePictures(why)) return "";
  ansilove_ctx context{};
  ansilove_options options{};
  if (lib.init(&context, &options) != 0) {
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
  if (lib.binary(&context, &options) == 0 && context.png.buffer != nullptr &&
      context.png.length > 0) {
    png.assign(reinterpret_cast<const char*>(context.png.buffer),
               static_cast<size_t>(context.png.length));
  } else {
    const char* error = lib.error(&context);
    why = error != nullptr ? error : "libansilove failed";
  }
  // The cells are not libansilove's mapping: it must not unmap them.
  context.buffer = static_cast<uint8_t*>(MAP_FAILED);
  context.maplen = 0;
  lib.clean(&context);
  return png;
}

#else

bool CanMakePictures(std::string& why, int& err) {
  why = "this program was built without libansilove (libansilove-dev), which makes the pictures";
  err = ENOENT;
  return false;
}

std::string PicturePng(const CellMemory&, std::string& why) {
  CanMakePictures(why);
  return "";
}

#endif

bool CanMakePictures(std::string& why) {
  int err = 0;
  return CanMakePictures(why, err);
}

bool CanMakePictures() {
  std::string why;
  return CanMakePictures(why);
}

}  // namespace tvx
