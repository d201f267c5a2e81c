// tvx --check: the same steps as a run, saying what it finds, and nothing
// created, removed or changed; it ends with the status the run would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/board.h"
#include "tests/support/tree_snapshot.h"

namespace tvx::testing {
namespace {

const std::string kTvx = TVX_BINARY;

RunResult Check(const Board& board) {
  RunOptions options = board.DefaultOptions();
  options.arguments = {"--check"};
  return board.Run(kTvx, options);
}

TEST(TvxCheck, SaysWhatARunWouldFind) {
  Board board;
  board.SetUsers({{"", 1}, {"609-555", 1}, {"215", 1}, {"609", 1}, {"212", 0}});
  WriteAll(board.Screen("TVX.ANS"), "previous");
  const std::string self = ::geteuid() == 0 ? "root (uid 0), trusting only root's folders, links "
                                              "and files"
                                            : "";
  const RunResult run = Check(board);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::string expected = "Tolvane v1.50 by Darvik of <Zelk>\n";
  if (::geteuid() == 0) expected += "Runs as: " + self + "\n";
  const std::string head = run.output.substr(0, run.output.find("CONFIG.BBS: "));
  if (::geteuid() != 0) expected = head;  // the account's name is the machine's
  expected += "CONFIG.BBS: " + board.Path("bbs/CONFIG.BBS") + " (as spelled, from BBSDIR)\n" +
              "Processing areacode: 609\n" +
              "TVX.CFG: TVX.CFG (as spelled, in the current folder)\n" +
              "Settings: OutputName TVX.ANS, TemplateName TVXFRAME.ANS, AreaCode 609\n" +
              "Data folder: \"" + board.Path("data/") + "\" in CONFIG.BBS\n" +
              "USER.LST: " + board.Path("data/USER.LST") + " (as spelled)\n" + "Screen folder: \"" +
              board.Path("screens/") + "\" in CONFIG.BBS\n" + "Screen: " + board.Screen("TVX.ANS") +
              " (as spelled)\n" + "Template: " + board.Screen("TVXFRAME.ANS") + " (as spelled)\n" +
              "Would be: replaced atomically: a new file beside it, with its owner, mode and "
              "extended attributes, renamed over it\n" +
              "Census: 3 users counted, 2 local (67%), 1 long-distance (33%)\n" +
              "Checked: nothing was created, removed or changed\n";
  EXPECT_EQ(run.output, expected);
}

// Each board twice: --check on one, a run on the other. The check leaves
// its board as it was, and ends as the run does.
TEST(TvxCheck, EndsAsTheRunWouldAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(Board&)> setup;
    int status;
    std::string says = "";  // in the check's output
  };
  const Case cases[] = {
      {"a board as it should be", [](Board&) {}, 0},
      {"a left-over temporary file beside the screen",
       [](Board& b) { WriteAll(b.Screen(".tvx-new-AbCd12"), "killed run"); }, 0},
      {"a screen with a second hard link",
       [](Board& b) { ::link(b.Screen("TVX.ANS").c_str(), b.Path("link.ans").c_str()); }, 0,
       "Would be: rewritten in place: it has 2 hard links"},
      {"a screen in another letter case",
       [](Board& b) { ::rename(b.Screen("TVX.ANS").c_str(), b.Screen("tvx.ans").c_str()); }, 0,
       "tvx.ans (a part in another letter case)"},
      {"no template", [](Board& b) { ::unlink(b.Screen("TVXFRAME.ANS").c_str()); }, 2},
      {"a read-only screen", [](Board& b) { ::chmod(b.Screen("TVX.ANS").c_str(), 0444); }, 5},
      {"the screen is the template",
       [](Board& b) { b.SetConfig("TVXFRAME.ANS", "TVXFRAME.ANS", "609"); }, 255},
      {"no USER.LST", [](Board& b) { ::unlink(b.Path("data/USER.LST").c_str()); }, 255},
      {"USER.LST ends in a partial record",
       [](Board& b) { WriteAll(b.Path("data/USER.LST"), std::string(3000, 'x')); }, 100},
  };
  for (const Case& c : cases) {
    Board checked, run;
    for (Board* b : {&checked, &run}) {
      WriteAll(b->Screen("TVX.ANS"), "previous");
      c.setup(*b);
    }
    const TreeSnapshot before = Snapshot(checked.root());
    const RunResult check = Check(checked);
    EXPECT_EQ(Differences(before, Snapshot(checked.root())), "") << c.name;
    EXPECT_EQ(check.status, c.status) << c.name << ": " << check.output << check.errors;
    EXPECT_EQ(run.Run(kTvx).status, c.status) << c.name;
    if (!c.says.empty()) {
      EXPECT_NE(check.output.find(c.says), std::string::npos) << c.name << ": " << check.output;
    }
  }
}

}  // namespace
}  // namespace tvx::testing
