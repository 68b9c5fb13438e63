// The export filters' option pages through the class factory, beside the host's format
// page: the BMP compression and PNG interlacing choices, the JPEG quality slider with its
// label and the encoding choice, and the kvd filter's page without settings.
#include <cstring>
#include <string>

#include "host/format_page.h"
#include "host/page_site.h"
#include "tests/file_filters/filter_host.h"
#include "tests/pages/page_host_support.h"
#include "win32/kelv_input.h"
#include "win32/user.h"

namespace kelv::test {
namespace {

// One radio pair of an option page: off and on are the control ids of its two buttons, setting is
// the index of their record in the filter's settings array, and count is the full length that
// array must have. For the BMP row the record is index 8 of 9, for the GIF row index 9 of 13.
struct ChoicePage {
  const char* name;
  uint8_t exporter;
  int off;
  int on;
  uint32_t setting;
  uint32_t count;
};

const ChoicePage kChoicePages[] = {
    {"bmp_compression", kBmpExport, 1158, 1159, 8, 9},
    {"jpeg_encoding", kJpgExport, 1014, 1015, 9, 10},
    {"png_interlace", kPngExport, 1192, 1193, 8, 9},
    {"gif_interlace", kGifExport, 1004, 1005, 9, 13},
};

// Reads at most 63 characters. The buffer starts zeroed, so a window that gives no text yields an
// empty string.
std::string Text(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// The slider's dialog id names a wrapper window, not the trackbar, so the drag needs the wrapper's
// child. Only direct children are searched, by class name; null means none matched.
HWND TrackbarIn(HWND slider) {
  for (HWND child = GetWindow(slider, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof(name));
    if (std::strcmp(name, "msctls_trackbar32") == 0) return child;
  }
  return nullptr;
}

// An export filter with its own page and the host's format page open, as a host that
// shows both would have them.
class ExportPages : public testing::Test {
 protected:
  // Tests call this first. A failed assertion leaves only this helper, not the test that called
  // it, which is why TearDown checks what exists. The option page is found as the first child of
  // parent_, so nothing else may be put in that window before it.
  void Open(uint8_t exporter) {
    ASSERT_NE(Api().module, nullptr);
    parent_ = MakeHostWindow(220, 260);
    formatParent_ = MakeHostWindow(220, 260);
    filter_ = NewExporter(exporter);
    ASSERT_TRUE(parent_ && formatParent_ && filter_);
    ASSERT_EQ(filter_->CreateOptionPage(&site_, parent_), S_OK);
    ASSERT_EQ(filter_->CreateFormatPage(&formats_, HandleToULong(formatParent_), 0), S_OK);
    page_ = GetWindow(parent_, GW_CHILD);
    ASSERT_NE(page_, nullptr);
  }
  // Runs after a half-finished Open as well, when filter_ may be empty or a parent window missing.
  // The pages go before the parents, because destroying a parent window takes its children with
  // it.
  void TearDown() override {
    if (filter_) {
      filter_->DestroyOptionPage();
      filter_->DestroyFormatPage();
    }
    if (IsWindow(parent_)) DestroyWindow(parent_);
    if (IsWindow(formatParent_)) DestroyWindow(formatParent_);
  }
  // Returns a copy, so a test can edit records and keep old ones without changing what the filter
  // holds.
  std::vector<SettingValue> Settings() {
    SettingValue* values = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(filter_->GetSettings(&values, &count), S_OK);
    return std::vector<SettingValue>(values, values + count);
  }

  HWND parent_ = nullptr;
  HWND formatParent_ = nullptr;
  HWND page_ = nullptr;
  ComPtr<IBitmapExportFilter> filter_;
  // The filter is given the addresses of site_ and formats_, so both have to outlive the pages.
  // TearDown closes the pages before these members are destroyed.
  host::PageSite site_;
  host::FormatPageHost formats_;
};

class ExportChoicePages : public ExportPages, public testing::WithParamInterface<ChoicePage> {};

TEST_P(ExportChoicePages, ClickStoresAndSettingsLoad) {
  const ChoicePage& c = GetParam();
  Open(c.exporter);
  HWND off = GetDlgItem(page_, c.off);
  HWND on = GetDlgItem(page_, c.on);
  ASSERT_TRUE(off && on);
  // A fresh page has the off button checked, matching the value 0 read from the record below.
  EXPECT_EQ(IsDlgButtonChecked(page_, c.off), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, c.on), BST_UNCHECKED);
  std::vector<SettingValue> values = Settings();
  ASSERT_EQ(values.size(), c.count);
  EXPECT_EQ(values[c.setting].integer.value, 0);

  // Counted from here because only the difference matters: one click has to report exactly one
  // change.
  const int before = site_.settingsChangedCount();
  ASSERT_TRUE(KelvClick(on));
  EXPECT_EQ(site_.settingsChangedCount(), before + 1);
  values = Settings();
  const SettingValue& record = values[c.setting];
  EXPECT_EQ(record.type, kSettingInteger);
  EXPECT_EQ(record.integer.value, 1);
  EXPECT_EQ(record.integer.minimum, 0);
  EXPECT_EQ(record.integer.maximum, 1);
  EXPECT_EQ(record.continuous, 0);
  // Only the lowest bit of enabled is compared, here and in the other tests; the remaining bits
  // are left open.
  EXPECT_EQ(record.enabled & 1, 1);
  ASSERT_TRUE(KelvClick(off));
  EXPECT_EQ(Settings()[c.setting].integer.value, 0);

  // Settings to page: the buttons follow the record and take its enabled flag.
  values[c.setting].integer.value = 1;
  // The array was read before the click on the off button, while the page itself now shows off.
  // Loading it therefore has to move the selection back to on as well as disable both buttons.
  values[c.setting].enabled = 0;
  const int loads = site_.settingsChangedCount();
  ASSERT_EQ(filter_->SetSettings(values.data(), c.count, TRUE), S_OK);
  // Loading settings counts as one change too, though no button was clicked.
  EXPECT_EQ(site_.settingsChangedCount(), loads + 1);
  EXPECT_EQ(IsDlgButtonChecked(page_, c.on), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, c.off), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(on));
  EXPECT_FALSE(IsWindowEnabled(off));
  // The cleared flag must come back from the filter and not just show in the windows.
  EXPECT_EQ(Settings()[c.setting].enabled & 1, 0);
  EXPECT_EQ(filter_->SetDocumentClass(2), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Pages, ExportChoicePages, testing::ValuesIn(kChoicePages),
                         [](const testing::TestParamInfo<ChoicePage>& info) {
                           // The name becomes part of the test's name, so it has to be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST_F(ExportPages, JpegQualitySliderAndLabel) {
  Open(kJpgExport);
  HWND slider = GetDlgItem(page_, 1057);
  ASSERT_NE(slider, nullptr);
  HWND trackbar = TrackbarIn(slider);
  ASSERT_NE(trackbar, nullptr);
  HWND label = GetDlgItem(page_, 1160);
  EXPECT_EQ(Text(label), "75");
  const int before = site_.settingsChangedCount();
  ASSERT_TRUE(KelvDragTrackbar(trackbar, 90));
  // A drag may report several changes on its way to 90, so the count only has to grow; the exact
  // value is checked through the label and record 8.
  EXPECT_GT(site_.settingsChangedCount(), before);
  EXPECT_EQ(Text(label), "90");
  std::vector<SettingValue> values = Settings();
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[8].type, kSettingInteger);
  EXPECT_EQ(values[8].integer.value, 90);
  EXPECT_EQ(values[8].integer.minimum, 1);
  EXPECT_EQ(values[8].integer.maximum, 100);
  EXPECT_EQ(values[8].continuous, 0);
  EXPECT_EQ(values[8].enabled & 1, 1);
  // A radio click rewrites the label only if its text changes; it stays "90".
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, 1015)));
  EXPECT_EQ(Text(label), "90");
  // This array predates the click on 1015, so loading it also carries the encoding record as it
  // was before that click. Only the quality, record 8, is checked afterwards.
  values[8].integer.value = 33;
  ASSERT_EQ(filter_->SetSettings(values.data(), 10, TRUE), S_OK);
  EXPECT_EQ(Text(label), "33");
  EXPECT_EQ(Settings()[8].integer.value, 33);
}

// Page 104: animations are always GIF89a and show the looping controls, the play count
// only while they do not loop forever; single pictures hide them and may be GIF87a.
TEST_F(ExportPages, GifPageFollowsTheDocumentClass) {
  Open(kGifExport);
  const int looping[] = {1214, 1006, 1007, 1195, 1196, 1197};
  auto item = [&](int id) { return GetDlgItem(page_, id); };
  EXPECT_EQ(IsDlgButtonChecked(page_, 1003), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1004), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1006), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1197), BST_CHECKED);
  // No document class has been set yet, and the page must already treat the picture as a single
  // one.
  for (int id : looping) EXPECT_FALSE(IsWindowVisible(item(id))) << id;
  EXPECT_TRUE(IsWindowEnabled(item(1002)));
  // Choosing 1002 stores 0 in record 8. This sets up the next step, where the class change has to
  // override a choice already made.
  ASSERT_TRUE(KelvClick(item(1002)));
  std::vector<SettingValue> values = Settings();
  ASSERT_EQ(values.size(), 13u);
  EXPECT_EQ(values[8].integer.value, 0);

  // Class 2 takes the choice back: 1003 is checked again, 1002 can't be clicked, and record 8
  // reads 1 further down although 0 was stored before.
  ASSERT_EQ(filter_->SetDocumentClass(2), S_OK);
  for (int id : looping) EXPECT_TRUE(IsWindowVisible(item(id))) << id;
  EXPECT_FALSE(IsWindowEnabled(item(1002)));
  EXPECT_EQ(IsDlgButtonChecked(page_, 1003), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(item(1195)));
  EXPECT_FALSE(IsWindowEnabled(item(1196)));
  const int before = site_.settingsChangedCount();
  // 1006 was checked at the start, which kept 1195 and 1196 disabled. Choosing 1007 instead frees
  // them and reports one change.
  ASSERT_TRUE(KelvClick(item(1007)));
  EXPECT_EQ(site_.settingsChangedCount(), before + 1);
  EXPECT_TRUE(IsWindowEnabled(item(1195)));
  EXPECT_TRUE(IsWindowEnabled(item(1196)));
  // 1197 started checked, so this click clears it and record 12 reads 0.
  ASSERT_TRUE(KelvClick(item(1197)));
  values = Settings();
  EXPECT_EQ(values[8].integer.value, 1);
  EXPECT_EQ(values[10].integer.value, 0);
  EXPECT_EQ(values[11].integer.value, 10);  // the field's initial value
  EXPECT_EQ(values[11].integer.minimum, 1);
  EXPECT_EQ(values[11].integer.maximum, 65535);
  EXPECT_EQ(values[12].integer.value, 0);

  values[11].integer.value = 3;
  values[12].integer.value = 1;
  // The record is switched on and disabled in one load. Both must take effect: 1197 ends up
  // checked and greyed, so the flag may not suppress the value.
  values[12].enabled = 0;
  ASSERT_EQ(filter_->SetSettings(values.data(), 13, TRUE), S_OK);
  EXPECT_EQ(Settings()[11].integer.value, 3);
  EXPECT_EQ(IsDlgButtonChecked(page_, 1197), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(item(1197)));
}

TEST_F(ExportPages, NativeDocumentPageHasNoSettings) {
  Open(kKvdExport);
  EXPECT_NE(GetDlgItem(page_, 1215), nullptr);
  EXPECT_EQ(Text(GetDlgItem(page_, 1215)), "No settings to configure");
  // The array is not empty even here. The other pages' own choices start at index 8 or later, so
  // these 8 records are the ones ahead of them.
  EXPECT_EQ(Settings().size(), 8u);
}

}  // namespace
}  // namespace kelv::test
