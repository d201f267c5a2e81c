#include "editor/configurator.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <string>

#include "editor/light_bar.h"
#include "editor/logo.h"
#include "editor/uncrunch.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/accounts/account_lookup.h"
#include "runtime/dos/dos_path.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

enum Entry : int16_t { kSetDefaults = 1, kOutputName, kTemplateName, kAreaCode, kQuit };

// What lets this account save a TVX.CFG it may not write: another
// account's is edited as that account (or as root, which becomes the
// folder's owner when the two are one), never given away; one of its own,
// given its write bit or access.
std::string CureForSettings(const struct stat& st) {
  const uid_t self = Sys().geteuid();
  if (st.st_uid == self || (st.st_mode & 0222) == 0) {
    return CureForUnwritable(st, kConfigFileName, "tvxcfg");
  }
  const std::string owner = AccountName(st.st_uid);
  struct stat folder {};
  if (Sys().fstatat(AT_FDCWD, ".", &folder, 0) == 0 && folder.st_uid == st.st_uid && self != 0) {
    return CureText<Cure::kRunEditorAsOwnerOrRoot>(owner);
  }
  return CureText<Cure::kRunEditorAsOwner>(owner);
}

// TVX.CFG as found in the current folder (whatever the letter case of its
// name), opened, and what was opened. A missing file is 2, anything but a
// writable regular file 5.
File OpenConfig(const Walker& walker, struct stat& opened) {
  Walked walked = walker.OpenFile(AT_FDCWD, "", kConfigFileName,
                                  File::OpenFlags(File::Access::kOpenForWriting));
  File file;
  if (const int err = File::TryOpenReadWrite(walked, file, &opened); err != 0) {
    if (err == EACCES && walked.exists) {
      Fail(ExitStatus::kAccessDenied, walked.shown,
           ErrorText(err) + ": " + WhyNotWritable(walked.st), {CureForSettings(walked.st)});
    }
    if (!walked.exists && (err == ENOENT || err == ENOTDIR)) {
      // The package ships the default settings.
      FailErrno(ENOENT, walked.shown, {CureText<Cure::kCopyDefaultSettings>(TVX_DATA_DIR)});
    }
    FailErrno(err == ENOTDIR ? ENOENT : err, walked.shown.c_str());
  }
  walker.CheckSteeringFile(walked.shown, opened);
  return file;
}

void DrawScreen(Console& console) {
  console.SetTextBackground(0);
  console.ClearScreen();
  Uncrunch({CrunchedImage, kCrunchedImageLength}, console.Cells());
  console.GotoXY(30, 1);
  console.SetTextColor(8);
  console.WriteText("\xDA\xC4\xC4\xC4\xC4[");
  console.SetTextColor(7);
  console.WriteText("TVX Config");
  console.SetTextColor(8);
  console.WriteText("]\xC4\xC4\xC4\xC4\xBF");
}

int16_t RunMenu(Console& console) {
  LightBar menu;
  menu.Init(31, 3, 20);
  for (const char* label :
       {"Set back to default", "Filename to write", "Filename to read", "AreaCode", "Quit"}) {
    menu.AddItem(label);
  }
  const int16_t choice = menu.Run(console);  // a break ends it: the entries go with menu
  menu.Done();
  return choice;
}

// Returns whether a value was entered.
template <std::size_t N>
bool Prompt(Console& console, const char* question, ShortString<N>& field) {
  console.SetTextColor(15);
  console.GotoXY(1, 20);
  // The value is TVX.CFG's: its control bytes show as glyphs.
  console.WriteText(question);
  console.WriteGlyphs(field.view());
  console.WriteText("): ");
  const std::string answer = console.ReadLine(static_cast<int>(N));
  if (!answer.empty()) field.Assign(answer);
  return !answer.empty();
}

// A file name entered that DOS cannot hold is kept as entered; the line
// that says so, or "" for a name DOS can hold.
std::string DosNameNotice(std::string_view name) {
  if (IsDosFileName(name)) return "";
  return std::string(name) + " is not a DOS 8.3 name: DOS programs will not find it by that name.";
}

// The notice, on the row below the prompts, until the next choice.
void ShowNotice(Console& console, const std::string& notice) {
  if (notice.empty()) return;
  console.SetTextColor(14);
  console.GotoXY(1, 22);
  console.WriteGlyphs(notice.substr(0, 79));
}

// Writes the record; if the write fails half-way, the bytes that were in
// the file go back before the failure is reported.
void Save(File& file, const ConfigRecord& record, const ConfigRecord& there) {
  try {
    WriteConfig(file, record);
    file.Sync();
  } catch (const Failure&) {
    try {
      WriteConfig(file, there);
    } catch (const Failure&) {
      // Nothing more can be done; the first failure is the one reported.
    }
    throw;
  }
}

// Onto the record in the file, the fields this run changed: each its
// length byte and characters, the bytes past the value as the file has
// them. Another editor's saved fields, and a replacement file's, stay.
template <std::size_t N>
void TakeChange(ShortString<N>& there, const ShortString<N>& loaded, const ShortString<N>& edited) {
  if (!(edited == loaded)) there.Assign(edited.view());
}

ConfigRecord Merged(ConfigRecord there, const ConfigRecord& loaded, const ConfigRecord& edited) {
  TakeChange(there.OutputName, loaded.OutputName, edited.OutputName);
  TakeChange(there.TemplateName, loaded.TemplateName, edited.TemplateName);
  TakeChange(there.AreaCode, loaded.AreaCode, edited.AreaCode);
  return there;
}

// Reads the record in file again, puts this run's changes onto it and
// writes it when the result differs from what is there.
void SaveChanges(File& file, const ConfigRecord& loaded, const ConfigRecord& edited) {
  const ConfigRecord there = ReadConfig(file);
  const ConfigRecord merged = Merged(there, loaded, edited);
  if (EncodeConfig(merged) != EncodeConfig(there)) Save(file, merged, there);
}

// The file read at the start, as it is now: still a regular file of the
// same owner, with a write bit; otherwise nothing is written.
void CheckStillWritable(File& file, const struct stat& read) {
  struct stat now {};
  if (RetryInterrupted([&] { return Sys().fstat(file.fd(), &now); }) != 0) {
    FailErrno(errno, file.name().c_str());
  }
  if (!S_ISREG(now.st_mode))
    Fail(ExitStatus::kAccessDenied, file.name(), "is no longer a regular file; nothing written");
  if (now.st_uid != read.st_uid) {
    Fail(ExitStatus::kAccessDenied, file.name(), "changed owner during the edit; nothing written");
  }
  if (HasNoWriteBits(now.st_mode))
    Fail(ExitStatus::kAccessDenied, file.name(), "was made read-only; nothing written");
  // Where it stands: a file system remounted read-only during the edit.
  struct statvfs where {};
  if (RetryInterrupted([&] { return Sys().fstatvfs(file.fd(), &where); }) != 0) {
    FailErrno(errno, file.name().c_str());
  }
  if ((where.f_flag & ST_RDONLY) != 0) {
    Fail(ExitStatus::kAccessDenied, file.name(),
         "is now on a file system mounted read-only; nothing written");
  }
}

// The save at Quit. When TVX.CFG has been replaced (renamed over) during
// the session, the open file is no longer TVX.CFG: the changes go to the
// file that now has the name, found and opened by the same rules as at the
// start, if it is a regular file of the same owner as the one read.
void SaveWhereTheNameLeads(const Walker& walker, File& file, const struct stat& read,
                           const ConfigRecord& loaded, const ConfigRecord& edited) {
  CheckStillWritable(file, read);
  const Walked walked = walker.Walk(AT_FDCWD, "", kConfigFileName);
  if (walked.exists && file.identity() == File::Identity{walked.st.st_dev, walked.st.st_ino}) {
    SaveChanges(file, loaded, edited);
    return;
  }
  struct stat opened {};
  File current = OpenConfig(walker, opened);
  if (opened.st_uid != read.st_uid) {
    Fail(ExitStatus::kAccessDenied, current.name(),
         "was replaced by another account's file; nothing written");
  }
  SaveChanges(current, loaded, edited);
  current.Close();
}

// TVX.CFG's record; one cut short is mended by the package's default,
// which is whole.
ConfigRecord ReadSettings(File& file) {
  try {
    return ReadConfig(file);
  } catch (Failure& failure) {
    if (failure.number() == Code(ExitStatus::kShortRecord)) {
      failure.Note(CureText<Cure::kCopyDefaultSettingsOver>(TVX_DATA_DIR, ShellWord(file.name())));
    }
    throw;
  }
}

// The menu, until Quit: each choice edits config in place.
void EditSettings(Console& console, ConfigRecord& config) {
  std::string notice;
  for (int16_t choice = 0; choice != kQuit;) {
    DrawScreen(console);
    ShowNotice(console, notice);
    notice.clear();
    choice = RunMenu(console);
    switch (choice) {
      case kSetDefaults:
        SetDefaults(config);
        break;
      case kOutputName:
        if (Prompt(console, "Filename (CR=", config.OutputName)) {
          notice = DosNameNotice(config.OutputName.view());
        }
        break;
      case kTemplateName:
        if (Prompt(console, "Filename (CR=", config.TemplateName)) {
          notice = DosNameNotice(config.TemplateName.view());
        }
        break;
      case kAreaCode:
        Prompt(console, "Areacode (CR=", config.AreaCode);
        break;
      case kQuit:
        console.GotoXY(1, 25);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void ConfiguratorRun(Console& console, const std::function<void()>& on_loaded, Trust trust) {
  const Walker walker(trust);
  struct stat read {};
  File file = OpenConfig(walker, read);
  const ConfigRecord loaded = ReadSettings(file);
  if (on_loaded) on_loaded();
  ConfigRecord config = loaded;
  EditSettings(console, config);
  console.WriteLine("Quiting...");
  console.Flush();
  if (!SameConfig(loaded, config)) SaveWhereTheNameLeads(walker, file, read, loaded, config);
  file.Close();
}

}  // namespace tvx
