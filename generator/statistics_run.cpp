#include "generator/statistics_run.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "generator/census.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "generator/load_host_config.h"
#include "generator/open_input.h"
#include "generator/template_codes.h"
#include "generator/template_expander.h"
#include "runtime/buffered_writer.h"
#include "runtime/diagnostics.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/name_lookup.h"
#include "runtime/path_guard.h"
#include "runtime/replacement_file.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

struct LoadedConfig {
  ConfigRecord record;
  File::Identity identity;
};

LoadedConfig LoadConfig(Console& console) {
  File file =
      OpenInputOrStop(console, {FindPath(kConfigFileName),
                                "TVX.CFG not found.  Make sure this file is in the current dir.",
                                "", kConfigFileName});
  const ConfigRecord record = ReadConfig(file);
  console.WriteLine("Processing areacode: " + std::string(record.AreaCode.view()));
  const File::Identity identity = file.identity();
  file.Close();
  return {record, identity};
}

File OpenUserList(Console& console, HostPaths& paths, const HostDirectories& dirs) {
  return OpenInputOrStop(console,
                         {paths.Resolve(dirs.DataDir, "USER.LST"),
                          "USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.",
                          dirs.DataDir, "USER.LST"});
}

// A file the run reads: what the refusal calls it, and which file it is.
struct Input {
  const char* what;
  File::Identity identity;
};

// The screen may be none of the files the run reads: writing it would
// replace that file. Compared by device and inode, so links count. An
// empty name, or a folder at the name, is no file to write.
void CheckScreen(Console& console, const std::string& screen, std::string_view output_name,
                 const std::vector<Input>& inputs) {
  if (output_name.empty())
    Fail(5, screen, "OutputName is empty: that names the screen folder itself");
  struct stat st {};
  if (RetryInterrupted([&] { return Sys().stat(screen.c_str(), &st); }) != 0) return;
  if (S_ISDIR(st.st_mode)) Fail(5, screen, "is a folder");
  const File::Identity target{st.st_dev, st.st_ino};
  auto refuse = [&](const char* what) {
    console.WriteLine(EscapeControls(screen) + " is " + what + " itself.  Nothing written.");
    throw Stop(255);
  };
  for (const auto& [what, identity] : inputs) {
    if (identity == target) refuse(what);
  }
}

void ExpandTemplate(File& source, BufferedWriter& out, TemplateExpander& expander) {
  std::array<uint8_t, 64 * 1024> buffer;
  for (;;) {
    const size_t n = source.ReadUpTo(buffer.data(), buffer.size());
    if (!expander.Feed({buffer.data(), n}, out) || n < buffer.size()) break;
  }
  expander.Finish(out);
}

}  // namespace

void StatisticsRun(Console& console, std::string_view bbs_dir) {
  HostPaths paths(bbs_dir);
  StatisticsRun(console, paths);
}

void StatisticsRun(Console& console, HostPaths& paths) {
  console.SetTextColor(15);
  console.WriteLine("Tolvane v1.50 by Darvik of <Zelk>");
  const HostDirectories dirs = LoadHostConfig(console, paths);
  const LoadedConfig config = LoadConfig(console);
  File user_list = OpenUserList(console, paths, dirs);

  // A screen folder on a drive nothing maps is a folder that is not there.
  const std::optional<std::string> screen_path =
      paths.Resolve(dirs.ScreenDir, config.record.OutputName.view());
  const std::optional<std::string> source_path =
      paths.Resolve(dirs.ScreenDir, config.record.TemplateName.view());
  if (!screen_path || !source_path) {
    Fail(3, JoinPath(dirs.ScreenDir, config.record.OutputName.view()), "its drive is not mapped");
  }
  const std::string& output_path = *screen_path;
  const std::string& template_path = *source_path;
  // The files the run reads: the screen may be none of them, and the
  // clean-up of left-over temporary files beside it must never take one.
  std::vector<Input> inputs;
  struct stat templ {};
  if (RetryInterrupted([&] { return Sys().stat(template_path.c_str(), &templ); }) == 0) {
    inputs.push_back({"the template", {templ.st_dev, templ.st_ino}});
  }
  inputs.push_back({"USER.LST", user_list.identity()});
  inputs.push_back({"CONFIG.BBS", dirs.ConfigIdentity});
  inputs.push_back({"TVX.CFG", config.identity});
  CheckScreen(console, output_path, config.record.OutputName.view(), inputs);
  GuardPath(template_path);  // before anything is written
  std::vector<File::Identity> in_use;
  for (const Input& input : inputs) in_use.push_back(input.identity);
  ReplacementFile screen(output_path, in_use);
  File source = File::OpenReadOnly(template_path);

  const Census census = CountUsers(user_list, config.record.AreaCode.view());
  user_list.Close();

  TemplateExpander expander(ValuesOf(census));
  screen.Begin();
  BufferedWriter out(screen.file());
  ExpandTemplate(source, out, expander);
  out.Flush();
  // Closed before the screen is put in place: after that, nothing may fail.
  source.Close();
  screen.Commit();

  console.WriteLine("Done...");
  console.WriteLine("");
}

}  // namespace tvx
