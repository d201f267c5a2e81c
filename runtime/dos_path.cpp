/*
 * Recognizes DOS path names and splits them in one pass over the characters, once a drive prefix
 * is taken off.
 */
#include "runtime/dos_path.h"

namespace tvx {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsDosPath(std::string_view name) {
  // The length is tested first, so that name[0] and name[1] are read only where they exist.
  return (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') ||
         name.find('\\') != std::string_view::npos;
}

DosPath ParseDosPath(std::string_view name) {
  DosPath path;
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') {
    path.drive = static_cast<char>(name[0] & ~0x20);  // upper case
    name.remove_prefix(2);
  }
  path.rooted = !name.empty() && (name[0] == '\\' || name[0] == '/');
  std::string part;
  auto finish = [&] {
    // Doubled separators and "." add no part: "BBS\\.\DATA" gives BBS and DATA.
    if (!part.empty() && part != ".") path.parts.push_back(part);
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

// Works on its own copy of from, so the caller's list stays as it was.
std::vector<std::string> WalkDosPath(std::vector<std::string> from,
                                     const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == "..") {
      if (!from.empty()) from.pop_back();
    } else {
      from.push_back(part);
    }
  }
  return from;
}

}  // namespace tvx
