/*
 * Checks on real files in a temporary folder what a replacement leaves behind (contents, mode and
 * the folder's listing) after a commit, without one, and when the constructor refuses the path.
 */
#include "runtime/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/failure.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

using testing::Exists;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Gives 0 when nothing is thrown, so a failure that does not come shows up as a mismatch with the
// expected number.
int FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

TEST(ReplacementFile, ReplacesOnlyOnCommitAndKeepsTheMode) {
  TempDir dir;
  WriteAll(dir / "screen", "old");
  ::chmod((dir / "screen").c_str(), 0640);
  {
    ReplacementFile out(dir / "screen");
    out.file().WriteAll("new", 3);
    EXPECT_EQ(ReadAll(dir / "screen"), "old");
    out.Commit();
  }
  EXPECT_EQ(ReadAll(dir / "screen"), "new");
  struct stat st {};
  ::stat((dir / "screen").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The rename used up the temporary name, so only the screen is listed.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"screen"});
}

TEST(ReplacementFile, LeavesTheOldFileAndNoTemporaryWithoutCommit) {
  TempDir dir;
  WriteAll(dir / "screen", "old");
  {
    // The inner scope ends without Commit, so the destructor has removed the temporary file by the
    // time the folder is listed.
    ReplacementFile out(dir / "screen");
    out.file().WriteAll("partial", 7);
    EXPECT_TRUE(Exists(out.temporary_path()));
  }
  EXPECT_EQ(ReadAll(dir / "screen"), "old");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"screen"});
}

TEST(ReplacementFile, FailsAsCreatingTheNameWould) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  WriteAll(dir / "locked", "keep");
  ::chmod((dir / "locked").c_str(), 0444);  // no write bit: read-only even for root

  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "missing/screen"); }), 3);
  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "folder"); }), 5);
  EXPECT_EQ(FailureOf([&] { ReplacementFile out(dir / "locked"); }), 5);
  EXPECT_EQ(ReadAll(dir / "locked"), "keep");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder", "locked"}));
}

TEST(ReplacementFile, ANewFileGetsTheUsualModeUnderTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process, so it is put back after the commit.
  const mode_t old_mask = ::umask(027);
  {
    ReplacementFile out(dir / "fresh");
    out.Commit();
  }
  ::umask(old_mask);
  struct stat st {};
  ::stat((dir / "fresh").c_str(), &st);
  // 0666 with the bits of 027 taken away is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace tvx
