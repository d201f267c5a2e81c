// Runs the real tvxcfg on a pseudo-terminal: what it draws on, and how it
// ends. (The bytes of each paint are checked from the painter itself, and
// the Esc answer time is measured by bench/esc_latency.)
#include <gtest/gtest.h>

#include <string>

#include "tests/support/board.h"
#include "tests/support/pty_run.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {
namespace {

const std::string kTvxcfg = TVXCFG_BINARY;

class Tvxcfg : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(dir_ / "TVX.CFG", ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609")); }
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

TEST_F(Tvxcfg, CtrlCEndsWith255AndWritesNothing) {
  PtyRun run(kTvxcfg, dir_.path(), "linux");
  run.ReadUntil("Quit");
  run.Send("\r");  // "Set back to default", then a break
  run.Send("\x03");
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_EQ(ReadAll(dir_ / "TVX.CFG"), ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609"));
}

}  // namespace
}  // namespace tvx::testing
