// Runs the real tvxcfg on a pseudo-terminal: what it draws on, and how it
// ends. (The bytes of each paint are checked from the painter itself, and
// the Esc answer time is measured by bench/esc_latency.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/board.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxcfg = TVXCFG_BINARY;

class Tvxcfg : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(dir_ / "TVX.CFG", ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609"));
  }
  TempDir dir_;
};

TEST_F(Tvxcfg, DrawsOnTheNormalScreenAndQuits) {
  PtyRun run(kTvxcfg, dir_.path(), "xterm-256color");
  const std::string first = run.ReadUntil("Quit");
  EXPECT_NE(first.find("TVX Config"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
  run.Send("\x1b[F\r");
  EXPECT_EQ(run.Wait(), 0);
}

// From settings that are not the defaults: "Set back to default" changes
// them, then the break at the next prompt; nothing is written.
TEST_F(Tvxcfg, CtrlCEndsWith255AndWritesNothing) {
  const std::string odd = ConfigBytes("A.ANS", "B.ANS", "215");
  WriteAll(dir_ / "TVX.CFG", odd);
  PtyRun run(kTvxcfg, dir_.path(), "linux");
  run.ReadUntil("Quit");
  run.Send("\r\x1b[B\r");       // "Set back to default", then "Filename to write"
  run.ReadUntil("CR=TVX.ANS");  // its prompt shows the change
  run.Send("\x03");
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_EQ(ReadAll(dir_ / "TVX.CFG"), odd);
}

// A failure after the terminal is open: the report line, and the cause
// with the file's name, both on the terminal; the terminal is put back.
// Its last line is the cure: the installed default copied here (the
// install puts examples/TVX.CFG there), after which the editor opens.
TEST_F(Tvxcfg, AMissingTvxCfgIsNamedWithItsCause) {
  ::unlink((dir_ / "TVX.CFG").c_str());
  std::string out;
  {
    PtyRun run(kTvxcfg, dir_.path(), "xterm-256color");
    out = run.ReadUntil("TVX.CFG .");
    EXPECT_EQ(run.Wait(), 2);
  }
  EXPECT_NE(out.find("tvxcfg: TVX.CFG: No such file or directory"), std::string::npos) << out;
  const std::string cure = "tvxcfg: to mend: copy the default settings here, then edit them: cp " +
                           std::string(TVX_DATA_DIR) + "/TVX.CFG .";
  ASSERT_NE(out.find(cure), std::string::npos) << out;
  WriteAll(dir_ / "TVX.CFG", ReadAll(std::string(TVX_SOURCE_DIR) + "/examples/TVX.CFG"));
  PtyRun mended(kTvxcfg, dir_.path(), "xterm-256color");
  mended.ReadUntil("Quit");
  mended.Send("\x03");
  EXPECT_EQ(mended.Wait(), 255);
}

// Without a terminal: the help and the version still answer, and nothing
// is read or written; anything else says that a terminal is needed.
TEST_F(Tvxcfg, AnswersHelpAndVersionAndOtherwiseNeedsATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // its start
    std::string errors;
  };
  const Case cases[] = {
      {{"-h"}, 0, "Usage: tvxcfg", ""},
      {{"--help"}, 0, "Usage: tvxcfg", ""},
      {{"--version"}, 0, "tvxcfg " TVX_VERSION "\n", ""},
      {{"edit"}, 64, "", "tvxcfg: unknown argument: edit\nUsage: tvxcfg [--help | --version]\n"},
      {{},
       151,
       "Runtime error 151 at ",
       "tvxcfg: needs a terminal (/dev/tty: No such device or address)\n"},
  };
  const std::string before = ReadAll(dir_ / "TVX.CFG");
  for (const Case& c : cases) {
    RunOptions options;
    options.directory = dir_.path();
    options.arguments = c.arguments;
    const RunResult run = RunProgram(kTvxcfg, options);
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_TRUE(run.output.starts_with(c.output)) << what << ": " << run.output;
    EXPECT_EQ(run.errors, c.errors) << what;
    EXPECT_EQ(ReadAll(dir_ / "TVX.CFG"), before) << what;
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"TVX.CFG"}) << what;
  }
}

}  // namespace
}  // namespace tvx::testing
