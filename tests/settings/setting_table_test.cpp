// Settings records read and initialised through their rows: wrong types, NaN, saturation
// and clamps, and the records a declaration writes.
#include "server/setting_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "server/settings_array.h"

namespace kelv {
namespace {

// Tests how settings records are read and written by way of their rows. The two sample rows differ
// in range: kLevel is used over the full range of its record, kGamma over a narrower one.
// Hand-made records go through the readers, with and without clamping, and then rows are turned
// into records. The last test covers the ranges a row reports for use and for its control.
constexpr SettingRow kLevel{.index = 0,
                            .name = "level",
                            .type = kSettingInteger,
                            .value = 50,
                            .minimum = 0,
                            .maximum = 100,
                            .continuous = 1};
// Used within 20..500 while its record says 0..1000.
constexpr SettingRow kGamma{.index = 1,
                            .name = "gamma",
                            .type = kSettingReal,
                            .value = 100,
                            .minimum = 0,
                            .maximum = 1000,
                            .low = 20,
                            .high = 500};

// Leaves the record's own minimum and maximum at 0, so the clamping in the tests can only come
// from the row: 70 reads as 70.
SettingValue Integer(int32_t v) {
  SettingValue r{};
  r.type = kSettingInteger;
  r.integer.value = v;
  return r;
}
SettingValue Real(double v) {
  SettingValue r{};
  r.type = kSettingReal;
  r.real.value = v;
  return r;
}

// Reads each record unclamped and then held to 0..100. For 1e300 the conversion first saturates to
// INT32_MAX and the clamp then gives 100. NaN and an empty record yield the row's initial value,
// 50, from both readers.
TEST(SettingRowRead, IntegersFromEveryKindOfRecord) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    SettingValue record;
    int32_t unclamped;
    int32_t clamped;
  } cases[] = {
      {Integer(70), 70, 70},
      {Integer(-5), -5, 0},
      {Integer(101), 101, 100},
      {Real(42.9), 42, 42},  // truncated toward zero
      {Real(-0.9), 0, 0},    // toward zero, not down
      {Real(1e300), INT32_MAX, 100},
      {Real(-1e300), INT32_MIN, 0},
      {Real(kNaN), 50, 50},      // the initial value
      {SettingValue{}, 50, 50},  // empty
  };
  for (const Case& c : cases) {
    SettingValue records[1] = {c.record};
    EXPECT_EQ(ReadIntegerUnclamped(records, 1, kLevel), c.unclamped);
    EXPECT_EQ(ReadIntegerSetting(records, 1, kLevel), c.clamped);
  }
  // A record whose type is not a single number also falls back to the initial value.
  SettingValue six{};
  six.type = kSettingSixIntegers;
  EXPECT_EQ(ReadIntegerSetting(&six, 1, kLevel), 50);
}

TEST(SettingRowRead, RealsHeldToTheRangeOfUseNotTheRecords) {
  // kGamma has index 1, so record 0 is only a filler. The 900 fits the record's 0..1000 but not
  // the range of use, which ends at 500.
  SettingValue records[2] = {Integer(0), Real(900)};
  EXPECT_DOUBLE_EQ(ReadRealUnclamped(records, 2, kGamma), 900);
  EXPECT_DOUBLE_EQ(ReadRealSetting(records, 2, kGamma), 500);
  records[1] = Integer(3);  // widened, then held to 20
  EXPECT_DOUBLE_EQ(ReadRealSetting(records, 2, kGamma), 20);
  records[1] = Real(std::nan(""));
  EXPECT_DOUBLE_EQ(ReadRealSetting(records, 2, kGamma), 100);
  // A record past the array's count, or no array, reads as the initial value.
  EXPECT_DOUBLE_EQ(ReadRealSetting(records, 1, kGamma), 100);
  EXPECT_EQ(ReadIntegerSetting(nullptr, 0, kLevel), 50);
}

TEST(SettingRowInit, WritesEachRowsRecordEnabledAndLeavesOthersAlone) {
  // The indexes are 0, 1 and 3. A row's index and not its position picks the record, and record 2
  // has no row.
  constexpr SettingRow kRows[] = {kLevel, kGamma,
                                  SettingRow{.index = 3,
                                             .name = "late",
                                             .type = kSettingInteger,
                                             .value = 7,
                                             .minimum = 0,
                                             .maximum = 9}};
  SettingValue records[3];
  // The pattern makes sure that the zeros expected later, such as kLevel's minimum, are really
  // written.
  std::memset(records, 0xBD, sizeof(records));
  records[2] = SettingValue{};
  // The row with index 3 must be skipped, since writing it would run past the three records.
  InitSettingsFromRows(records, 3, kRows);  // row 3 lies past the count
  EXPECT_EQ(records[0].type, kSettingInteger);
  EXPECT_EQ(records[0].integer.value, 50);
  EXPECT_EQ(records[0].integer.minimum, 0);
  EXPECT_EQ(records[0].integer.maximum, 100);
  EXPECT_EQ(records[0].continuous, 1);
  EXPECT_EQ(records[0].enabled, 1);
  EXPECT_EQ(records[1].type, kSettingReal);
  EXPECT_DOUBLE_EQ(records[1].real.value, 100);
  // The record gets the row's maximum of 1000, not the 500 that limits reading.
  EXPECT_DOUBLE_EQ(records[1].real.maximum, 1000);
  EXPECT_EQ(records[1].continuous, 0);
  EXPECT_EQ(records[2].type, kSettingEmpty);
  // The lookup compares indexes: 3 is found at position 2, and 2 is not found at all.
  EXPECT_EQ(FindSettingRow(kRows, 3), &kRows[2]);
  EXPECT_EQ(FindSettingRow(kRows, 2), nullptr);
}

TEST(SettingRowRanges, ZeroRangesMeanTheRecordsOwn) {
  // kLevel sets neither `low` nor `high`, so both fall back to the record's 0 and 100.
  EXPECT_EQ(kLevel.Low(), 0);
  EXPECT_EQ(kLevel.High(), 100);
  EXPECT_EQ(kGamma.Low(), 20);
  EXPECT_EQ(kGamma.High(), 500);
  // A control may have its own range, here 1..800, even beyond the record's maximum of 250.
  // Without one, as in kLevel, the control ends at the record's maximum.
  constexpr SettingRow kWide{
      .minimum = 0, .maximum = 250, .control = WithRange(Slider(1, 20), 1, 800, 5)};
  EXPECT_EQ(kWide.ControlMinimum(), 1);
  EXPECT_EQ(kWide.ControlMaximum(), 800);
  EXPECT_EQ(kLevel.ControlMaximum(), 100);
}

}  // namespace
}  // namespace kelv
