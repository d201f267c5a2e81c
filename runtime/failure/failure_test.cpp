#include "runtime/failure/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "runtime/failure/error_number.h"
#include "runtime/files/file.h"
#include "runtime/output/run_reported.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

TEST(FatalReport, HasThreeDigitsAndAFixedLocation) {
  EXPECT_EQ(FatalReportLine(Failure(2, {0x00AB, 0x1234})), "Runtime error 002 at 00AB:1234.\r\n");
  EXPECT_EQ(FatalReportLine(Failure(162, {0xFFFF, 7})), "Runtime error 162 at FFFF:0007.\r\n");

  auto raise_here = [] { Fail(101); };
  Location first{};
  Location second{};
  try {
    raise_here();
  } catch (const Failure& f) {
    first = f.where();
  }
  try {
    raise_here();
  } catch (const Failure& f) {
    second = f.where();
  }
  EXPECT_EQ(first.file, second.file);
  EXPECT_EQ(first.line, second.line);
  EXPECT_NE(first.line, 0);
}

TEST(ErrorNumber, MapsTheSystemErrors) {
  struct Case {
    int err, number;
  };
  const Case cases[] = {{ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
                        {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},       {ENOSPC, 101}, {EDQUOT, 101},
                        {EFBIG, 101}, {EROFS, 150}, {EIO, 162},        {EINVAL, 162}};
  for (const Case& c : cases) EXPECT_EQ(ErrorNumber(c.err), c.number) << c.err;
}

// The walk to a file tells a missing file (2) from a missing folder on
// its way (3), whatever the letter case asked for.
TEST(ErrorNumber, AMissingDirectoryOnThePathIsThree) {
  testing::TempDir dir;
  testing::WriteAll(dir / "plain", "");
  auto failure = [](const std::string& path) {
    try {
      File::OpenReadOnly(path);
    } catch (const Failure& f) {
      return f.number();
    }
    return 0;
  };
  EXPECT_EQ(failure(dir / "absent.txt"), 2);
  EXPECT_EQ(failure(dir / "no-such-dir/absent.txt"), 3);
  EXPECT_EQ(failure(dir / "plain/absent.txt"), 3);
  EXPECT_EQ(failure("tvx-plain-name-in-cwd"), 2);
  EXPECT_EQ(failure(dir / "PLAIN"), 0);
}

// Every way a body can end gives a documented status; the console is
// closed before the report, which goes to standard output.
TEST(RunReported, TurnsEveryEndIntoAStatusAndAReport) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int status;
    bool report;
  };
  const Case cases[] = {
      {"normal end", [] {}, 0, false},
      {"stop", [] { throw Stop(255); }, 255, false},
      {"failure", [] { Fail(101); }, 101, true},
      {"no memory", [] { throw std::bad_alloc(); }, 203, true},
      {"another exception", [] { throw std::runtime_error("random_device"); }, 162, true},
  };
  for (const Case& c : cases) {
    int closed = 0;
    ::testing::internal::CaptureStdout();
    const int status = RunReported(c.body, [&] { ++closed; });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(closed, 1) << c.name;
    char head[32];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", c.status);
    EXPECT_EQ(out.starts_with(head) && out.ends_with(".\r\n"), c.report) << c.name << ": " << out;
  }
}

// A viewer's rules (tvxshow): every failure one status, memory exhausted
// and a programming error included, with its line on standard error and
// no report line.
TEST(RunReported, AViewersFailuresAreOneStatusAndALine) {
  const std::function<void()> bodies[] = {[] { Fail(101); }, [] { throw std::bad_alloc(); },
                                          [] { throw std::logic_error("bug"); }};
  for (const auto& body : bodies) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunReported(
        body, [] {}, ReportRules{1, false});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

}  // namespace
}  // namespace tvx
