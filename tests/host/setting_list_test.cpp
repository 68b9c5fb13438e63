// Settings owned by the host: copies own their payloads, setters keep range and flags.
#include "host/setting_list.h"

#include <gtest/gtest.h>

#include "host/fake_file_filters.h"
#include "host/setting_text.h"

namespace kelv::host {
namespace {

// Builds setting lists from raw records, then changes or replaces the source and checks that a
// copy still reads as before. Text and byte records hold pointers, so a list has to keep payloads
// of its own and point its records at them, again for each copy. The setters replace a value or
// payload and leave the bounds and flags of the record alone.
TEST(SettingListTest, CopiesOwnTheirPayloads) {
  std::u16string text = u"hello";
  uint8_t bytes[3] = {1, 2, 3};
  SettingValue records[3] = {};
  records[0].type = kSettingText;
  records[0].text.count = 5;
  records[0].text.chars = text.data();
  records[1].type = kSettingBytes;
  records[1].bytes.count = 3;
  records[1].bytes.data = bytes;
  records[2] = test::IntegerValue(4, 0, 9);
  SettingList list(records, 3);
  text[0] = u'j';
  bytes[0] = 9;
  SettingList copy = list;
  list = SettingList();
  ASSERT_EQ(copy.size(), 3u);
  // Read up to a null character, so the owned payload must end with one although the count of 5
  // leaves it out.
  EXPECT_EQ(std::u16string(copy[0].text.chars), u"hello");
  const char16_t* chars = copy[0].text.chars;  // unaligned in the record: read by value
  EXPECT_NE(chars, text.data());
  EXPECT_EQ(copy[1].bytes.data[0], 1);
  EXPECT_EQ(SettingValueText(copy[0]), "hello");
  EXPECT_EQ(SettingValueText(copy[1]), "010203");
  EXPECT_EQ(SettingValueText(copy[2]), "4");
}

TEST(SettingListTest, SettersKeepRangeAndFlagsAndRebindPayloads) {
  SettingValue records[3] = {test::IntegerValue(4, 0, 9), {}, {}};
  records[0].continuous = 1;
  records[1].type = kSettingText;
  records[2].type = kSettingBytes;
  SettingList list(records, 3);
  list.SetInteger(0, 7);
  list.SetText(1, u"abc");
  list.SetBytes(2, {0xBD, 0x01});
  SettingList copy = list;  // the copy's pointers are its own
  // Changed only after the copy was made: a payload shared between the two lists would turn the
  // copy's "abc" into "x".
  list.SetText(1, u"x");
  EXPECT_EQ(copy[0].integer.value, 7);
  EXPECT_EQ(copy[0].integer.minimum, 0);
  EXPECT_EQ(copy[0].integer.maximum, 9);
  EXPECT_EQ(copy[0].continuous, 1);
  EXPECT_EQ(copy[0].enabled, 1);
  EXPECT_EQ(SettingValueText(copy[1]), "abc");
  EXPECT_EQ(copy[1].text.count, 3u);
  EXPECT_EQ(SettingValueText(copy[2]), "bd01");
  EXPECT_EQ(SettingValueText(list[1]), "x");
}

}  // namespace
}  // namespace kelv::host
