/*
 * Checks, once armed, that the folders and links leading to a path are under root's control, and
 * raises failure 5 naming the first that is not. GuardPath resolves the path itself, part by part,
 * because links on the way must be checked as well as the folders they lead to. The parts still to
 * visit form a stack, onto which a link's target is pushed in place of the link.
 */
#include "runtime/path_guard.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

bool g_armed = false;

std::string AccountName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  // Also used when the lookup fails, for instance because the entry does not fit the buffer, so a
  // message always has something to name.
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

// The parts of path, last first, so that the next one is at the back.
void PushParts(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    // Empty parts are dropped, so "a//b/" yields a and b, and pending gets b and then a.
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

void Refuse(const std::string& path, const std::string& part, const std::string& why,
            const std::string& account, CallSite where) {
  Fail(
      5, path,
      "unsafe for a run as root: " + part + " " + why + "; run " + ProgramName() + " as " + account,
      where);
}

// A folder or a link of the path, as lstat found it.
void Check(const std::string& path, const std::string& part, const struct stat& st,
           CallSite where) {
  if (st.st_uid != 0) {
    const std::string owner = AccountName(st.st_uid);
    Refuse(path, part, "belongs to " + owner, owner, where);
  }
  // A link's own mode bits are not judged, only its owner. In a sticky folder accounts cannot
  // rename or remove the entries of others, so /tmp with mode 1777 passes if root owns it.
  if (!S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX) != 0) return;
  if ((st.st_mode & S_IWOTH) != 0) {
    Refuse(path, part, "may be written by every account", "the account that owns the board", where);
  }
  // Write permission for group 0 is accepted; any other group is named in the refusal.
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0) {
    Refuse(path, part, "may be written by group " + GroupName(st.st_gid),
           "the account that owns the board", where);
  }
}

}  // namespace

void SetPathGuard(bool armed) { g_armed = armed; }

void GuardPath(const std::string& path, CallSite where) {
  if (!g_armed || path.empty()) return;
  std::vector<std::string> pending;
  PushParts(path, pending);
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) FailErrno(errno, ".", where);
    // Pushed after the path's own parts so that they come off first: "board/x" in /srv/a is
    // visited as srv, a, board, x.
    PushParts(cwd, pending);
  }
  std::string resolved;  // "" is the root folder
  struct stat st {};
  // The root folder is checked separately because the loop starts with the parts below it.
  if (RetryInterrupted([&] { return Sys().lstat("/", &st); }) != 0) FailErrno(errno, "/", where);
  Check(path, "/", st, where);
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Cuts the last part: "/srv/a" becomes "/srv", "/srv" becomes "", and the root stays "".
      // Links are already replaced in resolved, so this is the parent of a link's target, as the
      // kernel takes it.
      resolved.resize(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/'));
      continue;
    }
    const std::string candidate = resolved + "/" + part;
    if (RetryInterrupted([&] { return Sys().lstat(candidate.c_str(), &st); }) != 0) {
      // Nothing exists from here on, so there are no further folders to check.
      if (errno == ENOENT || errno == ENOTDIR) return;
      FailErrno(errno, candidate.c_str(), where);
    }
    if (S_ISLNK(st.st_mode)) {
      Check(path, candidate, st, where);
      // The 40th link is still followed and the 41st raises ELOOP, which also ends a circle of
      // links.
      if (++links > kMaxLinks) FailErrno(ELOOP, path.c_str(), where);
      char target[PATH_MAX];
      const ssize_t n = RetryInterrupted(
          [&] { return Sys().readlink(candidate.c_str(), target, sizeof target); });
      if (n < 0) FailErrno(errno, candidate.c_str(), where);
      // readlink adds no closing zero byte, so the length has to come from n.
      const std::string next(target, static_cast<size_t>(n));
      // An absolute target starts again at the root. A relative one goes on from the folder
      // holding the link, as resolved was not extended by the link's name.
      if (!next.empty() && next[0] == '/') resolved.clear();
      PushParts(next, pending);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return;  // the file itself: its folders are checked
    Check(path, candidate, st, where);
    resolved = candidate;
  }
}

}  // namespace tvx
