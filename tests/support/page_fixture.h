// Black-box option page tests: a visible host window, a plug-in created through the
// module's class factory with its page in that window and the host's page site, helpers
// that read the page's controls and move settings between the plug-in and the page, and
// the check of a fresh page's records.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/com_ptr.h"
#include "host/page_site.h"
#include "support/host_window.h"
#include "tests/server/module_api.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/user.h"

namespace kelv::test {

class PluginPageTest : public testing::Test {
 protected:
  // Pages go into a host window of width x height pixels.
  PluginPageTest(int width, int height) : width_(width), height_(height) {}

  void SetUp() override {
    ASSERT_NE(Api().module, nullptr);
    parent_ = MakeHostWindow(width_, height_);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    plugin_.reset();
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }

  // Creates the plug-in and its page; the site hears from the page exactly once.
  void Open(uint8_t xx) {
    ASSERT_EQ(CreateObject(xx, IID_IPluginOptions, plugin_.put_void()), S_OK);
    const int before = site_.settingsChangedCount();
    ASSERT_EQ(plugin_->CreateOptionPage(&site_, parent_), S_OK);
    EXPECT_EQ(site_.settingsChangedCount(), before + 1);
    page_ = GetWindow(parent_, GW_CHILD);
    ASSERT_NE(page_, nullptr);
  }
  HWND Item(int id) const { return GetDlgItem(page_, id); }
  std::string Text(HWND window) const {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
  }
  std::string Text(int id) const { return Text(Item(id)); }
  HWND Trackbar(int id) const { return GetWindow(Item(id), GW_CHILD); }
  LRESULT Position(int id) const { return SendMessageA(Trackbar(id), TBM_GETPOS, 0, 0); }
  bool Checked(int id) const { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
  HWND EditOf(HWND field) const { return GetWindow(field, GW_CHILD); }
  // Types a number into a numeric field and leaves it, as a user would.
  void Type(HWND field, const char* text) {
    ASSERT_TRUE(KelvTypeText(EditOf(field), text, true));
    ASSERT_TRUE(KelvLeaveField(EditOf(field)));
  }
  std::vector<SettingValue> Settings() {
    SettingValue* values = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(plugin_->GetSettings(&values, &count), S_OK);
    return values ? std::vector<SettingValue>(values, values + count) : std::vector<SettingValue>{};
  }
  void Load(std::vector<SettingValue> values) {
    const int before = site_.settingsChangedCount();
    ASSERT_EQ(plugin_->SetSettings(values.data(), static_cast<uint32_t>(values.size()), TRUE),
              S_OK);
    EXPECT_EQ(site_.settingsChangedCount(), before + 1) << "loading notifies exactly once";
  }
  int Changes() const { return site_.settingsChangedCount(); }
  // The colour a host colour control on a page shows.
  Pixel64 Shown(HWND page, int id) {
    Pixel64 colour{};
    EXPECT_EQ(site_.GetControlColor(site_.ControlAt(page, id), &colour), S_OK);
    return colour;
  }

  HWND parent_ = nullptr;
  HWND page_ = nullptr;
  host::PageSite site_;
  host::ComPtr<IPluginOptions> plugin_;

 private:
  int width_;
  int height_;
};

// One expected record; NAN in value means "the host's choice".
struct Record {
  int32_t type;
  double value;
  double minimum;
  double maximum;
  uint16_t continuous;
};

// A fresh page of plug-in class xx: the records it stores and the texts of its labels.
struct FreshPage {
  const char* name;
  uint8_t xx;
  std::vector<Record> records;
  std::vector<std::pair<int, const char*>> labels;
};

// Test names and failure messages show the case by its name.
inline void PrintTo(const FreshPage& test, std::ostream* out) {
  *out << test.name;
}

// Checks each record against its expectation (same count); call it under
// ASSERT_NO_FATAL_FAILURE.
inline void ExpectRecords(const std::vector<SettingValue>& values,
                          const std::vector<Record>& records) {
  ASSERT_EQ(values.size(), records.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    const Record& want = records[i];
    const SettingValue& got = values[i];
    ASSERT_EQ(got.type, want.type);
    EXPECT_EQ(got.continuous, want.continuous);
    EXPECT_EQ(got.enabled, 1);
    if (want.type == kSettingInteger) {
      if (!std::isnan(want.value)) {
        EXPECT_EQ(got.integer.value, want.value);
      }
      EXPECT_EQ(got.integer.minimum, want.minimum);
      EXPECT_EQ(got.integer.maximum, want.maximum);
    } else {
      EXPECT_DOUBLE_EQ(got.real.value, want.value);
      EXPECT_DOUBLE_EQ(got.real.minimum, want.minimum);
      EXPECT_DOUBLE_EQ(got.real.maximum, want.maximum);
    }
  }
}

}  // namespace kelv::test
