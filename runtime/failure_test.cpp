/*
 * Pins the text of the fatal report line, the repeatability of a failure's location, and the
 * failure number chosen for each listed errno. The path tests pass ENOENT by hand, so what they
 * exercise is the choice between a missing file and a missing folder, not an open.
 */
#include "runtime/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/error_number.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

TEST(FatalReport, HasThreeDigitsAndAFixedLocation) {
  EXPECT_EQ(FatalReportLine(Failure(2, {0x00AB, 0x1234})), "Runtime error 002 at 00AB:1234.\r\n");
  EXPECT_EQ(FatalReportLine(Failure(162, {0xFFFF, 7})), "Runtime error 162 at FFFF:0007.\r\n");

  // One lambda raises both failures, so they share one call site; two separate Fail calls on
  // different lines would differ in line.
  auto raise_here = [] { Fail(101); };
  Location first{};
  Location second{};
  try { raise_here(); } catch (const Failure& f) { first = f.where(); }
  try { raise_here(); } catch (const Failure& f) { second = f.where(); }
  EXPECT_EQ(first.file, second.file);
  EXPECT_EQ(first.line, second.line);
  EXPECT_NE(first.line, 0);
}

TEST(ErrorNumber, MapsTheSystemErrors) {
  struct Case {
    int err, number;
  };
  const Case cases[] = {{ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {EMFILE, 4},
                        {ENFILE, 4},  {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},
                        {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},     {EROFS, 150},
                        {EIO, 162},   {EINVAL, 162}};
  for (const Case& c : cases) EXPECT_EQ(ErrorNumber(c.err), c.number) << c.err;
}

TEST(ErrorNumber, AMissingDirectoryOnThePathIsThree) {
  testing::TempDir dir;
  EXPECT_EQ(ErrorNumber(ENOENT, (dir / "absent.txt").c_str()), 2);
  EXPECT_EQ(ErrorNumber(ENOENT, (dir / "no-such-dir/absent.txt").c_str()), 3);
  // With no slash in the name there is no folder that could be missing, so the answer stays 2.
  EXPECT_EQ(ErrorNumber(ENOENT, "plain-name-in-cwd"), 2);
}

}  // namespace
}  // namespace tvx
