#include "generator/census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/host_files.h"
#include "tools/board_records.h"

namespace tvx {
namespace {

std::vector<uint8_t> UserRecord(const std::string& phone, int16_t status) {
  const std::string bytes = records::UserRecordBytes(phone, status);
  return {bytes.begin(), bytes.end()};
}

TEST(Census, CountsOnlyPositiveStatuses) {
  struct Case {
    int16_t status;
    bool counted;
  };
  const Case cases[] = {{1, true},     {32767, true},   {5, true},
                        {0, false},    {-1, false},     {-32768, false}};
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
      {"609-555-0100", "609", true},  {"6095550100", "609", true},
      {"(609) 555-0100", "609", false}, {"1-609-555", "609", false},
      {"215-555-0100", "609", false}, {"60", "609", false},
      {"60", "60", true},             {"609", "60", false},  // a short area code never matches three
      {"", "", true},                 {"", "609", false},
      {"abc-555", "ABC", false},      {"ABC-555", "ABC", true},
  };
  for (const Case& c : cases) {
    Census census;
    census.Count(UserRecord(c.phone, 1).data(), c.area);
    EXPECT_EQ(census.LocalCount, c.local ? 1 : 0) << c.phone << " for " << c.area;
    EXPECT_EQ(census.DistantCount, c.local ? 0 : 1) << c.phone << " for " << c.area;
  }
}

}  // namespace
}  // namespace tvx
