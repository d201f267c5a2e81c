#include "editor/configurator.h"

#include <sys/stat.h>

#include <string>

#include "editor/light_bar.h"
#include "editor/logo.h"
#include "editor/uncrunch.h"
#include "runtime/dos_path.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/name_lookup.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

enum Entry : int16_t { kSetDefaults = 1, kOutputName, kTemplateName, kAreaCode, kQuit };

// TVX.CFG in the current folder, whatever the letter case of its name.
File OpenConfig() {
  File file;
  const std::string path = FindPath(kConfigFileName);
  if (const int err = File::TryOpenReadWrite(path, file); err != 0) FailErrno(err, path.c_str());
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
  console.WriteText(std::string(question) + std::string(field.view()) + "): ");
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
  console.WriteText(notice.substr(0, 79));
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

// Whether the name still leads to the open file; false when it has gone.
bool NameLeadsTo(const char* name, File& file) {
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().stat(name, &st); }) != 0) return false;
  return file.identity() == File::Identity{st.st_dev, st.st_ino};
}

// The save at Quit. When TVX.CFG has been replaced (renamed over) during
// the session, the open file is no longer TVX.CFG: the changes go to the
// file that now has the name, by the same rules as at the start.
void SaveWhereTheNameLeads(File& file, const ConfigRecord& loaded, const ConfigRecord& edited) {
  if (NameLeadsTo(FindPath(kConfigFileName).c_str(), file)) {
    SaveChanges(file, loaded, edited);
    return;
  }
  File current = OpenConfig();
  SaveChanges(current, loaded, edited);
  current.Close();
}

}  // namespace

void ConfiguratorRun(Console& console, const std::function<void()>& on_loaded) {
  File file = OpenConfig();
  ConfigRecord config = ReadConfig(file);
  const ConfigRecord loaded = config;
  if (on_loaded) on_loaded();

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

  console.WriteLine("Quiting...");
  console.Flush();
  if (!SameConfig(loaded, config)) SaveWhereTheNameLeads(file, loaded, config);
  file.Close();
}

}  // namespace tvx
