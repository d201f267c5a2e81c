#include "runtime/name_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/error_number.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool Exists(const std::string& path) {
  struct stat st {};
  return RetryInterrupted([&] { return Sys().lstat(path.c_str(), &st); }) == 0;
}

// The names in folder that equal name but for letter case, in byte order.
// With quiet, a folder that cannot be read has none, instead of failing.
std::vector<std::string> CaseVariants(const std::string& folder, const std::string& name,
                                      bool quiet) {
  std::vector<std::string> found;
  const std::string dir = folder.empty() ? "." : folder;
  DIR* listing = nullptr;
  while ((listing = Sys().opendir(dir.c_str())) == nullptr && RetryAfter(errno)) {
  }
  if (listing == nullptr) {
    if (quiet || errno == ENOENT || errno == ENOTDIR)
      return found;  // a missing folder holds nothing
    FailErrno(errno, dir.c_str());
  }
  struct Close {
    DIR* listing;
    ~Close() { Sys().closedir(listing); }  // also when a break ends the run
  } close{listing};
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = Sys().readdir(listing);
    if (entry == nullptr) {
      if (errno != 0 && RetryAfter(errno)) continue;
      err = errno;
      break;
    }
    if (SameIgnoringCase(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  if (err != 0 && !quiet) FailErrno(err, dir.c_str());
  std::sort(found.begin(), found.end());
  return found;
}

// The name to use for one part, given the variants present.
std::string Choose(const std::string& name, const std::vector<std::string>& variants) {
  std::string upper = name;
  std::string lower = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  for (const std::string& wanted : {name, upper, lower}) {
    if (std::find(variants.begin(), variants.end(), wanted) != variants.end()) return wanted;
  }
  return variants.front();
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string FindPath(const std::string& path) {
  std::string found;  // the folder so far, with its closing slash
  size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    found.push_back('/');  // not = "/": GCC 12 -O3 warns falsely there (-Wrestrict)
    start = 1;
  }
  for (;;) {
    const size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = path.substr(start, last ? std::string::npos : slash - start);
    std::string chosen = part;
    if (!part.empty() && part != "." && part != "..") {
      const bool exact = Exists(found + part);
      // The file itself is looked for under every spelling, to warn when
      // there is more than one; a folder only when the exact one is missing.
      if (!exact || last) {
        // With the exact name there, the listing is only for the warning.
        const std::vector<std::string> variants = CaseVariants(found, part, exact);
        if (!exact && !variants.empty()) chosen = Choose(part, variants);
        if (last && variants.size() > 1) {
          std::string warning = "warning: ";
          warning += found.empty() ? "./" : found;
          warning += ": ";
          warning += std::to_string(variants.size());
          warning += " files named ";
          warning += part;
          warning += " but for letter case; using ";
          warning += chosen;
          Diagnose(warning);
        }
      }
    }
    found += chosen;
    if (last) return found;
    found += '/';
    start = slash + 1;
  }
}

}  // namespace tvx
