// The tools' page.
#include "tools/tool_page.h"

#include "server/settings_array.h"

namespace kelv {

// Resets, when the page stores its controls, the records whose type differs from the declared one,
// and leaves matching records alone.
ToolPage::ToolPage(const PageRequest& request) : NoSettingsPage(request), rows_(request.rows) {}

HRESULT ToolPage::StoreControls(SettingValue* values) {
  for (const SettingRow& row : rows_) {
    // The row index addresses values directly, so rows out of range are skipped.
    if (!InRange(static_cast<int>(row.index))) continue;
    SettingValue& record = values[row.index];
    if (record.type == row.type) continue;  // the tool's object stays
    switch (row.type) {
      case kSettingInteger:
        SetIntegerSetting(record, static_cast<int32_t>(row.value),
                          static_cast<int32_t>(row.minimum), static_cast<int32_t>(row.maximum),
                          row.continuous, true);
        break;
      case kSettingBytes:
        // Runs before the type is overwritten, so FreeSetting still sees the old type.
        FreeSetting(record);
        record.type = kSettingBytes;
        record.continuous = row.continuous;
        record.enabled = 1;
        break;
      default:
        break;
    }
  }
  return S_OK;
}

}  // namespace kelv
