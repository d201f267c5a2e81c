/*
 * Builds the texts that explain a refused write and suggest the shell command to mend it. The
 * texts are made from a stat result, the effective uid, and one process-wide note about the
 * board's folder. NoteBoardFolder must fill that note before a cure is asked for, since without it
 * no advice that depends on root owning the board is given. Paths pass through Absolute and then
 * ShellWord, so a command can be pasted from another folder.
 */
#include "runtime/accounts/access_messages.h"

#include <fcntl.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "runtime/accounts/account_lookup.h"
#include "runtime/failure/cures.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {

std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@%=") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'. An empty path comes out as '', still one
  // argument.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Absolute(const std::string& path) {
  if (path.starts_with("/")) return path;
  char here[PATH_MAX];
  // When the current folder cannot be read, the path is returned still relative.
  if (Sys().getcwd(here, sizeof here) == nullptr) return path;
  std::string folder = here;
  if (!folder.ends_with("/")) folder += '/';
  return folder + (path.starts_with("./") ? path.substr(2) : path);
}

std::string AbsoluteFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept: in /srv, "data/x" gives "/srv/data/", "x" gives "/srv/" and "/x" gives "/".
  return Absolute(slash == std::string::npos ? "" : path.substr(0, slash + 1));
}

std::string ModeText(mode_t mode) {
  char text[8];
  // The mask drops the file type bits, so 0100644 prints as "0644".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

namespace {

struct BoardNote {
  bool known = false;
  std::string path;
  bool switched = false;
};
BoardNote g_board;

// Whether a run as owner would get past a file of owner's: as root only
// when the run would stay root, that is on a board of root's; and never
// when this run was root's and became the board's account.
bool RunAsOwnerWouldDo(uid_t owner) {
  if (owner != 0) return true;
  if (!g_board.known || g_board.switched) return false;
  struct stat board {};
  // fstatat fails on an empty path, so the current folder is named ".".
  const std::string path = g_board.path.empty() ? "." : g_board.path;
  return Sys().fstatat(AT_FDCWD, path.c_str(), &board, 0) == 0 && board.st_uid == 0;
}

}  // namespace

void NoteBoardFolder(const std::string& path, bool switched_from_root) {
  g_board = {true, path, switched_from_root};
}

std::string FirstUnsearchable(const std::string& path, struct stat& st) {
  const std::string whole = Absolute(path);
  // Prefixes are tried from the top down, "/srv", "/srv/bbs", then the whole path, so the first
  // refusal is that folder's own and not a parent's.
  for (size_t end = whole.find('/', 1);; end = whole.find('/', end + 1)) {
    const std::string prefix = end == std::string::npos ? whole : whole.substr(0, end);
    if (!prefix.empty() && RetryInterrupted([&] {
                             return Sys().faccessat(AT_FDCWD, prefix.c_str(), X_OK, AT_EACCESS);
                           }) != 0 &&
        errno == EACCES && Sys().fstatat(AT_FDCWD, prefix.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode)) {
      return prefix;
    }
    if (end == std::string::npos || end + 1 >= whole.size()) return "";
  }
}

std::string CureForMixedBoard(uid_t owner) {
  if (owner == 0 || !g_board.known || g_board.switched) return "";
  struct stat board {};
  const std::string path = g_board.path.empty() ? "." : g_board.path;
  if (Sys().fstatat(AT_FDCWD, path.c_str(), &board, 0) != 0 || board.st_uid != 0) return "";
  const std::string account = AccountName(owner);
  return CureText<Cure::kGiveBoardWhole>(account, ShellWord(Absolute(path)));
}

std::string CureForUnwritable(const struct stat& st, const std::string& path,
                              std::string_view program) {
  const std::string word = ShellWord(Absolute(path));
  // This comes before any question of owner, because a new owner would still lack the bit: 0444 &
  // 0222 is 0.
  if ((st.st_mode & 0222) == 0) return CureText<Cure::kAddWriteBit>(word);
  const uid_t self = Sys().geteuid();
  // Root's file on root's board, and this run the board's account's: the
  // board is to be its account's, whole.
  if (st.st_uid == 0 && self != 0) {
    // An empty answer means the board is not root's or was never noted, and the ordinary chown
    // advice below applies.
    if (const std::string whole = CureForMixedBoard(self); !whole.empty()) return whole;
  }
  if (st.st_uid != self) {
    if (RunAsOwnerWouldDo(st.st_uid)) {
      return CureText<Cure::kChownToRunOrRunAsOwner>(AccountName(self), word, program,
                                                     AccountName(st.st_uid));
    }
    return CureText<Cure::kChownToRun>(AccountName(self), word);
  }
  return CureText<Cure::kLetRunWrite>(AccountName(self), word);
}

std::string WhyNotWritable(const struct stat& st, const char* what) {
  const std::string mode = ModeText(st.st_mode);
  if ((st.st_mode & 0222) == 0) {
    return std::string("no write bit is set (mode ") + mode +
           "), which keeps every program from writing it";
  }
  const std::string self = AccountName(Sys().geteuid());
  return "the run is " + self + "'s and the " + what + " " + AccountName(st.st_uid) + "'s, mode " +
         mode + ", which " + self + " may not write";
}

}  // namespace tvx
