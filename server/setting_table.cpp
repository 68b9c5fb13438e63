// Reading and initialising settings records by their rows.
#include "server/setting_table.h"

#include <cmath>
#include <limits>

#include "server/settings_array.h"

namespace kelv {
namespace {

// Truncation toward zero, saturated so that no real is out of an int's range.
int32_t SaturateToInt(double value) {
  // Both limits are exact as doubles and are tested before the cast, which is undefined for values
  // out of range: 3e9 gives 2147483647, -2.7 gives -2. NaN fails both tests, so
  // ReadIntegerUnclamped filters it out first.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

const SettingValue* RecordOf(const SettingValue* settings, uint32_t count, const SettingRow& row) {
  // A null array or a short one gives null, which the readers turn into the row's fallback.
  return settings && row.index < count ? &settings[row.index] : nullptr;
}

}  // namespace

// The first match wins, and the result points into the rows, so it lasts only as long as their
// storage.
const SettingRow* FindSettingRow(SettingRows rows, uint32_t index) {
  for (const SettingRow& row : rows) {
    if (row.index == index) return &row;
  }
  return nullptr;
}

void InitSettingsFromRows(SettingValue* settings, uint32_t count, SettingRows rows) {
  for (const SettingRow& row : rows) {
    // Skipped rows write nothing, so their records keep whatever the caller had put there.
    if (row.index >= count || (row.flags & kRowStartsEmpty)) continue;
    SettingValue& record = settings[row.index];
    switch (row.type) {
      case kSettingInteger:
        SetIntegerSetting(record, static_cast<int32_t>(row.value),
                          static_cast<int32_t>(row.minimum), static_cast<int32_t>(row.maximum),
                          row.continuous, true);
        break;
      case kSettingReal:
        SetRealSetting(record, row.value, row.minimum, row.maximum, row.continuous, true);
        break;
      default:
        break;
    }
  }
}

int32_t ReadIntegerUnclamped(const SettingValue* settings, uint32_t count, const SettingRow& row) {
  const int32_t fallback = static_cast<int32_t>(row.Fallback());
  const SettingValue* record = RecordOf(settings, count, row);
  if (!record) return fallback;
  if (record->type == kSettingInteger) return record->integer.value;
  if (record->type == kSettingReal) {
    const double value = record->real.value;
    return std::isnan(value) ? fallback : SaturateToInt(value);
  }
  return fallback;
}

double ReadRealUnclamped(const SettingValue* settings, uint32_t count, const SettingRow& row) {
  const SettingValue* record = RecordOf(settings, count, row);
  if (!record) return row.Fallback();
  if (record->type == kSettingReal) {
    const bool keepNaN = (row.flags & kRowPassesNaN) != 0;
    // NaN is replaced by the fallback unless the row's flag lets it through.
    return std::isnan(record->real.value) && !keepNaN ? row.Fallback() : record->real.value;
  }
  if (record->type == kSettingInteger) return record->integer.value;
  return row.Fallback();
}

int32_t ReadIntegerSetting(const SettingValue* settings, uint32_t count, const SettingRow& row) {
  const int32_t value = ReadIntegerUnclamped(settings, count, row);
  // The fallback is clamped too: with a range of 1..100 and kRowFallbackZero, a text record reads
  // as 0 and comes out as 1. A real record of 150.7 becomes 150, then 100.
  const int32_t low = SaturateToInt(row.Low()), high = SaturateToInt(row.High());
  return value < low ? low : (value > high ? high : value);
}

double ReadRealSetting(const SettingValue* settings, uint32_t count, const SettingRow& row) {
  const double value = ReadRealUnclamped(settings, count, row);
  // NaN compares false with both limits, so one let through by kRowPassesNaN leaves here still
  // NaN.
  return value < row.Low() ? row.Low() : (value > row.High() ? row.High() : value);
}

}  // namespace kelv
