// Integer and real setting records as a host builds them.
#pragma once

#include <cstdint>
#include <cstring>

#include "server/records.h"

namespace kelv::test {

// The value is not checked against the range, so a test can also build a record that lies outside
// it.
inline SettingValue IntegerRecord(int32_t value, int32_t minimum, int32_t maximum,
                                  uint16_t continuous = 1) {
  SettingValue record;
  // Must come before the assignments: it clears the fields that are not set below.
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.continuous = continuous;
  record.enabled = 1;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
  return record;
}

// Unlike IntegerRecord, this has no parameter for continuous, which is fixed at 1.
inline SettingValue RealRecord(double value, double minimum, double maximum) {
  SettingValue record;
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingReal;
  record.continuous = 1;
  record.enabled = 1;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
  return record;
}

}  // namespace kelv::test
