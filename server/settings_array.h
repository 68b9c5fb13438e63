// Helpers for SettingValue records: the buffers of byte and text records are heap
// copies owned by the record.
#pragma once

#include <cstdint>

#include "server/records.h"

namespace kelv {

// Frees the buffer a byte or text record owns and leaves the record empty.
void FreeSetting(SettingValue& record);
// Copies src into dst by the copy rules of SetSettings: the old buffer is freed, byte
// and text payloads are copied; a copy that cannot be allocated leaves the new type with
// no buffer and a count of 0.
void CopySetting(SettingValue& dst, const SettingValue& src);

void SetIntegerSetting(SettingValue& record, int32_t value, int32_t minimum, int32_t maximum,
                       uint16_t continuous, bool enabled);
void SetRealSetting(SettingValue& record, double value, double minimum, double maximum,
                    uint16_t continuous, bool enabled);
// Copies count characters of text (no terminator needed) into the record's own buffer.
void SetTextSetting(SettingValue& record, const WCHAR* text, uint32_t count, uint16_t continuous,
                    bool enabled);

}  // namespace kelv
