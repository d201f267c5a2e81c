// The host files' layout pinned by bytes written out here, at the offsets
// and sizes the board software uses, independent of the constants the
// reader and the record builders share: a field moved in one place only
// fails this test.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "generator/census.h"
#include "generator/host_paths.h"
#include "generator/load_host_config.h"
#include "runtime/files/file.h"
#include "tests/support/temp_dir.h"
#include "tools/board_records.h"

namespace tvx {
namespace {

// CONFIG.BBS: 8,865-byte records; DataDir a length-prefixed string at
// offset 326, ScreenDir one at offset 569.
std::string GoldenConfig() {
  std::string bytes(8865 * 2, 'x');  // two records: only the first is read
  bytes[326] = 5;
  bytes.replace(327, 5, "DATA/");
  bytes[569] = 8;
  bytes.replace(570, 8, "SCREENS/");
  return bytes;
}

// USER.LST: 2,389-byte records; Phone a length-prefixed string at offset
// 72, Status a little-endian signed 16-bit number at offset 271.
std::string GoldenUser(const std::string& phone, uint8_t status_low, uint8_t status_high) {
  std::string bytes(2389, '\x7f');
  bytes[72] = static_cast<char>(phone.size());
  bytes.replace(73, phone.size(), phone);
  bytes[271] = static_cast<char>(status_low);
  bytes[272] = static_cast<char>(status_high);
  return bytes;
}

TEST(HostLayout, TheReaderFindsEachFieldAtItsOffset) {
  testing::TempDir dir;
  testing::WriteAll(dir / "CONFIG.BBS", GoldenConfig());
  HeadlessTerminal terminal;
  Console console(terminal);
  console.Open();
  HostPaths paths(dir.path());
  const BoardFolder board = OpenBoardFolder(paths.BbsFolder());
  const HostDirectories dirs = LoadHostConfig(console, paths, board, Walker(board.trust));
  EXPECT_EQ(dirs.DataDir, "DATA/");
  EXPECT_EQ(dirs.ScreenDir, "SCREENS/");

  // Record 0 never counts. Statuses 1, 32767 (FF 7F) and 256 (00 01) count;
  // 0, -1 (FF FF) and -32768 (00 80) do not.
  const std::string list = GoldenUser("609-555", 1, 0) + GoldenUser("609-555", 1, 0) +
                           GoldenUser("215", 0xFF, 0x7F) + GoldenUser("609", 0, 0) +
                           GoldenUser("609", 0xFF, 0xFF) + GoldenUser("609", 0, 0x80) +
                           GoldenUser("60", 0, 1) + GoldenUser("6091", 1, 0);
  testing::WriteAll(dir / "USER.LST", list);
  File users;
  ASSERT_EQ(File::TryOpenReadWrite(dir / "USER.LST", users), 0);
  const Census census = CountUsers(users, "609");
  EXPECT_EQ(census.LocalCount, 2);    // "609-555" and "6091"
  EXPECT_EQ(census.DistantCount, 2);  // "215" and "60" (status 256)
  EXPECT_EQ(census.TotalUsers, 4);
}

// The builder that make_board and the tests use writes the same bytes.
TEST(HostLayout, TheRecordBuilderWritesTheSameLayout) {
  std::string config(8865, '\0');
  config[326] = 5;
  config.replace(327, 5, "DATA/");
  config[569] = 8;
  config.replace(570, 8, "SCREENS/");
  EXPECT_EQ(records::HostConfigBytes("DATA/", "SCREENS/"), config);

  std::string user(2389, '\0');
  user[72] = 3;
  user.replace(73, 3, "215");
  user[271] = static_cast<char>(0xFE);  // -2, little-endian
  user[272] = static_cast<char>(0xFF);
  EXPECT_EQ(records::UserRecordBytes("215", -2), user);
}

}  // namespace
}  // namespace tvx
