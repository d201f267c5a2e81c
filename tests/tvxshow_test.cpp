// tvxshow on what it may be given: a screen, a folder, a file it may not
// read, nothing at the name. It ends with 0 only after showing the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxshow = TVXSHOW_BINARY;

TEST(Tvxshow, ShowsAScreenOrEndsWith1AndALine) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  WriteAll(dir / "SCREEN.ANS", "\x1b[1mA\xDB\r\n\x1aSAUCE");
  WriteAll(dir / "PRIVATE.ANS", "secret");
  ::chmod((dir / "PRIVATE.ANS").c_str(), 0600);
  ::mkdir((dir / "FOLDER").c_str(), 0755);
  struct Case {
    const char* name;
    std::string file;
    int as_user;
    int status;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"a screen", dir / "SCREEN.ANS", -1, 0, "\x1b[1mA\xe2\x96\x88\r\n\x1b[0m\n", ""},
      {"a folder", dir / "FOLDER", -1, 1, "", dir / "FOLDER: Is a directory\n"},
      {"missing", dir / "NONE.ANS", -1, 1, "", dir / "NONE.ANS: No such file or directory\n"},
      {"not readable by the account", dir / "PRIVATE.ANS", 65534, 1, "",
       dir / "PRIVATE.ANS: Permission denied\n"},
  };
  for (const Case& c : cases) {
    if (c.as_user >= 0 && ::geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    RunOptions options;
    options.arguments = {c.file};
    options.as_user = c.as_user;
    const RunResult run = RunProgram(kTvxshow, options);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
  }
}

}  // namespace
}  // namespace tvx::testing
