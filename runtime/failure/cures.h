#pragma once
// Every cure the programs give, the last line of a failure ("to mend:
// ..."), named, with the failure it mends as the README's troubleshooting
// table shows it: the one table that the failure sites take their words
// from, and that a test holds that table against. A new cure is one name
// here, one row below, and its README row.
#include <cstddef>
#include <string>
#include <string_view>

namespace tvx {

enum class Cure {
  // tvx's inputs
  kRunInSettingsFolder,
  kSetUnitFolder,
  kSetBbsDirWithSlash,
  kAddBbsDirSlash,
  kSetBbsDir,
  kQuoteBbsDir,
  kMapDrive,
  kAddDataFolderSeparator,
  kSetDataFolder,
  kTruncateUserList,
  kAddScreenFolderSeparator,
  kPutTemplate,
  kSetScreenFolder,
  kRemountReadWrite,
  // accounts and access
  kRunAsSearcher,
  kGiveBoardWhole,
  kAddWriteBit,
  kChownToRun,
  kChownToRunOrRunAsOwner,
  kLetRunWrite,
  // the files beside the screen, and room for them
  kMakeOutputFolder,
  kNameOutputFile,
  kMakeOutputFileOnce,
  kFreeRoom,
  kFreeAtLeast,
  // tvxcfg
  kCopyDefaultSettings,
  kCopyDefaultSettingsOver,
  kRunEditorAsOwner,
  kRunEditorAsOwnerOrRoot,
  // tvxshow
  kNameScreenThere,
  kNameScreenFile,
  kRunViewerAsOwner,
};

struct CureRow {
  Cure cure;
  // What to do, after "to mend: "; {1} to {9} are what the failure fills
  // in (an account, a path), each at least once, in any order.
  std::string_view words;
  // The failure it mends: the first cell of its row in the README's
  // troubleshooting table.
  std::string_view failure;
  // Words of the cure that the README's row says too (its backquotes
  // aside), so that a cure that changes its command changes its row.
  std::string_view shown;
};

namespace cure_lines {
// The README's troubleshooting lines that more than one cure mends.
inline constexpr std::string_view kConfigBbs =
    "`CONFIG.BBS is not found.  Run Oblivion/2 to create one`, then `tvx: tried PATH: REASON`";
inline constexpr std::string_view kSettings =
    "`TVX.CFG not found.  Make sure this file is in the current dir.`";
inline constexpr std::string_view kUserList =
    "`USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.`";
inline constexpr std::string_view kTemplate =
    "`Runtime error 002`, `tvx: PATH: No such file or directory`";
inline constexpr std::string_view kFolder = "`Runtime error 003`";
inline constexpr std::string_view kUnwritable =
    "`Runtime error 005`, `tvx: PATH: is read-only` or `tvx: PATH: Permission denied`";
inline constexpr std::string_view kDiskFull =
    "`Runtime error 101`, `tvx: PATH: No space left on device` (`write: No space left on device` "
    "when a write met it)";
inline constexpr std::string_view kEditorDenied =
    "`tvxcfg: TVX.CFG: Permission denied`, then whose it is";
inline constexpr std::string_view kViewerNotAScreen =
    "`tvxshow: SCREEN: No such file or directory` or `tvxshow: SCREEN: is a folder`";
}  // namespace cure_lines

// In the order of Cure, which a check below holds.
inline constexpr CureRow kCures[] = {
    {Cure::kRunInSettingsFolder, "run tvx in the folder that holds TVX.CFG (cd there first)",
     cure_lines::kSettings, "cd there first"},
    {Cure::kSetUnitFolder,
     "set TVX_FOLDER in {1}/NAME.conf, the settings of tvx@NAME, to the folder that holds TVX.CFG",
     cure_lines::kSettings, "set TVX_FOLDER in"},
    {Cure::kSetBbsDirWithSlash,
     "set BBSDIR to the board's folder, the one that holds CONFIG.BBS, with its closing slash "
     "(BBSDIR=/srv/bbs/)",
     cure_lines::kConfigBbs, "BBSDIR=/srv/bbs/"},
    {Cure::kAddBbsDirSlash, "BBSDIR lacks its closing slash: set BBSDIR={1}",
     cure_lines::kConfigBbs, "lacks its closing slash"},
    {Cure::kSetBbsDir, "set BBSDIR to the board's folder, the one that holds CONFIG.BBS",
     cure_lines::kConfigBbs, "the one that holds CONFIG.BBS"},
    {Cure::kQuoteBbsDir,
     "write BBSDIR's DOS path in single quotes there, so that its backslashes stay: BBSDIR='{1}'",
     "`BBSDIR is \"C:BBSTVX_FOLDER=...\", which holds the next setting, TVX_FOLDER=, too`",
     "in single quotes"},
    {Cure::kMapDrive, "set {1} to the Linux folder that the emulator mounts as drive {2}:",
     "`Drive D: is not mapped: set TVX_DRIVE_D to its folder.`",
     "the Linux folder that the emulator mounts as drive"},
    {Cure::kAddDataFolderSeparator,
     "the data folder in CONFIG.BBS lacks its closing {1}: set it to {2} in the board's "
     "configuration",
     cure_lines::kUserList, "lacks its closing"},
    {Cure::kSetDataFolder,
     "set the data folder in the board's configuration to the folder that holds USER.LST",
     cure_lines::kUserList, "in the board's configuration"},
    {Cure::kTruncateUserList,
     "repair the user list with the board's own tools, or keep its whole records: truncate -s {1} "
     "{2}",
     "`Runtime error 100`, `USER.LST: ends in a partial record, and stood still for a second`",
     "truncate -s"},
    {Cure::kAddScreenFolderSeparator,
     "the screen folder in CONFIG.BBS lacks its closing {1}: set it to {2} in the board's "
     "configuration",
     cure_lines::kTemplate, "lacks its closing"},
    {Cure::kPutTemplate,
     "put the template in the screen folder, or set TemplateName with tvxcfg to the name it has "
     "there",
     cure_lines::kTemplate, "put the template in the screen folder"},
    {Cure::kSetScreenFolder,
     "set the screen folder in the board's configuration to a folder that exists",
     cure_lines::kFolder, "to a folder that exists"},
    {Cure::kRemountReadWrite, "its file system is mounted read-only: remount it read-write",
     "`tvx: tried PATH: Read-only file system`", "remount it read-write"},
    {Cure::kRunAsSearcher, "run {1} as {2}, who may, or as root, which becomes the board's owner",
     "`tvx: FOLDER: Permission denied: ann may not search it (mode 0700, bbs's), on the way to "
     "the board`",
     "or as root, which becomes the board's owner"},
    {Cure::kGiveBoardWhole, "give the whole board to {1}, as root: chown -R {1}: {2}",
     "`to mend: give the whole board to bbs, as root: chown -R bbs: /srv/bbs`", "chown -R"},
    {Cure::kAddWriteBit, "chmod u+w {1}", cure_lines::kUnwritable, "chmod u+w"},
    {Cure::kChownToRun, "chown {1}: {2}", cure_lines::kUnwritable, "chown "},
    {Cure::kChownToRunOrRunAsOwner, "chown {1}: {2}, or run {3} as {4}", cure_lines::kUnwritable,
     ", or run "},
    {Cure::kLetRunWrite, "let {1} write it (ls -l {2}, getfacl {2})", cure_lines::kUnwritable,
     "getfacl"},
    {Cure::kMakeOutputFolder,
     "make its folder, for the account the run writes as: install -d {1} {2}", cure_lines::kFolder,
     "install -d"},
    {Cure::kNameOutputFile, "set {1} to a file in it, such as {1}={2}", "`tvx: PATH: is a folder`",
     "to a file in it"},
    {Cure::kMakeOutputFileOnce,
     "make the file once, for {1}: install {2} -m 0644 /dev/null {3} (or give the board's files a "
     "folder of their own: install -d {2} {4})",
     "`TVX_JSON's file ... a new file is made in its folder, which bbs may not write`",
     "-m 0644 /dev/null"},
    {Cure::kFreeRoom, "free room on the file system of {1} (df -h {1} shows it), then run again",
     cure_lines::kDiskFull, "df -h"},
    {Cure::kFreeAtLeast, "free at least {1} there (df -h {2} shows it), then run again",
     cure_lines::kDiskFull, "free at least"},
    {Cure::kCopyDefaultSettings, "copy the default settings here, then edit them: cp {1}/TVX.CFG .",
     "`tvxcfg: TVX.CFG: No such file or directory`", "copy the default settings here"},
    {Cure::kCopyDefaultSettingsOver,
     "copy the default settings over it, then edit them: cp {1}/TVX.CFG {2}",
     "`tvxcfg: TVX.CFG: shorter than 30 bytes`", "copy the default settings over it"},
    {Cure::kRunEditorAsOwner, "run tvxcfg as {1} (sudo -u {1} tvxcfg)", cure_lines::kEditorDenied,
     "sudo -u"},
    {Cure::kRunEditorAsOwnerOrRoot,
     "run tvxcfg as {1} (sudo -u {1} tvxcfg), or as root (sudo tvxcfg), which becomes {1}, the "
     "folder's owner",
     cure_lines::kEditorDenied, "sudo tvxcfg"},
    {Cure::kNameScreenThere, "name a screen that is there, as the folder spells it (ls its folder)",
     cure_lines::kViewerNotAScreen, "as the folder spells it"},
    {Cure::kNameScreenFile, "name a screen file, a regular file of its bytes",
     cure_lines::kViewerNotAScreen, "a regular file of its bytes"},
    {Cure::kRunViewerAsOwner, "run tvxshow as {1}, whose it is",
     "`tvxshow: SCREEN: Permission denied`", "whose it is"},
};

namespace cure_table {

constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kCures); ++i) {
    if (static_cast<size_t>(kCures[i].cure) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "kCures is in the order of Cure, a row for each");

// How many fills words takes: its highest {n}, when every {1} to {n} is
// there; else -1.
constexpr int Fills(std::string_view words) {
  unsigned seen = 0;
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    if (words[i] == '{' && words[i + 1] >= '1' && words[i + 1] <= '9' && words[i + 2] == '}') {
      seen |= 1u << (words[i + 1] - '1');
    }
  }
  int n = 0;
  while (seen & (1u << n)) ++n;
  return seen == (1u << n) - 1 ? n : -1;
}

}  // namespace cure_table

// words with each {n} replaced by fills[n - 1].
std::string FillCure(std::string_view words, const std::string_view* fills, size_t count);

// The cure's line, "to mend: " and its words filled in; a wrong number of
// fills does not compile.
template <Cure kCure, typename... Fill>
std::string CureText(const Fill&... fills) {
  constexpr std::string_view words = kCures[static_cast<size_t>(kCure)].words;
  static_assert(cure_table::Fills(words) == static_cast<int>(sizeof...(Fill)),
                "a cure takes a fill for each {n} in its words");
  const std::string_view given[] = {std::string_view(fills)..., ""};
  return "to mend: " + FillCure(words, given, sizeof...(Fill));
}

}  // namespace tvx
