#include "runtime/accounts/account_lookup.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/each_line.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

constexpr size_t kMaxGroups = 65536;

// The ':'-separated fields of line; false when it has not exactly count.
bool Fields(std::string_view line, std::string_view* fields, size_t count) {
  size_t n = 0;
  for (size_t start = 0;;) {
    const size_t colon = line.find(':', start);
    if (n == count) return false;
    fields[n++] = line.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return n == count;
}

// A decimal id and nothing else.
bool Id(std::string_view text, unsigned long& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out <= 0xFFFFFFFEul;
}

// The blanks the files module skips (isspace in the C locale).
constexpr std::string_view kBlanks = " \t\n\v\f\r";

// The line from its first non-blank; "" for a line of blanks. A comment
// starts with '#' there.
std::string_view Content(std::string_view line) {
  const size_t first = line.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// Whether nsswitch.conf names files first for passwd, for group and, where
// it has a line for it, for initgroups (which the C library asks for an
// account's groups instead of group); one reading of the file answers all.
// As the C library reads it, the last line of a database is the one that
// counts.
bool FilesFirst() {
  struct Database {
    std::string_view name;
    bool known = false;
    bool first = false;
  } databases[] = {{"passwd"}, {"group"}, {"initgroups"}};
  const bool read = EachLine("/etc/nsswitch.conf", [&](std::string_view line) {
    line = line.substr(0, line.find('#'));
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return true;
    line.remove_prefix(start);
    for (Database& d : databases) {
      if (!line.starts_with(d.name) || line.size() <= d.name.size() || line[d.name.size()] != ':') {
        continue;
      }
      line.remove_prefix(d.name.size() + 1);
      const size_t source = line.find_first_not_of(" \t");
      d.first = false;
      if (source != std::string_view::npos) {
        const std::string_view rest = line.substr(source);
        d.first = rest.substr(0, rest.find_first_of(" \t[")) == "files";
      }
      d.known = true;
      break;
    }
    return true;
  });
  const Database& initgroups = databases[2];
  return read && databases[0].known && databases[0].first && databases[1].known &&
         databases[1].first && (!initgroups.known || initgroups.first);
}

// The name of the entry with id in file (passwd or group), read as the
// files module reads it; nullopt when the files may not answer.
template <typename Line, typename Parse>
std::optional<std::string> NameFromFile(const char* file, unsigned long id, Parse parse,
                                        unsigned long Line::*key) {
  if (!FilesFirst()) return std::nullopt;
  std::optional<std::string> name;
  bool parsed = true;
  const bool read = EachLine(file, [&](std::string_view line) {
    Line entry;
    const LineKind kind = parse(line, entry);
    if (kind == LineKind::kSkipped) return true;
    if (kind == LineKind::kUnparsed) {
      parsed = false;
      return false;
    }
    if (entry.*key != id) return true;
    name = std::string(entry.name);
    return false;
  });
  if (!read || !parsed) return std::nullopt;
  return name;
}

// A *_r look-up with a buffer that grows while it is too small (ERANGE),
// up to a bound no account entry comes near; the entry, or nullptr.
template <typename Entry, typename Lookup>
Entry* Growing(Lookup lookup, std::vector<char>& buffer) {
  constexpr size_t kMost = 16 << 20;
  buffer.resize(16384);
  for (;;) {
    Entry* found = nullptr;
    const int rc = lookup(buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kMost) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    return rc == 0 ? found : nullptr;
  }
}

}  // namespace

std::string AccountName(uid_t uid) {
  if (auto name = NameFromFile<PasswdLine>("/etc/passwd", uid, ParsePasswdLine, &PasswdLine::uid)) {
    return *name;
  }
  passwd entry{};
  std::vector<char> buffer;
  if (const passwd* found = Growing<passwd>(
          [&](char* b, size_t n, passwd** f) { return Sys().getpwuid_r(uid, &entry, b, n, f); },
          buffer)) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  if (auto name = NameFromFile<GroupLine>("/etc/group", gid, ParseGroupLine, &GroupLine::gid)) {
    return *name;
  }
  group entry{};
  std::vector<char> buffer;
  if (const group* found = Growing<group>(
          [&](char* b, size_t n, group** f) { return Sys().getgrgid_r(gid, &entry, b, n, f); },
          buffer)) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

LineKind ParsePasswdLine(std::string_view line, PasswdLine& out) {
  if (line.find('\0') != std::string_view::npos) return LineKind::kUnparsed;
  line = Content(line);
  if (line.empty() || line[0] == '#') return LineKind::kSkipped;
  std::string_view f[7];
  if (line[0] == '+' || line[0] == '-' || !Fields(line, f, 7) || f[0].empty() ||
      !Id(f[2], out.uid) || !Id(f[3], out.gid)) {
    return LineKind::kUnparsed;
  }
  out.name = f[0];
  return LineKind::kEntry;
}

LineKind ParseGroupLine(std::string_view line, GroupLine& out) {
  if (line.find('\0') != std::string_view::npos) return LineKind::kUnparsed;
  line = Content(line);
  if (line.empty() || line[0] == '#') return LineKind::kSkipped;
  std::string_view f[4];
  if (line[0] == '+' || line[0] == '-' || !Fields(line, f, 4) || f[0].empty() ||
      !Id(f[2], out.gid)) {
    return LineKind::kUnparsed;
  }
  out.name = f[0];
  out.members = f[3];
  return LineKind::kEntry;
}

bool HasMember(std::string_view members, std::string_view name) {
  while (!members.empty()) {
    const size_t comma = members.find(',');
    std::string_view member = members.substr(0, comma);
    const size_t first = member.find_first_not_of(kBlanks);
    member.remove_prefix(first == std::string_view::npos ? member.size() : first);
    if (!member.empty() && member == name) return true;
    if (comma == std::string_view::npos) break;
    members.remove_prefix(comma + 1);
  }
  return false;
}

std::optional<Account> AccountFromFiles(uid_t uid) {
  if (!FilesFirst()) return std::nullopt;
  std::optional<Account> account;
  bool parsed = true;
  const bool read = EachLine("/etc/passwd", [&](std::string_view line) {
    PasswdLine entry;
    const LineKind kind = ParsePasswdLine(line, entry);
    if (kind == LineKind::kSkipped) return true;
    if (kind == LineKind::kUnparsed) {
      parsed = false;
      return false;
    }
    if (entry.uid != uid) return true;
    const auto gid = static_cast<gid_t>(entry.gid);
    account = Account{std::string(entry.name), gid, {gid}};
    return false;  // the first entry of the uid, as the files module answers
  });
  if (!read || !parsed || !account) return std::nullopt;
  const bool groups_read = EachLine("/etc/group", [&](std::string_view line) {
    GroupLine entry;
    const LineKind kind = ParseGroupLine(line, entry);
    if (kind == LineKind::kSkipped) return true;
    if (kind == LineKind::kUnparsed) {
      parsed = false;
      return false;
    }
    if (HasMember(entry.members, account->name)) {
      const auto g = static_cast<gid_t>(entry.gid);
      if (std::find(account->groups.begin(), account->groups.end(), g) == account->groups.end()) {
        account->groups.push_back(g);
      }
    }
    return account->groups.size() < kMaxGroups;
  });
  if (!groups_read || !parsed) return std::nullopt;
  return account;
}

Account LookUpAccount(uid_t uid, const std::string& subject, CallSite where) {
  if (std::optional<Account> from_files = AccountFromFiles(uid)) return std::move(*from_files);
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  int rc = 0;
  while ((rc = Sys().getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0) {
    Fail(ExitStatus::kAccessDenied, subject,
         "cannot look up uid " + std::to_string(uid) + ", who owns it: " + ErrorText(rc), where);
  }
  if (found == nullptr) {
    Fail(ExitStatus::kAccessDenied, subject,
         "belongs to uid " + std::to_string(uid) +
             ", which has no account entry: give it one, or run as that uid",
         where);
  }
  Account account{found->pw_name, found->pw_gid, {}};
  int count = 16;
  for (;;) {
    account.groups.resize(static_cast<size_t>(count));
    const int previous = count;
    if (Sys().getgrouplist(found->pw_name, found->pw_gid, account.groups.data(), &count) >= 0) {
      break;
    }
    if (count <= previous) count = previous * 2;  // some versions leave it as it was
    if (static_cast<size_t>(count) > kMaxGroups) {
      Fail(ExitStatus::kAccessDenied, subject, "cannot list the groups of " + account.name, where);
    }
  }
  account.groups.resize(static_cast<size_t>(count));
  return account;
}

}  // namespace tvx
