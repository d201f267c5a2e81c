// tvxcfg run as root on a pseudo-terminal, beside a folder and a link
// another account owns.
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

// Under sudo, in a folder another account owns, whose TVX.CFG links to a
// root file: the editor becomes that account first, so it cannot open
// root's file, and leaves it as it was. In root's own folder, a link that
// another account owns is refused the same way.
TEST(TvxcfgAsRoot, TheFoldersAccountCannotSteerTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string root_file = ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609") + "root's own";
  for (const bool folder_given_away : {true, false}) {
    TempDir outside;
    TempDir dir;
    WriteAll(outside / "passwd", root_file);
    ::chmod(outside.path().c_str(), 0755);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(::symlink((outside / "passwd").c_str(), (dir / "TVX.CFG").c_str()), 0);
    EXPECT_EQ(::lchown((dir / "TVX.CFG").c_str(), 65534, 65534), 0);
    if (folder_given_away) {
      EXPECT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    }
    PtyRun run(kTvxcfg, dir.path(), "xterm-256color");
    const std::string out = run.ReadUntil("Runtime error");
    run.Send("\x1b[F\r");  // Quit, should the editor be running after all
    EXPECT_EQ(run.Wait(), 5) << out;
    EXPECT_NE(out.find(folder_given_away ? "Permission denied" : "TVX.CFG belongs to nobody"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadAll(outside / "passwd"), root_file);
  }
}

}  // namespace
}  // namespace tvx::testing
