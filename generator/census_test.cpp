#include "generator/census.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generator/host_files.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/temp_dir.h"
#include "tools/board_records.h"

namespace tvx {
namespace {

using testing::WriteAll;

std::vector<uint8_t> UserRecord(const std::string& phone, int16_t status) {
  const std::string bytes = records::UserRecordBytes(phone, status);
  return {bytes.begin(), bytes.end()};
}

TEST(Census, CountsOnlyPositiveStatuses) {
  struct Case {
    int16_t status;
    bool counted;
  };
  const Case cases[] = {{1, true},  {32767, true}, {5, true},
                        {0, false}, {-1, false},   {-32768, false}};
  for (const Case& c : cases) {
    Census census;
    census.Count(UserRecord("609-555-0100", c.status).data(), "609");
    EXPECT_EQ(census.TotalUsers, c.counted ? 1 : 0) << c.status;
    EXPECT_EQ(census.LocalCount, census.TotalUsers) << c.status;
  }
}

TEST(Census, ComparesTheFirstThreeCharactersOfThePhone) {
  struct Case {
    const char* phone;
    const char* area;
    bool local;
  };
  const Case cases[] = {
      {"609-555-0100", "609", true},
      {"6095550100", "609", true},
      {"(609) 555-0100", "609", false},
      {"1-609-555", "609", false},
      {"215-555-0100", "609", false},
      {"60", "609", false},
      {"60", "60", true},
      {"609", "60", false},  // a short area code never matches three
      {"", "", true},
      {"", "609", false},
      {"abc-555", "ABC", false},
      {"ABC-555", "ABC", true},
  };
  for (const Case& c : cases) {
    Census census;
    census.Count(UserRecord(c.phone, 1).data(), c.area);
    EXPECT_EQ(census.LocalCount, c.local ? 1 : 0) << c.phone << " for " << c.area;
    EXPECT_EQ(census.DistantCount, c.local ? 0 : 1) << c.phone << " for " << c.area;
  }
}

// The list read through mappings, or (with mmap failing, as on a file
// system without it) through the read path.
class ListCensus : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A list that keeps changing is waited out: through the seam, at once.
    calls_.nanosleep = [](const struct timespec*, struct timespec*) { return 0; };
    if (!GetParam()) {
      calls_.mmap = [](void*, size_t, int, int, int, off_t) -> void* {
        errno = ENODEV;
        return MAP_FAILED;
      };
    }
    scoped_.emplace(calls_);
  }
  void TearDown() override { scoped_.reset(); }

  // Counts a list of users (record 0 first) written to a file.
  int Count(const std::string& bytes, Census& census, CensusWindows windows = {},
            AreaCodeCounts* by_code = nullptr) {
    WriteAll(dir_ / "USER.LST", bytes);
    File file;
    EXPECT_EQ(File::TryOpenReadWrite(dir_ / "USER.LST", file), 0);
    try {
      census = CountUsers(file, "609", windows, by_code);
    } catch (const Failure& f) {
      return f.number();
    }
    return 0;
  }

  SystemCalls calls_ = RealSystemCalls();
  std::optional<ScopedSystemCalls> scoped_;  // calls_, in force while a test runs
  testing::TempDir dir_;
};

// What the census asked of the seam: each window's offset and length, and
// the advice it gave.
struct Seen {
  std::vector<std::pair<off_t, size_t>> windows;
  std::vector<int> advice;
  int advice_error = 0;  // what madvise answers; 0 succeeds
};
Seen g_seen;

// Each window is mapped one page past a 64 KiB boundary of the address
// space (so the block the scan maps first starts before the window), with
// inaccessible pages on both sides, so that a scan reading before its
// window's start or past its end dies of SIGSEGV instead of reading a
// neighbour. The reservation of each window, by the address it was mapped
// at, for its unmapping.
constexpr size_t kGuardBytes = 64 * 4096;
constexpr uintptr_t kBlock = 64 << 10;
size_t PageRounded(size_t length) { return (length + 4095) / 4096 * 4096; }
std::map<void*, std::pair<void*, size_t>> g_reserved;

// Lists larger than a mapping window (a few pages here, then more than the
// scan's 192 KiB lead): records on both sides of each window's end are
// counted once, whole; every window starts on an alignment boundary and is
// no longer than the window size; nothing outside a window is read.
TEST_P(ListCensus, CountsAcrossWindowsAsTheRecordsSay) {
  calls_.mmap = [](void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    g_seen.windows.emplace_back(offset, length);
    if (!GetParam()) {
      errno = ENODEV;
      return MAP_FAILED;
    }
    const size_t reserved_length = kGuardBytes + kBlock + PageRounded(length) + kGuardBytes;
    void* const reserved = RealSystemCalls().mmap(address, reserved_length, PROT_NONE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) return reserved;
    const uintptr_t guarded = reinterpret_cast<uintptr_t>(reserved) + kGuardBytes;
    auto* const place = reinterpret_cast<void*>((guarded + kBlock - 1) / kBlock * kBlock + 4096);
    void* const window =
        RealSystemCalls().mmap(place, length, protection, flags | MAP_FIXED, fd, offset);
    if (window != MAP_FAILED) g_reserved[window] = {reserved, reserved_length};
    return window;
  };
  calls_.munmap = [](void* address, size_t) {
    const auto [reserved, reserved_length] = g_reserved.at(address);
    g_reserved.erase(address);
    return RealSystemCalls().munmap(reserved, reserved_length);
  };
  calls_.madvise = [](void* address, size_t length, int advice) {
    g_seen.advice.push_back(advice);
    if (g_seen.advice_error != 0) {
      errno = g_seen.advice_error;
      return -1;
    }
    return RealSystemCalls().madvise(address, length, advice);
  };
  scoped_.reset();
  scoped_.emplace(calls_);
  for (const CensusWindows windows :
       {CensusWindows{6 * 4096, 3 * 4096}, CensusWindows{48 * 4096, 16 * 4096, 0},
        CensusWindows{48 * 4096, 16 * 4096, 48 * 4096}, CensusWindows{160 * 4096, 16 * 4096}}) {
    const size_t per_window = (windows.size - windows.alignment) / kUserRecordSize;
    for (const size_t users :
         {size_t{0}, size_t{1}, per_window - 1, per_window, 9 * per_window + 3}) {
      for (const int advice_error : {0, EINVAL}) {
        g_seen = {};
        g_seen.advice_error = advice_error;
        std::string bytes = records::UserRecordBytes("609-555-0100", 1);  // record 0
        int local = 0;
        int distant = 0;
        for (size_t i = 0; i < users; ++i) {
          const bool is_local = i % 3 == 0;
          const int16_t status = i % 5 == 4 ? 0 : 1;
          bytes += records::UserRecordBytes(is_local ? "609-555" : "215-555", status);
          if (status > 0) (is_local ? local : distant) += 1;
        }
        Census census;
        ASSERT_EQ(Count(bytes, census, windows), 0) << users;
        EXPECT_EQ(census.LocalCount, local) << users;
        EXPECT_EQ(census.DistantCount, distant) << users;
        EXPECT_EQ(census.TotalUsers, local + distant) << users;
        // By area code too, as for the JSON: a scan of its own.
        AreaCodeCounts codes;
        ASSERT_EQ(Count(bytes, census, windows, &codes), 0) << users;
        EXPECT_EQ(census.TotalUsers, local + distant) << users;
        EXPECT_EQ(codes.counts[609], static_cast<uint32_t>(local)) << users;
        EXPECT_EQ(codes.counts[215], static_cast<uint32_t>(distant)) << users;
        for (const auto& [offset, length] : g_seen.windows) {
          EXPECT_EQ(offset % windows.alignment, 0u) << users;
          EXPECT_LE(length, windows.size) << users;
        }
        if (GetParam()) {
          EXPECT_GE(g_seen.windows.size(), users == 0 ? 0u : users > per_window ? 2u : 1u) << users;
          // Every mapped window of advised_from or more advised: read in
          // sequence, in huge pages.
          std::vector<int> expected;
          for (const auto& [offset, length] : g_seen.windows) {
            if (length < windows.advised_from) continue;
            expected.push_back(MADV_SEQUENTIAL);
            expected.push_back(MADV_HUGEPAGE);
          }
          EXPECT_EQ(g_seen.advice, expected) << users;
        }
      }
    }
  }
}

TEST_P(ListCensus, AnEmptyListOrAPartialRecordFailsWith100) {
  Census census;
  EXPECT_EQ(Count("", census), 100);
  EXPECT_EQ(Count(std::string(kUserRecordSize * 3 + 1, '\0'), census), 100);
  EXPECT_EQ(Count(std::string(kUserRecordSize - 1, '\0'), census), 100);
}

// A list over 4 GiB, sparse (its holes are records of status 0): users
// past 2 GiB and past 4 GiB are counted as those before, so no file offset
// or window arithmetic is cut to 32 bits, on 32-bit machines too.
TEST_P(ListCensus, CountsAListOverFourGiB) {
  constexpr uint64_t kRecords = 1'800'001;  // 4.3 GB
  static_assert(kRecords * kUserRecordSize > (uint64_t{1} << 32));
  const int fd = ::open((dir_ / "USER.LST").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kRecords * kUserRecordSize)), 0);
  struct Placed {
    uint64_t index;
    const char* phone;
  };
  // Record 0, then one early, one past 2 GiB, one across 4 GiB, the last.
  const uint64_t across = (uint64_t{1} << 32) / kUserRecordSize;
  for (const Placed p : {Placed{0, "609"}, Placed{1, "609"}, Placed{900'000, "215"},
                         Placed{across, "609"}, Placed{kRecords - 1, "215"}}) {
    const std::vector<uint8_t> record = UserRecord(p.phone, 1);
    ASSERT_EQ(
        ::pwrite(fd, record.data(), record.size(), static_cast<off_t>(p.index * kUserRecordSize)),
        static_cast<ssize_t>(record.size()));
  }
  ::close(fd);
  File file;
  ASSERT_EQ(File::TryOpenReadWrite(dir_ / "USER.LST", file), 0);
  const Census census = CountUsers(file, "609");
  EXPECT_EQ(census.TotalUsers, 4);
  EXPECT_EQ(census.LocalCount, 2);
  EXPECT_EQ(census.DistantCount, 2);
}

INSTANTIATE_TEST_SUITE_P(MappedAndRead, ListCensus, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Mapped" : "ReadPath"; });

// The board's maintenance cuts the list short while it is mapped: the pages
// past the new end raise SIGBUS, which ends the count as a record read
// short. The cut is made through the seam, just after the window is mapped.
TEST(ListCensusCutShort, ABusErrorIsAShortRecord) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += records::UserRecordBytes("609", 1);
  WriteAll(dir / "USER.LST", bytes);
  static int list_fd = -1;
  SystemCalls calls = RealSystemCalls();
  calls.mmap = [](void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    void* window = RealSystemCalls().mmap(address, length, protection, flags, fd, offset);
    EXPECT_EQ(::ftruncate(list_fd, static_cast<off_t>(kUserRecordSize * 10)), 0);
    return window;
  };
  File file;
  ASSERT_EQ(File::TryOpenReadWrite(dir / "USER.LST", file), 0);
  list_fd = file.fd();
  std::optional<ScopedSystemCalls> scoped(std::in_place, calls);
  int number = 0;
  try {
    // Windows of a few pages: the cut leaves the later ones past the end.
    CountUsers(file, "609", {3 * 4096, 4096});
  } catch (const Failure& f) {
    number = f.number();
  }
  scoped.reset();
  EXPECT_EQ(number, 100);
}

// The users by area code, counted beside the census when asked for: three
// digits only, as the phone number starts.
TEST(Census, CountsUsersByTheirAreaCode) {
  AreaCodeCounts codes;
  Census census;
  census.by_code = &codes;
  for (const auto& [phone, status] :
       std::vector<std::pair<std::string, int16_t>>{{"609-555-0100", 1},
                                                    {"6095550100", 1},
                                                    {"215-555", 1},
                                                    {"(609) 555", 1},
                                                    {"00", 1},
                                                    {"000", 1},
                                                    {"999-1", 1},
                                                    {"/09", 1},
                                                    {"60:", 1},
                                                    {"6\2009", 1},
                                                    {"6\2719", 1},
                                                    {"6\2729", 1},
                                                    {"\37709", 1},
                                                    {"212", 0}}) {
    census.Count(UserRecord(phone, status).data(), "609");
  }
  EXPECT_EQ(census.TotalUsers, 13);
  EXPECT_EQ(codes.counts[609], 2u);
  EXPECT_EQ(codes.counts[215], 1u);
  EXPECT_EQ(codes.counts[0], 1u);
  EXPECT_EQ(codes.counts[999], 1u);
  EXPECT_EQ(codes.counts[212], 0u);  // a status of 0 is no user
  uint32_t total = 0;
  for (const uint32_t n : codes.counts) total += n;
  EXPECT_EQ(total, 5u);  // "(60", "00" and every character outside 0 to 9 are no codes
}

// A list the board is writing while it is read: its size, as fstat gives
// it, changes between the looks the census takes. The census is made
// again from the start until two looks agree, so each record counts once;
// a list that never settles fails with 100 after kListTries looks.
struct Settling {
  static inline std::vector<off_t> sizes;  // fstat's answers, in turn; then the last again
  static inline size_t next = 0;
  static inline int pauses = 0;
  static int Fstat(int fd, struct stat* st) {
    const int rc = RealSystemCalls().fstat(fd, st);
    if (rc == 0 && S_ISREG(st->st_mode) && !sizes.empty()) {
      st->st_size = sizes[std::min(next++, sizes.size() - 1)];
    }
    return rc;
  }
  static int Pause(const struct timespec*, struct timespec*) {
    ++pauses;
    return 0;
  }
};

TEST(ListCensusWhileWritten, CountsEachRecordOnceOrSaysTheListKeptChanging) {
  const off_t r = static_cast<off_t>(kUserRecordSize);
  std::string list;
  for (const char* phone : {"", "609", "215", "609"}) list += records::UserRecordBytes(phone, 1);
  const struct {
    const char* name;
    std::vector<off_t> sizes;
    int failure;
    int total;  // the users counted
    int pauses;
    const char* says = "";  // after a failure
  } kCases[] = {
      {"settled", {4 * r}, 0, 3, 0},
      {"a partial record at first", {4 * r - 7, 4 * r}, 0, 3, 1},
      {"grown while read", {3 * r, 4 * r}, 0, 3, 1},
      {"never whole, and growing",
       {4 * r - 9, 4 * r - 7},
       100,
       0,
       kListTries - 1,
       "ends in a partial record, and kept changing for a second"},
      {"never whole, standing still",
       {4 * r - 7},
       100,
       0,
       kListTries - 1,
       "ends in a partial record, and stood still for a second: 2382 bytes past its last whole "
       "record (3 records of 2389 bytes)"},
  };
  for (const auto& c : kCases) {
    testing::TempDir dir;
    WriteAll(dir / "USER.LST", list);
    Settling::sizes = c.sizes;
    Settling::next = 0;
    Settling::pauses = 0;
    SystemCalls calls = Sys();
    calls.fstat = Settling::Fstat;
    calls.nanosleep = Settling::Pause;
    std::optional<ScopedSystemCalls> scoped(std::in_place, calls);
    File file;  // its open's look at the size is the first
    if (File::TryOpenReadWrite(dir / "USER.LST", file) != 0) {
      scoped.reset();
      FAIL() << c.name << ": USER.LST does not open";
    }
    int failure = 0;
    std::string reason;
    std::vector<std::string> notes;
    Census census;
    try {
      census = CountUsers(file, "609");
    } catch (const Failure& f) {
      failure = f.number();
      reason = f.reason();
      notes = f.notes();
    }
    scoped.reset();
    EXPECT_EQ(failure, c.failure) << c.name;
    if (c.failure == 0) {
      EXPECT_EQ(census.TotalUsers, c.total) << c.name;  // after a failure: no census
    }
    EXPECT_EQ(Settling::pauses, c.pauses) << c.name;
    if (c.failure != 0) {
      EXPECT_EQ(reason.rfind(c.says, 0), 0u) << c.name << ": " << reason;
    }
    // Standing still, it is mended by keeping its whole records.
    if (std::string(c.says).find("stood still") != std::string::npos) {
      ASSERT_FALSE(notes.empty()) << c.name;
      EXPECT_NE(notes.back().find("truncate -s 7167 "), std::string::npos) << notes.back();
    }
  }
}

}  // namespace
}  // namespace tvx
