/*
 * Checks the configuration record against its stored bytes: the exact default layout, what
 * survives a decode and encode, and what counts as equal. The cases start from the defaults and
 * change one byte or one field, so a difference points at a single rule.
 */
#include "config/config_record.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

ConfigBytes DefaultBytes() {
  ConfigRecord record;
  SetDefaults(record);
  return EncodeConfig(record);
}

TEST(ConfigRecord, DefaultsHaveTheStoredLayout) {
  const ConfigBytes bytes = DefaultBytes();
  const ConfigBytes expected = {7,   'T', 'V', 'X', '.', 'A', 'N', 'S', 0,   0,
                                0,   0,   0,   12,  'T', 'V', 'X', 'F', 'R', 'A',
                                'M', 'E', '.', 'A', 'N', 'S', 3,   '6', '0', '9'};
  EXPECT_EQ(bytes, expected);
}

TEST(ConfigRecord, BytesPastTheLengthsSurviveAndDoNotCompare) {
  ConfigBytes bytes = DefaultBytes();
  // OutputName has its length at offset 0 and its seven characters at 1 to 7, so offset 9 is spare
  // room within the field.
  bytes[9] = 'Z';  // past "TVX.ANS"
  const ConfigRecord record = DecodeConfig(bytes);
  EXPECT_EQ(EncodeConfig(record), bytes);
  EXPECT_TRUE(SameConfig(record, DecodeConfig(DefaultBytes())));

  ConfigRecord shorter = record;
  shorter.AreaCode.Assign("60");  // the old third character stays in place
  EXPECT_EQ(EncodeConfig(shorter)[26], 2);
  EXPECT_EQ(EncodeConfig(shorter)[29], '9');
  EXPECT_FALSE(SameConfig(record, shorter));
}

TEST(ConfigRecord, ComparesCaseSensitivelyAndByLength) {
  ConfigRecord a;
  SetDefaults(a);
  ConfigRecord b = a;
  b.OutputName.Assign("tvx.ans");
  EXPECT_FALSE(SameConfig(a, b));
  b = a;
  // Only the length differs here: 11 characters against 12, with the shorter name a prefix of the
  // other.
  b.TemplateName.Assign("TVXFRAME.AN");
  EXPECT_FALSE(SameConfig(a, b));
  b.TemplateName.Assign("TVXFRAME.ANS");
  EXPECT_TRUE(SameConfig(a, b));
}

TEST(ConfigRecord, ALengthBeyondTheCapacityCountsAsTheCapacity) {
  ConfigBytes bytes = DefaultBytes();
  // Offset 26 is the length byte of AreaCode, after two fields of 13 bytes each.
  bytes[26] = 200;  // AreaCode claims 200 characters
  const ConfigRecord record = DecodeConfig(bytes);
  EXPECT_EQ(record.AreaCode.view(), "609");
  EXPECT_EQ(EncodeConfig(record)[26], 200);  // and is written back as it was
  EXPECT_TRUE(SameConfig(record, DecodeConfig(DefaultBytes())));
}

}  // namespace
}  // namespace tvx
