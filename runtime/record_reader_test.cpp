/*
 * Runs the reader over small files of 3-byte records with room for one, two or 64 records, so that
 * the same bytes arrive through several refills or a single one.
 */
#include "runtime/record_reader.h"

#include <gtest/gtest.h>

#include "runtime/failure.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// Reads every record; returns the first byte of each, or -failure.
std::vector<int> ReadRecords(const std::string& bytes, size_t per_buffer) {
  testing::TempDir dir;
  testing::WriteAll(dir / "f", bytes);
  File file = File::OpenReadOnly(dir / "f");
  RecordReader reader(file, 3, per_buffer);
  std::vector<int> firsts;
  try {
    while (!reader.AtEnd()) firsts.push_back(reader.Next()[0]);
  } catch (const Failure& f) {
    firsts.push_back(-f.number());
  }
  return firsts;
}

TEST(RecordReader, ReadsWholeRecordsAcrossBufferRefills) {
  for (size_t per_buffer : {1u, 2u, 64u}) {
    EXPECT_EQ(ReadRecords("aaabbbccc", per_buffer), (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_EQ(ReadRecords("", per_buffer), std::vector<int>{});
  }
}

TEST(RecordReader, APartialLastRecordIsMoreDataThatFails) {
  for (size_t per_buffer : {1u, 2u, 64u}) {
    // Seven bytes: after two records the position is 6, still below 7, so AtEnd is false and the
    // third Next finds one byte where it needs three.
    EXPECT_EQ(ReadRecords("aaabbbc", per_buffer), (std::vector<int>{'a', 'b', -100}));
    EXPECT_EQ(ReadRecords("aa", per_buffer), (std::vector<int>{-100}));
  }
}

}  // namespace
}  // namespace tvx
