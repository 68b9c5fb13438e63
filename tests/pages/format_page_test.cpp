// The host's format page for export filters, created through each export filter's
// CreateFormatPage: the formats and transparency modes it offers, and the settings
// exchange of GetSettings / SetSettings with both pages open.
#include "host/format_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "host/page_site.h"
#include "page_host_support.h"
#include "support/host_window.h"
#include "win32/gdi_text.h"
#include "win32/kelv_input.h"

namespace kelv::test {
namespace {

using host::ComPtr;

// The export filters: BMP, AVI, JPG, GIF, PNG, kvd.
const uint8_t kExportClasses[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x33, 0x39};

std::vector<int32_t> ExpectedFormats(const uint32_t (&capabilities)[12]) {
  std::vector<int32_t> formats;
  for (int32_t f = 0; f < 12; ++f) {
    if (capabilities[f] != 0) formats.push_back(f);
  }
  return formats;
}

std::vector<int32_t> ExpectedModes(uint32_t capability) {
  std::vector<int32_t> modes;
  for (int32_t mode : {1, 2, 4}) {
    if (capability & static_cast<uint32_t>(mode)) modes.push_back(mode);
  }
  return modes;
}

class FormatPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Api().module, nullptr);
    parent_ = MakeHostWindow(240, 260);
    pageParent_ = MakeHostWindow(240, 260);
    ASSERT_TRUE(parent_ && pageParent_);
  }
  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
    if (IsWindow(pageParent_)) DestroyWindow(pageParent_);
  }
  HWND FormatWindow() const { return GetWindow(parent_, GW_CHILD); }
  HWND Control(int id) const { return GetDlgItem(FormatWindow(), id); }

  HWND parent_ = nullptr;
  HWND pageParent_ = nullptr;
  host::FormatPageHost formats_;
  host::PageSite site_;
};

TEST_F(FormatPageTest, OffersExactlyTheCapabilityTablesFormatsAndModes) {
  for (uint8_t xx : kExportClasses) {
    SCOPED_TRACE(testing::Message() << "class " << int{xx});
    ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(xx, IID_IBitmapExportFilter);
    ASSERT_TRUE(filter);
    host::FormatPageHost formats;  // numbers its pages from 1
    uint32_t capabilities[12];
    ASSERT_EQ(filter->GetCapabilities(capabilities), S_OK);
    ASSERT_EQ(filter->CreateFormatPage(&formats, HandleToULong(parent_), 0), S_OK);
    ASSERT_EQ(formats.pageCount(), 1);
    HWND window = FormatWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));  // the filter shows it
    const int32_t id = 1;
    std::vector<int32_t> offered = formats.OfferedFormats(id);
    EXPECT_EQ(offered, ExpectedFormats(capabilities));
    // Every format, picked as a user would, offers the modes its value allows.
    HWND combo = Control(host::kFormatCombo);
    for (size_t i = 0; i < offered.size(); ++i) {
      ASSERT_TRUE(KelvPickComboItem(combo, static_cast<int>(i)));
      EXPECT_EQ(formats.OfferedModes(id), ExpectedModes(capabilities[offered[i]]))
          << "format " << offered[i];
    }
    ASSERT_EQ(filter->ResizeFormatPage(pageParent_), S_OK);
    RECT rect = RectIn(window);
    EXPECT_EQ(rect.right - rect.left, ClientOf(pageParent_).right);
    ASSERT_EQ(filter->DestroyFormatPage(), S_OK);
    EXPECT_EQ(formats.pageCount(), 0);
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(FormatPageTest, StartsFromTheDefaultsAndKeepsTheFiltersOwnArray) {
  ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(0x33, IID_IBitmapExportFilter);
  SettingValue values[9] = {};
  SettingValue* own = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(filter->GetSettings(&own, &count), S_OK);
  ASSERT_EQ(count, 9u);
  std::memcpy(values, own, sizeof(values));
  values[0].integer.value = 2;  // 8-bit indexed
  values[1].integer.value = 2;
  ASSERT_EQ(filter->ApplySettings(values, 9, 0), S_OK);
  ASSERT_EQ(filter->CreateFormatPage(&formats_, HandleToULong(parent_), 0), S_OK);
  // The page shows the defaults (PNG: 32-bit, alpha channel) ...
  SettingValue shown[8];
  ASSERT_EQ(formats_.GetPageValues(1, shown), S_OK);
  EXPECT_EQ(shown[0].integer.value, 8);
  EXPECT_EQ(shown[1].integer.value, 4);
  // ... while the filter, without its own page, still reports what was set.
  ASSERT_EQ(filter->GetSettings(&own, &count), S_OK);
  EXPECT_EQ(own[0].integer.value, 2);
  filter->DestroyFormatPage();
}

TEST_F(FormatPageTest, BothPagesOpenExchangeTheCommonSettingsThroughTheHostPage) {
  ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(0x33, IID_IBitmapExportFilter);
  ASSERT_EQ(filter->CreateOptionPage(&site_, pageParent_), S_OK);
  ASSERT_EQ(filter->CreateFormatPage(&formats_, HandleToULong(parent_), 0), S_OK);
  // The user picks 64-bit RGBA (the last PNG format) and types a colour count.
  HWND combo = Control(host::kFormatCombo);
  int items = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  ASSERT_TRUE(KelvPickComboItem(combo, items - 1));
  ASSERT_TRUE(KelvTypeText(Control(host::kColorCountEdit), "16", true));
  ASSERT_TRUE(KelvLeaveField(Control(host::kColorCountEdit)));
  SettingValue* values = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(filter->GetSettings(&values, &count), S_OK);
  ASSERT_EQ(count, 9u);
  EXPECT_EQ(values[0].type, kSettingInteger);
  EXPECT_EQ(values[0].integer.value, 9);
  EXPECT_EQ(values[1].integer.value, 4);  // 64-bit allows modes 1 and 4: the mode stays
  EXPECT_EQ(values[2].integer.value, 16);
  EXPECT_EQ(values[4].type, kSettingReal);
  EXPECT_EQ(values[7].type, kSettingReal);
  EXPECT_DOUBLE_EQ(values[7].real.value, 1.0);
  EXPECT_EQ(values[0].continuous, 0);
  // Writing settings with the update flag shows them on the host page; a format the
  // table does not offer falls back to the default one.
  SettingValue copy[9];
  std::memcpy(copy, values, sizeof(copy));
  copy[0].integer.value = 2;
  copy[1].integer.value = 2;
  ASSERT_EQ(filter->SetSettings(copy, 9, TRUE), S_OK);
  SettingValue shown[8];
  ASSERT_EQ(formats_.GetPageValues(1, shown), S_OK);
  EXPECT_EQ(shown[0].integer.value, 2);
  EXPECT_EQ(shown[1].integer.value, 2);
  copy[0].integer.value = 5;  // 16-bit: not offered by PNG
  ASSERT_EQ(filter->SetSettings(copy, 9, TRUE), S_OK);
  ASSERT_EQ(formats_.GetPageValues(1, shown), S_OK);
  EXPECT_EQ(shown[0].integer.value, 8);
  filter->DestroyFormatPage();
  filter->DestroyOptionPage();
}

// A host page that refuses to give its values.
class RefusingFormatHost final : public IFormatPageHost {
 public:
  HRESULT STDMETHODCALLTYPE FormatHostReserved0() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreatePage(uint32_t a, int32_t zero, IFormatPageHost* host,
                                       const uint32_t* caps, uint32_t b, int32_t* pageId) override {
    created = {a, zero, host == this, caps != nullptr, b};
    *pageId = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyPage(int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPageWindow(int32_t, HWND* out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageValues(int32_t, SettingValue*) override {
    return E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE SetPageValues(int32_t pageId, const SettingValue*) override {
    setPage = pageId;
    return S_OK;
  }
  struct Created {
    uint32_t a;
    int32_t zero;
    bool hostIsSelf;
    bool hasCapabilities;
    uint32_t b;
  } created{};
  int32_t setPage = 0;
};

TEST_F(FormatPageTest, FailingHostPageIsReportedAndLeavesTheOutputsAlone) {
  ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(0x0A, IID_IBitmapExportFilter);
  RefusingFormatHost refusing;
  ASSERT_EQ(filter->CreateOptionPage(&site_, pageParent_), S_OK);
  ASSERT_EQ(filter->CreateFormatPage(&refusing, 0x1234, 0x5678), S_OK);
  EXPECT_EQ(refusing.created.a, 0x1234u);  // passed through unchanged
  EXPECT_EQ(refusing.created.zero, 0);
  EXPECT_TRUE(refusing.created.hostIsSelf);
  EXPECT_TRUE(refusing.created.hasCapabilities);
  EXPECT_EQ(refusing.created.b, 0x5678u);
  EXPECT_EQ(refusing.setPage, 7);  // the defaults went to the page
  auto* sentinel = reinterpret_cast<SettingValue*>(static_cast<uintptr_t>(0xDEADBEEF));
  SettingValue* values = sentinel;
  uint32_t count = 0xBDBDBDBD;
  EXPECT_EQ(filter->GetSettings(&values, &count), E_ACCESSDENIED);
  EXPECT_EQ(values, sentinel);
  EXPECT_EQ(count, 0xBDBDBDBDu);
  filter->DestroyFormatPage();
  // Without the host page the stored array comes back.
  EXPECT_EQ(filter->GetSettings(&values, &count), S_OK);
  EXPECT_EQ(count, 9u);
  filter->DestroyOptionPage();
}

// A host page laid out by hand, slot by slot, as a host built by another compiler would
// be: the filter must call its five operations at slots 8 to 12 and none of the first
// eight.
struct SlotHost {
  void* const* table;
  int reservedCalls = 0;
  int created = 0;
  int valuesSet = 0;
  int valuesRead = 0;
  int destroyed = 0;
};

HRESULT STDMETHODCALLTYPE SlotReserved(SlotHost* self) {
  ++self->reservedCalls;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SlotCreate(SlotHost* self, uint32_t, int32_t, void*, const uint32_t*,
                                     uint32_t, int32_t* pageId) {
  ++self->created;
  *pageId = 3;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE SlotDestroy(SlotHost* self, int32_t pageId) {
  self->destroyed += pageId == 3;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE SlotWindow(SlotHost*, int32_t, HWND* out) {
  *out = nullptr;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE SlotGetValues(SlotHost* self, int32_t pageId, SettingValue*) {
  self->valuesRead += pageId == 3;
  return E_ACCESSDENIED;
}
HRESULT STDMETHODCALLTYPE SlotSetValues(SlotHost* self, int32_t pageId, const SettingValue*) {
  self->valuesSet += pageId == 3;
  return S_OK;
}

TEST_F(FormatPageTest, FilterCallsTheHostPageAtSlotsEightToTwelve) {
  // Laid out as the C++ ABI lays a table out: the offset to the object's start and its
  // type come before the first slot.
  void* const table[2 + 13] = {
      nullptr,
      const_cast<void*>(static_cast<const void*>(&typeid(IFormatPageHost))),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotReserved),
      reinterpret_cast<void*>(&SlotCreate),
      reinterpret_cast<void*>(&SlotDestroy),
      reinterpret_cast<void*>(&SlotWindow),
      reinterpret_cast<void*>(&SlotGetValues),
      reinterpret_cast<void*>(&SlotSetValues),
  };
  SlotHost slots{table + 2};
  ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(0x0A, IID_IBitmapExportFilter);
  ASSERT_EQ(filter->CreateOptionPage(&site_, pageParent_), S_OK);
  ASSERT_EQ(filter->CreateFormatPage(reinterpret_cast<IFormatPageHost*>(&slots), 0, 0), S_OK);
  EXPECT_EQ(slots.created, 1);
  EXPECT_EQ(slots.valuesSet, 1);  // the defaults went to page 3
  SettingValue* values = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(filter->GetSettings(&values, &count), E_ACCESSDENIED);
  EXPECT_EQ(slots.valuesRead, 1);
  filter->DestroyFormatPage();
  EXPECT_EQ(slots.destroyed, 1);
  EXPECT_EQ(slots.reservedCalls, 0);
  filter->DestroyOptionPage();
}

TEST_F(FormatPageTest, SecondCreateKeepsTheFirstPage) {
  ComPtr<IBitmapExportFilter> filter = Create<IBitmapExportFilter>(0x0D, IID_IBitmapExportFilter);
  ASSERT_EQ(filter->CreateFormatPage(&formats_, HandleToULong(parent_), 0), S_OK);
  ASSERT_EQ(filter->CreateFormatPage(&formats_, HandleToULong(parent_), 0), S_OK);
  EXPECT_EQ(formats_.pageCount(), 1);
  EXPECT_EQ(formats_.OfferedFormats(1), (std::vector<int32_t>{2}));  // GIF: 8-bit only
  filter->DestroyFormatPage();
}

TEST_F(FormatPageTest, RefusesABadParentOrPage) {
  uint32_t capabilities[12] = {0, 0, 0, 0, 0, 0, 0, 0x31, 0, 0, 0, 0};
  int32_t id = -1;
  EXPECT_EQ(formats_.CreatePage(0xFFFFF0, 0, &formats_, capabilities, 0, &id), E_INVALIDARG);
  EXPECT_EQ(id, 0);
  SettingValue values[8] = {};
  EXPECT_EQ(formats_.GetPageValues(42, values), E_INVALIDARG);
  EXPECT_EQ(formats_.SetPageValues(42, values), E_INVALIDARG);
  EXPECT_EQ(formats_.DestroyPage(42), E_INVALIDARG);
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(formats_.GetPageWindow(42, &window), E_INVALIDARG);
  EXPECT_EQ(window, nullptr);
}

// At the size the export pages give it, every text of the page fits its control: the
// widest entry of each list beside the arrow, the check box's caption, the labels; and
// the rows stay within the page. The options show names, not numbers.
TEST(FormatPageLayout, TextsFitAtTheExportPagesSize) {
  const uint32_t kPng[12] = {0x17, 0x17, 0x17, 0x03, 0, 0, 0, 0x11, 0x35, 0x15, 0, 0};
  const uint32_t kAvi[12] = {0, 0, 0, 0, 0, 0, 0x11, 0x31, 0x17, 0, 0, 0};
  for (const uint32_t* caps : {kPng, kAvi}) {
    HWND parent = MakeHostWindow(160, 245);
    ASSERT_NE(parent, nullptr);
    host::FormatPageHost formats;
    int32_t id = 0;
    ASSERT_EQ(formats.CreatePage(HandleToULong(parent), 0, nullptr, caps, 0, &id), S_OK);
    HWND page = nullptr;
    ASSERT_EQ(formats.GetPageWindow(id, &page), S_OK);
    HDC dc = GetDC(page);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    auto widthOf = [dc](const std::string& text) {
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      return static_cast<int>(extent.cx);
    };
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    for (HWND w = GetWindow(page, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char className[32] = {};
      GetClassNameA(w, className, sizeof(className));
      RECT r{};
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      const int width = r.right - r.left;
      char text[64] = {};
      GetWindowTextA(w, text, sizeof(text));
      EXPECT_LE(r.right, 160) << text;
      if (std::strcmp(className, "ComboBox") == 0) {
        const auto count = SendMessageA(w, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          char item[64] = {};
          SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
          EXPECT_GE(width, widthOf(item) + arrow) << item;
          EXPECT_LT(std::strspn(item, "-0123456789"), std::strlen(item))
              << "a name, not a number: " << item;
        }
      } else {
        EXPECT_LE(r.bottom, 245) << text;
        const int chrome = std::strcmp(className, "Button") == 0 ? 16 : 0;
        EXPECT_GE(width, widthOf(text) + chrome) << className << " " << text;
      }
    }
    SelectObject(dc, old);
    ReleaseDC(page, dc);
    formats.DestroyPage(id);
    DestroyWindow(parent);
  }
}

}  // namespace
}  // namespace kelv::test
