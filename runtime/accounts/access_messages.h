#pragma once
// What the messages about access say: why an account may not write a file,
// what to do about it, and paths as a sysop types them.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace tvx {

// Why the run's account may not open a file as st describes it for
// writing ("the run is bbs's and the file root's, mode 0644"), for the line
// after a refused open of a record file.
// what names it: "file" or "folder".
std::string WhyNotWritable(const struct stat& st, const char* what = "file");

// What to do about it, as a sysop would type it: "chmod u+w PATH" for a
// file without write bits, else "chown bbs: PATH", and ", or run tvx as
// OWNER" where that would do: for root, only where a run as root would
// stay root (the board's folder is root's), never after a run as root
// that became the board's account; path made absolute from the current
// folder, and quoted for the shell.
std::string CureForUnwritable(const struct stat& st, const std::string& path,
                              std::string_view program = "tvx");

// A board of root's whose files belong to owner (its account): a run as
// root refuses them, a run as owner may not write root's, so each says to
// run as the other. The one command that ends the loop: the whole board
// given to its account, "to mend: give the whole board to bbs, as root:
// chown -R bbs: /srv/bbs"; "" where the board's folder is not root's, or
// owner is root.
std::string CureForMixedBoard(uid_t owner);

// The first folder on path (made absolute) that this account may not
// search, and how it is (st); "" for none.
std::string FirstUnsearchable(const std::string& path, struct stat& st);

// The board's folder as given ("" for the current one), and whether this
// run became its owner from root: what CureForUnwritable asks.
void NoteBoardFolder(const std::string& path, bool switched_from_root);

// path as a shell takes it: as it stands when it is plain, else in single
// quotes.
std::string ShellWord(const std::string& path);

// path made absolute from the current folder when it is relative.
std::string Absolute(const std::string& path);

// The folder that holds path, made absolute, with its closing slash: the
// current one for a bare name, "/" for a name in the root.
std::string AbsoluteFolderOf(const std::string& path);

// A file's permission bits as ls -l's octal shows them: "0700".
std::string ModeText(mode_t mode);

}  // namespace tvx
