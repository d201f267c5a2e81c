#include "generator/record_reader.h"

#include <gtest/gtest.h>

#include "runtime/failure/failure.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// Reads every record; returns the first byte of each, or -failure.
std::vector<int> ReadRecords(const std::string& bytes, size_t record_size) {
  testing::TempDir dir;
  testing::WriteAll(dir / "f", bytes);
  File file = File::OpenReadOnly(dir / "f");
  RecordReader reader(file, record_size);
  std::vector<int> firsts;
  try {
    while (!reader.AtEnd()) firsts.push_back(reader.Next()[0]);
  } catch (const Failure& f) {
    firsts.push_back(-f.number());
  }
  return firsts;
}

// A file of count records of size bytes, record i filled with 'a' + i % 26.
std::string Records(size_t count, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes.append(size, static_cast<char>('a' + i % 26));
  return bytes;
}

std::vector<int> Firsts(size_t count) {
  std::vector<int> firsts;
  for (size_t i = 0; i < count; ++i) firsts.push_back('a' + static_cast<int>(i % 26));
  return firsts;
}

TEST(RecordReader, ReadsWholeRecordsAcrossChunks) {
  // 2389-byte records do not divide a chunk: many are split between two.
  for (size_t size : {3u, 2389u}) {
    const size_t count = 3 * RecordReader::kChunk / size + 5;
    EXPECT_EQ(ReadRecords(Records(count, size), size), Firsts(count)) << size;
    EXPECT_EQ(ReadRecords("", size), std::vector<int>{});
  }
}

TEST(RecordReader, APartialLastRecordIsMoreDataThatFails) {
  for (size_t size : {3u, 2389u}) {
    const size_t count = RecordReader::kChunk / size + 1;
    std::vector<int> expected = Firsts(count);
    expected.push_back(-100);
    EXPECT_EQ(ReadRecords(Records(count, size) + "xy", size), expected) << size;
    EXPECT_EQ(ReadRecords("xy", size), std::vector<int>{-100});
  }
}

}  // namespace
}  // namespace tvx
