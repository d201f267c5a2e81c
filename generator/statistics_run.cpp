#include "generator/statistics_run.h"

#include <sys/stat.h>

#include <array>
#include <string>

#include "config/config_record.h"
#include "generator/census.h"
#include "generator/format_percent.h"
#include "generator/host_files.h"
#include "generator/load_host_config.h"
#include "generator/template_expander.h"
#include "runtime/buffered_writer.h"
#include "runtime/failure.h"
#include "runtime/file.h"
#include "runtime/replacement_file.h"
#include "runtime/system_calls.h"

namespace tvx {
namespace {

ConfigRecord LoadConfig(Console& console) {
  File file;
  if (File::TryOpenReadWrite(kConfigFileName, file) != 0) {
    console.WriteLine("TVX.CFG not found.  Make sure this file is in the current dir.");
    throw Stop(255);
  }
  const ConfigRecord record = ReadConfig(file);
  console.WriteLine("Processing areacode: " + std::string(record.AreaCode.view()));
  file.Close();
  return record;
}

File OpenUserList(Console& console, const HostDirectories& dirs) {
  File file;
  if (File::TryOpenReadWrite(JoinPath(dirs.DataDir, "USER.LST"), file) != 0) {
    console.WriteLine("USER.LST is not found.  Make sure DATA dir is correct in Obv/2 config.");
    throw Stop(255);
  }
  return file;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{};
  struct stat sb{};
  auto stat = [](const std::string& path, struct stat* st) {
    return RetryInterrupted([&] { return Sys().stat(path.c_str(), st); }) == 0;
  };
  return stat(a, &sa) && stat(b, &sb) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TemplateValues ValuesOf(const Census& census) {
  return {FormatPercent(census.LocalCount, census.TotalUsers),
          FormatPercent(census.DistantCount, census.TotalUsers),
          std::to_string(census.LocalCount), std::to_string(census.DistantCount),
          std::to_string(census.TotalUsers)};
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
  console.SetTextColor(15);
  console.WriteLine("Tolvane v1.50 by Darvik of <Zelk>");
  const HostDirectories dirs = LoadHostConfig(console, bbs_dir);
  const ConfigRecord config = LoadConfig(console);
  File user_list = OpenUserList(console, dirs);

  const std::string output_path = JoinPath(dirs.ScreenDir, config.OutputName.view());
  const std::string template_path = JoinPath(dirs.ScreenDir, config.TemplateName.view());
  if (SameFile(output_path, template_path)) {
    console.WriteLine(output_path + " is the template itself.  Nothing written.");
    throw Stop(255);
  }
  ReplacementFile screen(output_path);
  File source = File::OpenReadOnly(template_path);

  const Census census = CountUsers(user_list, config.AreaCode.view());
  user_list.Close();

  TemplateExpander expander(ValuesOf(census));
  BufferedWriter out(screen.file());
  ExpandTemplate(source, out, expander);
  out.Flush();
  screen.Commit();
  source.Close();

  console.WriteLine("Done...");
  console.WriteLine("");
}

}  // namespace tvx
