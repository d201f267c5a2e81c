/*
 * Concatenates two strings into one path and cuts the result at its first NUL.
 */
#include "generator/host_files.h"

namespace tvx {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += name;
  if (const auto nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
  return path;
}

}  // namespace tvx
