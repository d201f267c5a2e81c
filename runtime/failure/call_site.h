#pragma once
// The place in the source that called a function: given as a default
// argument, it names the caller's file and line.
namespace tvx {

struct CallSite {
  const char* file;
  int line;
  constexpr CallSite(const char* f = __builtin_FILE(), int l = __builtin_LINE())
      : file(f), line(l) {}
};

}  // namespace tvx
