/*
 * Checks path joining against a table of directories, names and results, and the two user-record
 * readers against a zeroed record patched by hand.
 */
#include "generator/host_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvx {
namespace {

TEST(HostFiles, JoinsPrefixAndNameAsTheyStand) {
  using namespace std::string_literals;
  struct Case {
    // std::string rather than const char*, so that the "s literal keeps its embedded NUL; a C
    // string would already end at "data/" before JoinPath saw it.
    std::string dir, name, path;
  };
  const Case cases[] = {
      {"/srv/bbs/", "CONFIG.BBS", "/srv/bbs/CONFIG.BBS"},
      {"/srv/bbs", "CONFIG.BBS", "/srv/bbsCONFIG.BBS"},  // no separator is added
      {"", "USER.LST", "USER.LST"},
      {"data/\0junk/"s, "USER.LST", "data/"},  // a NUL ends the name
      {std::string(300, 'd') + "/", "TVX.ANS", std::string(300, 'd') + "/TVX.ANS"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.path) << c.dir;
}

TEST(HostFiles, ReadsTheTwoUserFields) {
  std::vector<uint8_t> record(kUserRecordSize, 0);
  record[kPhoneOffset] = 5;
  std::copy_n("609-5", 5, record.begin() + kPhoneOffset + 1);
  record[kStatusOffset] = 0x00;
  record[kStatusOffset + 1] = 0x80;  // little-endian -32768
  EXPECT_EQ(UserPhone(record.data()), "609-5");
  EXPECT_EQ(UserStatus(record.data()), -32768);
  // The other end of the range: 0xFF | 0x7F << 8 is 0x7FFF.
  record[kStatusOffset] = 0xFF;
  record[kStatusOffset + 1] = 0x7F;
  EXPECT_EQ(UserStatus(record.data()), 32767);
}

}  // namespace
}  // namespace tvx
