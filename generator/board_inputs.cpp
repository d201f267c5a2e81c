/*
 * Opens the two inputs a run needs first, the settings file and the user list, and words the
 * advice shown when something is missing. Both openers pack the walk's result, a message and a
 * cure lambda into an InputFile, hand it to OpenInputOrStop, then put what was found into the
 * report. The cure for the screen folder only returns text, and fits the callback that WithCure
 * calls with a status of 2 or 3.
 */
#include "generator/board_inputs.h"

#include "generator/open_input.h"
#include "runtime/dos/dos_path.h"
#include "runtime/failure/cures.h"
#include "runtime/process/environment.h"

namespace tvx {
namespace {

// The walk to path, opened with flags, or nullopt on a drive that nothing maps.
std::optional<Walked> OpenAt(const Walker& walker, const std::optional<std::string>& path,
                             int flags) {
  // An unmapped drive thus reaches OpenInputOrStop as an empty walk, with no attempt to open
  // anything.
  if (!path) return std::nullopt;
  return walker.OpenFile(AT_FDCWD, "", *path, flags);
}

}  // namespace

LoadedConfig LoadConfig(Console& console, const Walker& walker, CheckReport& report) {
  InputFile input{walker.OpenFile(AT_FDCWD, "", kConfigFileName, File::OpenFlags(report.access())),
                  "TVX.CFG not found.  Make sure this file is in the current dir.",
                  "",
                  kConfigFileName,
                  &walker,
                  [] {
                    // Under the board's unit, the folder is its settings'.
                    if (RunByUnit()) return CureText<Cure::kSetUnitFolder>(TVX_CONF_DIR);
                    return CureText<Cure::kRunInSettingsFolder>();
                  },
                  report.access()};
  // The lines below use input.walked without testing it, so they rely on this call not returning
  // when the walk is empty.
  File file = OpenInputOrStop(console, input);
  const ConfigRecord record = ReadConfig(file);
  console.WriteLine("Processing areacode: ", record.AreaCode.view());
  report.Found("TVX.CFG", input.walked->shown, input.walked->other_case, "in the current folder");
  report.Say("Settings", "OutputName " + std::string(record.OutputName.view()) + ", TemplateName " +
                             std::string(record.TemplateName.view()) + ", AreaCode " +
                             std::string(record.AreaCode.view()));
  // Taken from the open file, so it has to come before Close.
  const File::Identity identity = file.identity();
  file.Close();
  return {record, identity};
}

File OpenUserList(Console& console, HostPaths& paths, const Walker& walker,
                  const HostDirectories& dirs, CheckReport& report) {
  const std::optional<std::string> path = paths.Resolve(dirs.DataDir, "USER.LST");
  InputFile input{OpenAt(walker, path, File::OpenFlags(report.access())),
                  "USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.",
                  dirs.DataDir,
                  "USER.LST",
                  nullptr,
                  [&]() -> std::string {
                    // With no path there is no separator to mend, so the drive's cure comes first.
                    if (!path) return paths.MapDriveCure();
                    if (const auto fixed = paths.WithClosingSeparator(dirs.DataDir, "USER.LST")) {
                      return CureText<Cure::kAddDataFolderSeparator>(
                          IsDosPath(*fixed) ? "backslash" : "slash", *fixed);
                    }
                    return CureText<Cure::kSetDataFolder>();
                  },
                  report.access()};
  // Copied while Resolve is still the latest call on paths, since the cure lambda calls paths
  // again.
  const std::string how = paths.last_how();
  File file = OpenInputOrStop(console, input);
  report.Say("Data folder", "\"" + dirs.DataDir + "\" in CONFIG.BBS");
  report.Found("USER.LST", input.walked->shown, input.walked->other_case, how);
  return file;
}

// The last line after a missing screen folder (3) or template (2): the
// screen folder's closing separator, when that is what is missing; else
// the setting that names the missing one.
std::string ScreenFolderCure(HostPaths& paths, const HostDirectories& dirs,
                             std::string_view template_name, int status) {
  // Tried before the status is looked at, so a missing separator gets this cure for 2 and 3 alike.
  if (const auto fixed = paths.WithClosingSeparator(dirs.ScreenDir, template_name)) {
    return CureText<Cure::kAddScreenFolderSeparator>(IsDosPath(*fixed) ? "backslash" : "slash",
                                                     *fixed);
  }
  if (status == Code(ExitStatus::kPathNotFound)) {
    return CureText<Cure::kSetScreenFolder>();
  }
  // Reached for every status but 3; through WithCure that leaves only 2.
  return CureText<Cure::kPutTemplate>();
}

}  // namespace tvx
