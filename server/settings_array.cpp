// SettingValue copy and release rules.
#include "server/settings_array.h"

#include <cstdlib>
#include <cstring>

namespace kelv {

// Fills, copies and releases setting records whose byte and text payloads sit in malloc buffers
// owned by the record. CopySetting and the setters all begin with FreeSetting, then write the new
// type, the payload and the continuous and enabled fields. The type tells which buffer there is to
// free, so a record must hold a valid type before it is passed in, even as a target. FreeSetting
// itself leaves continuous and enabled as they were.
void FreeSetting(SettingValue& record) {
  if (record.type == kSettingBytes) {
    std::free(record.bytes.data);
  } else if (record.type == kSettingText) {
    std::free(record.text.chars);
  }
  std::memset(&record.integer, 0, sizeof(record.six));
  // With the type now empty, a second FreeSetting on the same record frees nothing.
  record.type = kSettingEmpty;
}

namespace {

void CopyText(SettingValue& dst, const WCHAR* chars, uint32_t count) {
  // Cleared first so that a failed malloc leaves count 0 and no buffer.
  dst.text.count = 0;
  dst.text.chars = nullptr;
  if (count == 0 || !chars) {
    // An empty text is stored as an empty string, not as a null pointer.
    auto* empty = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR)));
    if (empty) *empty = 0;
    dst.text.chars = empty;
    return;
  }
  // The extra unit holds the terminator, which count leaves out: 3 characters take 4 units.
  auto* copy = static_cast<WCHAR*>(std::malloc((size_t{count} + 1) * sizeof(WCHAR)));
  if (!copy) return;
  std::memcpy(copy, chars, size_t{count} * sizeof(WCHAR));
  copy[count] = 0;
  dst.text.chars = copy;
  dst.text.count = count;
}

}  // namespace

void CopySetting(SettingValue& dst, const SettingValue& src) {
  // Copying a record onto itself would otherwise free the source buffer before it is read.
  if (&dst == &src) return;
  FreeSetting(dst);
  dst.type = src.type;
  switch (src.type) {
    case kSettingBytes: {
      dst.bytes.count = 0;
      dst.bytes.data = nullptr;
      if (src.bytes.count != 0 && src.bytes.data) {
        auto* copy = static_cast<uint8_t*>(std::malloc(src.bytes.count));
        if (copy) {
          std::memcpy(copy, src.bytes.data, src.bytes.count);
          dst.bytes.data = copy;
          dst.bytes.count = src.bytes.count;
        }
      }
      break;
    }
    case kSettingText:
      CopyText(dst, src.text.chars, src.text.count);
      break;
    case kSettingEmpty:
      break;
    default:
      // Integer, six integers and real payloads are plain data.
      std::memcpy(dst.six, src.six, sizeof(dst.six));
      break;
  }
  dst.continuous = src.continuous;
  dst.enabled = src.enabled;
}

void SetIntegerSetting(SettingValue& record, int32_t value, int32_t minimum, int32_t maximum,
                       uint16_t continuous, bool enabled) {
  FreeSetting(record);
  record.type = kSettingInteger;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
  record.continuous = continuous;
  record.enabled = enabled ? 1 : 0;
}

void SetRealSetting(SettingValue& record, double value, double minimum, double maximum,
                    uint16_t continuous, bool enabled) {
  FreeSetting(record);
  record.type = kSettingReal;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
  record.continuous = continuous;
  record.enabled = enabled ? 1 : 0;
}

void SetTextSetting(SettingValue& record, const WCHAR* text, uint32_t count, uint16_t continuous,
                    bool enabled) {
  // The old buffer goes before text is read, so text must not point into this record.
  FreeSetting(record);
  record.type = kSettingText;
  CopyText(record, text, count);
  record.continuous = continuous;
  record.enabled = enabled ? 1 : 0;
}

}  // namespace kelv
