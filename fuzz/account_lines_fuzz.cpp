// The line readers of the account files and of /proc/locks on any line:
// what they take for an entry is one, a member is found exactly as a
// small model of the files module's rule finds it, and nothing crashes.
//
// Input: the name to look for, a NUL, then the line.
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/accounts/account_lookup.h"
#include "runtime/files/bounded_lock.h"

namespace {

bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Each comma-separated member, after its leading blanks.
bool ModelHasMember(std::string_view members, std::string_view name) {
  std::string member;
  bool leading = true;
  for (size_t i = 0; i <= members.size(); ++i) {
    if (i == members.size() || members[i] == ',') {
      if (!member.empty() && member == name) return true;
      member.clear();
      leading = true;
      continue;
    }
    if (leading && Blank(members[i])) continue;
    leading = false;
    member += members[i];
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, split);
  const std::string_view line = input.substr(split + 1);

  tvx::PasswdLine user;
  if (tvx::ParsePasswdLine(line, user) == tvx::LineKind::kEntry) {
    if (user.name.empty() || user.name.find(':') != std::string_view::npos) std::abort();
    if (user.uid > 0xFFFFFFFEul || user.gid > 0xFFFFFFFEul) std::abort();
    if (line.find('\0') != std::string_view::npos) std::abort();
  }
  tvx::GroupLine group;
  if (tvx::ParseGroupLine(line, group) == tvx::LineKind::kEntry) {
    if (group.name.empty() || group.name.find(':') != std::string_view::npos) std::abort();
    if (group.members.find(':') != std::string_view::npos) std::abort();
  }
  if (tvx::HasMember(line, name) != ModelHasMember(line, name)) std::abort();

  const std::string text(line);
  if (tvx::LockLineHolder(text.c_str(), makedev(8, 1), 1234) < 0) std::abort();
  return 0;
}
