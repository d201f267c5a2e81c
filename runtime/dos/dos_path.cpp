/*
 * Splits DOS path names into drive, rooted flag and parts, and checks single file names.
 * ParseDosPath only splits and keeps ".."; WalkDosPath then resolves the parts against a starting
 * folder, so finding where a path leads takes both, in that order.
 */
#include "runtime/dos/dos_path.h"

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
    // Clearing bit 0x20 turns 'c' (0x63) into 'C' (0x43) and leaves 'C' alone; it holds for
    // letters only, which IsLetter has checked.
    path.drive = static_cast<char>(name[0] & ~0x20);  // upper case
    name.remove_prefix(2);
  }
  // Tested once the drive is off, so that "C:\BBS" is rooted and "C:BBS" is not.
  path.rooted = !name.empty() && (name[0] == '\\' || name[0] == '/');
  std::string part;
  auto finish = [&] {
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
  // The last part has no separator after it to finish it; after a closing separator part is empty
  // and nothing is added.
  finish();
  return path;
}

bool IsDosFileName(std::string_view name) {
  static constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]| ";
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  // Without a dot, npos + 1 would wrap to 0 and make the whole name its own extension.
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (extension.find('.') != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (c != '.' && kForbidden.find(c) != std::string_view::npos)) {
      return false;
    }
  }
  return true;
}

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
