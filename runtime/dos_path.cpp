#include "runtime/dos_path.h"

namespace tvx {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsDosPath(std::string_view name) {
  return (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') ||
         name.find('\\') != std::string_view::npos;
}

DosPath ParseDosPath(std::string_view name) {
  DosPath path;
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') {
    path.drive = static_cast<char>(name[0] & ~0x20);  // upper case
    name.remove_prefix(2);
  } else if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
    path.drive = 'C';
  }
  // "C:DATA\" is relative to the drive's current folder, which a batch run
  // does not have: it is taken from the drive's root.
  std::string part;
  auto finish = [&] {
    if (part == "..") {
      if (!path.parts.empty()) path.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      path.parts.push_back(part);
    }
    part.clear();
  };
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      finish();
    } else {
      part += c;
    }
  }
  finish();
  return path;
}

}  // namespace tvx
