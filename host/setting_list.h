// Settings owned by the host: a deep copy of a plug-in's settings array that outlives
// the array it was copied from, and where a page's fill control keeps its records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/records.h"

namespace kelv::host {

// A deep copy of a settings array: byte and text payloads are owned by the list, so it
// outlives the plug-in array it was copied from.
class SettingList {
 public:
  SettingList() = default;
  SettingList(const SettingValue* values, uint32_t count);
  SettingList(const SettingList& other);
  SettingList& operator=(const SettingList& other);

  const SettingValue* data() const { return values_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(values_.size()); }
  bool empty() const { return values_.empty(); }
  const SettingValue& operator[](size_t index) const { return values_[index]; }

  // New values for record index (which must exist and be of the type), keeping its
  // range and flags; nothing is checked here (host/setting_text.h reads and checks text).
  void SetInteger(size_t index, int32_t value) { values_[index].integer.value = value; }
  void SetReal(size_t index, double value) { values_[index].real.value = value; }
  void SetSix(size_t index, const int32_t (&six)[6]);
  void SetText(size_t index, std::u16string text);
  void SetBytes(size_t index, std::vector<uint8_t> bytes);

 private:
  void Rebind();
  std::vector<SettingValue> values_;
  std::vector<std::vector<uint8_t>> bytes_;  // per record, type 4
  std::vector<std::u16string> texts_;        // per record, type 5
};

// Where a page's host-made fill control keeps its five records (mode, red, green,
// blue, alpha; host/page_site.h) in the settings, and the modes it offers (bit n offers
// mode n).
struct FillRecords {
  uint32_t first = 0;
  uint32_t choiceMask = 0;
};

}  // namespace kelv::host
