// The host's format page: controls for the eight common settings of file filters.
#include "host/format_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/gdi_text.h"
#include "win32/kernel.h"

namespace kelv::host {
namespace {

constexpr const char* kPageClass = "Kelvane.FormatPage";
// The length of the capability table too: CreatePage copies this many values from its caller.
constexpr int kFormats = 12;
constexpr uint32_t kDefaultFormatBit = 0x20;
// The order is a preference: FirstMode returns the first of these that a format allows, so opaque
// wins over transparent, and transparent over alpha.
constexpr int kModes[] = {1, 2, 4};

// Indexed by buffer format number, so the order must not change.
constexpr const char* kFormatNames[kFormats] = {
    "1-bit indexed", "4-bit indexed", "8-bit indexed", "16-bit indexed", "8-bit gray", "16-bit",
    "16-bit 5:5:5",  "24-bit RGB",    "32-bit RGBA",   "64-bit RGBA",    "Format 10",  "Format 11",
};

// Rows of label and control, 24 pixels apart; the labels take a column as wide as the
// widest of those beside their controls. A row with its label above the control takes
// kLabelHeight more.
constexpr int kLabelLeft = 4;
constexpr int kLabelGap = 6;
constexpr int kRowHeight = 24;
constexpr int kLabelHeight = 16;
// One row for each control. The control ids run on from kFormatCombo in row order, so row = id -
// kFormatCombo; Layout and IsCombo rely on that.
constexpr int kRows = 8;
// Labels carry the static id and come just before their control, as dialogs have them.
constexpr int kStaticId = -1;
// Room a list box's closed face needs beside its text (the arrow button and borders),
// and a check box's beside its caption.
constexpr int kComboChrome = 8;
constexpr int kCheckChrome = 20;
constexpr int kNarrowest = 40;

// The option values the filters' defaults use; each list offers these and the value
// it holds.
constexpr int32_t kPaletteOptions[] = {4};
constexpr int32_t kRenderOptions[] = {0, 1};
constexpr int32_t kDefaultPaletteOption = 4;
constexpr int32_t kDefaultRenderOption = 1;

HINSTANCE HostInstance() {
  return GetModuleHandleA(nullptr);
}
// CreateWindowExA takes a child window's id in its menu parameter. Going through intptr_t keeps
// the sign of kStaticId (-1) when handles are 64 bits wide.
HMENU IdAsMenu(int id) {
  return reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
}

// Reads a record of either type as an integer. A real is cut toward zero (7.9 gives 7); NaN,
// infinity and magnitudes from 2147483647 up give the fallback, because converting an out-of-range
// double to int32_t is undefined.
int32_t RecordInteger(const SettingValue& record, int32_t fallback) {
  if (record.type == kSettingInteger) return record.integer.value;
  if (record.type == kSettingReal && std::isfinite(record.real.value) &&
      std::fabs(record.real.value) < 2147483647.0) {
    return static_cast<int32_t>(record.real.value);
  }
  return fallback;
}

// The counterpart for reals: an integer record converts exactly, and a real that is not finite
// gives the fallback.
double RecordReal(const SettingValue& record, double fallback) {
  if (record.type == kSettingReal && std::isfinite(record.real.value)) return record.real.value;
  if (record.type == kSettingInteger) return record.integer.value;
  return fallback;
}

// Clears the whole record before filling it, so that fields not set here are 0 and nothing is left
// from the caller's memory.
void PutInteger(SettingValue& record, int32_t value, int32_t minimum, int32_t maximum,
                bool enabled) {
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.enabled = enabled ? 1 : 0;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
}

void PutReal(SettingValue& record, double value, double minimum, double maximum, bool enabled) {
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingReal;
  record.enabled = enabled ? 1 : 0;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
}

// Returns at most 63 characters; longer text is cut. Enough for the numbers and captions on the
// page.
std::string WindowText(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// to_chars without a format gives the shortest text that reads back as the same double, so a value
// shown and read again does not drift: 0.1 shows as "0.1", 100.0 as "100". 32 characters hold any
// double in this form.
std::string RealText(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

// The item data of every item of a combo box, in order.
std::vector<int32_t> ComboItemData(HWND combo) {
  std::vector<int32_t> data;
  auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    data.push_back(
        static_cast<int32_t>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  }
  return data;
}

// A missing control counts as disabled.
bool Enabled(HWND window) {
  return window && IsWindowEnabled(window);
}

}  // namespace

const char* BufferFormatName(int format) {
  return format >= 0 && format < kFormats ? kFormatNames[format] : "";
}

// The default value 4 is shown as "Optimal"; another value keeps its number, so 7 becomes "Optimal
// (7)" and stays distinct in the list.
std::string PaletteOptionName(int32_t value) {
  return value == kDefaultPaletteOption ? "Optimal" : "Optimal (" + std::to_string(value) + ")";
}

std::string RenderOptionName(int32_t value) {
  return value == kDefaultRenderOption ? "Nearest" : "Nearest (" + std::to_string(value) + ")";
}

const char* TransparencyModeName(int mode) {
  switch (mode) {
    case 1:
      return "Opaque";
    case 2:
      return "Transparent";
    case 4:
      return "Alpha";
    default:
      return "";
  }
}

// State of one page: its control handles, a copy of the capability table and the last good values.
// pages_ owns it, while the window holds only a raw pointer in GWLP_USERDATA. That pointer must be
// cleared before the Page is freed, or a late message would reach freed memory.
struct FormatPageHost::Page {
  FormatPageHost* host = nullptr;
  int32_t id = 0;
  HWND window = nullptr;
  // Per format: 0 means not offered, bits 1, 2 and 4 are the allowed modes, and kDefaultFormatBit
  // marks the default.
  uint32_t capabilities[kFormats] = {};
  HWND format = nullptr;
  HWND transparency = nullptr;
  HWND colorCount = nullptr;
  HWND localPalettes = nullptr;
  HWND hostPercent = nullptr;
  HWND paletteOption = nullptr;
  HWND renderOption = nullptr;
  HWND renderLevel = nullptr;
  HWND labels[kRows] = {};  // null where a row has none
  int32_t currentFormat = 0;
  int32_t currentMode = 1;
  // The last values read well from the edits.
  int32_t colors = 0;
  double percent = 0.0;
  int32_t paletteValue = kDefaultPaletteOption;
  int32_t renderValue = kDefaultRenderOption;
  double level = 1.0;
  // Left edge of the controls beside the label column; Layout works it out again on each call.
  int controlLeft = 80;

  bool Offers(int32_t f) const { return f >= 0 && f < kFormats && capabilities[f] != 0; }
  // The mode is checked against 1, 2 and 4 before it serves as a mask. Otherwise 3 would pass when
  // either of its bits is set, and 0x20 would match the default mark.
  bool Allows(int32_t f, int32_t mode) const {
    return Offers(f) && (mode == 1 || mode == 2 || mode == 4) &&
           (capabilities[f] & static_cast<uint32_t>(mode)) != 0;
  }
  // The first marked format wins, then the first offered one. With an all-zero table the result is
  // 0, although Offers(0) is false.
  int32_t DefaultFormat() const {
    for (int f = 0; f < kFormats; ++f) {
      if (capabilities[f] & kDefaultFormatBit) return f;
    }
    for (int f = 0; f < kFormats; ++f) {
      if (capabilities[f] != 0) return f;
    }
    return 0;
  }
  int32_t FirstMode(int32_t f) const {
    for (int mode : kModes) {
      if (Allows(f, mode)) return mode;
    }
    return 1;
  }

  // Selects by item data, not by position or text. If no item holds the value, the selection stays
  // as it was. CB_SETCURSEL sends no CBN_SELCHANGE, so calls from code do not come back through
  // Procedure as user changes.
  void SelectData(HWND combo, int32_t value) {
    auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return;
      }
    }
  }
  int32_t SelectedData(HWND combo, int32_t fallback) const {
    auto index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected.
    if (index < 0) return fallback;
    return static_cast<int32_t>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  }

  // Rebuilds the mode list for currentFormat, which must be set first. currentMode survives if the
  // new format allows it. For example, with mode 4 chosen, a change to a format with capability
  // 0x23 lists Opaque and Transparent and moves the mode to 1.
  void FillModes() {
    SendMessageA(transparency, CB_RESETCONTENT, 0, 0);
    for (int mode : kModes) {
      if (!Allows(currentFormat, mode)) continue;
      auto index = SendMessageA(transparency, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(TransparencyModeName(mode)));
      SendMessageA(transparency, CB_SETITEMDATA, static_cast<WPARAM>(index), mode);
    }
    if (!Allows(currentFormat, currentMode)) currentMode = FirstMode(currentFormat);
    SelectData(transparency, currentMode);
  }

  // A list of the known values and the current one, named, with the current selected.
  template <size_t N>
  void FillOptions(HWND combo, const int32_t (&known)[N], int32_t current,
                   std::string (*name)(int32_t)) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    std::vector<int32_t> values(known, known + N);
    // A value outside the known ones gets an item of its own, so that it can be shown, selected
    // and handed back unchanged. With current 7 the palette list holds "Optimal" and "Optimal
    // (7)".
    if (std::find(values.begin(), values.end(), current) == values.end()) {
      values.push_back(current);
    }
    for (int32_t value : values) {
      const std::string text = name(value);
      auto index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    }
    SelectData(combo, current);
  }

  // Copies the fields to the controls. Setting an edit's text sends no EN_KILLFOCUS, so Procedure
  // does not react to it. The option lists are rebuilt here, so a changed option can alter the
  // widths that Layout needs.
  void ShowNumbers() {
    SetWindowTextA(colorCount, std::to_string(colors).c_str());
    SetWindowTextA(hostPercent, RealText(percent).c_str());
    FillOptions(paletteOption, kPaletteOptions, paletteValue, PaletteOptionName);
    FillOptions(renderOption, kRenderOptions, renderValue, RenderOptionName);
    SetWindowTextA(renderLevel, RealText(level).c_str());
  }

  // Reads the edits; text that is not a number keeps the last good value.
  void ReadNumbers() {
    // Reads the leading number and ignores what follows it: "12abc" gives 12. Clamping happens in
    // 64 bits before the cast, so 70000 becomes 65536 and -5 becomes 0.
    auto readInteger = [](HWND edit, int32_t& value, int64_t minimum, int64_t maximum) {
      std::string text = WindowText(edit);
      char* end = nullptr;
      long long v = std::strtoll(text.c_str(), &end, 10);
      if (end == text.c_str()) return;
      value = static_cast<int32_t>(v < minimum ? minimum : v > maximum ? maximum : v);
    };
    auto readReal = [](HWND edit, double& value, double minimum, double maximum) {
      std::string text = WindowText(edit);
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      // strtod also accepts "nan" and "inf" and returns infinity on overflow; these keep the old
      // value, as text without a number does.
      if (end == text.c_str() || !std::isfinite(v)) return;
      value = v < minimum ? minimum : v > maximum ? maximum : v;
    };
    readInteger(colorCount, colors, 0, 65536);
    readReal(hostPercent, percent, 0.0, 100.0);
    // With nothing selected, the field keeps its value.
    paletteValue = SelectedData(paletteOption, paletteValue);
    renderValue = SelectedData(renderOption, renderValue);
    readReal(renderLevel, level, 0.0, 1.0);
  }

  // Combo rows need a different height, because theirs includes the list that drops down.
  static bool IsCombo(int row) {
    const int id = kFormatCombo + row;
    return id == kFormatCombo || id == kTransparencyCombo || id == kPaletteOptionCombo ||
           id == kRenderOptionCombo;
  }

  // The width each row's control needs for its texts: the widest entry of every list
  // the page can show there (all offered formats, all modes) and a check box's caption.
  std::vector<int> NeededWidths() const {
    // Rows with an edit box keep this minimum, since they are not measured below.
    std::vector<int> needed(kRows, kNarrowest);
    HDC dc = GetDC(window);
    // A fresh DC has the system font; measuring needs the font the controls were given in
    // CreatePage.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    auto widthOf = [dc](const std::string& text) {
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      return static_cast<int>(extent.cx);
    };
    const int arrow = GetSystemMetrics(SM_CXVSCROLL) + kComboChrome;
    for (int f = 0; f < kFormats; ++f) {
      if (Offers(f)) needed[0] = std::max(needed[0], widthOf(BufferFormatName(f)) + arrow);
    }
    // All modes are measured, not just those now listed, so the layout stays right when the user
    // picks another format; that path refills the list without calling Layout.
    for (int mode : kModes) {
      needed[1] = std::max(needed[1], widthOf(TransparencyModeName(mode)) + arrow);
    }
    needed[3] = widthOf(WindowText(localPalettes)) + kCheckChrome;
    for (int row : {kPaletteOptionCombo - kFormatCombo, kRenderOptionCombo - kFormatCombo}) {
      HWND combo = row == kPaletteOptionCombo - kFormatCombo ? paletteOption : renderOption;
      auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char text[64] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; a text of 64 or more
        // characters is left out and measured as empty.
        if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 64) {
          SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        }
        needed[row] = std::max(needed[row], widthOf(text) + arrow);
      }
    }
    // The old font must be back in the DC before it is released.
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    return needed;
  }

  // Width of a row's label text in the page font. A row without a label gives 0, so the check box
  // does not widen the label column.
  int LabelWidth(int row) const {
    HWND label = labels[row];
    if (!label) return 0;
    HDC dc = GetDC(window);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const std::string text = WindowText(label);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    return static_cast<int>(extent.cx);
  }

  // Places the rows for a page of the given client width. It first settles which controls fit
  // beside the label column, then moves the windows from top to bottom. The option lists must be
  // filled before, because NeededWidths measures their items.
  void Layout(int width) {
    const std::vector<int> needed = NeededWidths();
    std::vector<int> labelWidths(kRows);
    for (int row = 0; row < kRows; ++row) labelWidths[row] = LabelWidth(row);
    const int full = std::max(width - kLabelLeft - 4, kNarrowest);
    // Rows whose control does not fit beside the label column go below their label;
    // the column then narrows to the labels left beside theirs, which may let others fit.
    std::vector<bool> above(kRows, false);
    // Rows only ever move to "above" and never back, so the loop ends. The last pass moves
    // nothing, which leaves controlLeft matching the final set of rows. Example: at width 150 with
    // a widest label of 70, controlLeft is 4 + 70 + 6 = 80 and 150 - 80 - 4 = 66 pixels remain; a
    // list that needs 90 goes below its label and gets 142.
    for (bool moved = true; moved;) {
      moved = false;
      int column = 0;
      for (int row = 0; row < kRows; ++row) {
        if (!above[row]) column = std::max(column, labelWidths[row]);
      }
      controlLeft = kLabelLeft + column + kLabelGap;
      for (int row = 0; row < kRows; ++row) {
        if (!above[row] && needed[row] > width - controlLeft - 4) {
          above[row] = true;
          moved = true;
        }
      }
    }
    const int beside = std::max(width - controlLeft - 4, kNarrowest);
    int y = 4;
    for (int row = 0; row < kRows; ++row) {
      HWND control = GetDlgItem(window, kFormatCombo + row);
      HWND label = labels[row];
      // For a combo box the height covers the dropped list, not just the closed face, so 160 does
      // not push the next row down; y advances by kRowHeight all the same.
      const int height = IsCombo(row) ? 160 : 20;
      if (above[row] && label) {
        MoveWindow(label, kLabelLeft, y + 1, full, kLabelHeight, TRUE);
        // A row with its label above takes 16 + 24 = 40 pixels in all.
        y += kLabelHeight;
      } else if (label) {
        // The 3 pixels bring the label's text down toward the middle of the control beside it.
        MoveWindow(label, kLabelLeft, y + 3, labelWidths[row] + 2, kLabelHeight, TRUE);
      }
      // A control without a label (the check box) starts at the page's left edge when
      // it does not fit beside the column.
      const bool wide = above[row];
      MoveWindow(control, wide ? kLabelLeft : controlLeft, y, wide ? full : beside, height, TRUE);
      y += kRowHeight;
    }
  }
};

namespace {

// A window class can be registered once per process, while several FormatPageHost objects may
// exist; call_once lets the first one do it. The procedure comes as a parameter because it is a
// private member of the class.
void RegisterPageClass(WNDPROC procedure) {
  static std::once_flag once;
  std::call_once(once, [procedure] {
    WNDCLASSA page{};
    page.style = CS_GLOBALCLASS;
    page.lpfnWndProc = procedure;
    page.hInstance = HostInstance();
    // A window class takes a system colour as its index plus 1 in place of a brush.
    page.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    page.lpszClassName = kPageClass;
    RegisterClassA(&page);
  });
}

}  // namespace

FormatPageHost::FormatPageHost() {
  RegisterPageClass(Procedure);
}

// Clears each window's Page pointer before destroying it, so messages sent during destruction go
// to DefWindowProcA and do not touch the Page. IsWindow skips windows that already went away with
// their parent.
FormatPageHost::~FormatPageHost() {
  for (auto& [id, page] : pages_) {
    if (page->window && IsWindow(page->window)) {
      SetWindowLongPtrA(page->window, GWLP_USERDATA, 0);
      DestroyWindow(page->window);
    }
  }
}

FormatPageHost::Page* FormatPageHost::Find(int32_t pageId) const {
  auto it = pages_.find(pageId);
  return it == pages_.end() ? nullptr : it->second.get();
}

// Builds the window, its controls and their first values, and enters the page in pages_ only when
// all of it has worked. On failure *pageId is 0 and the Page is freed on return.
HRESULT STDMETHODCALLTYPE FormatPageHost::CreatePage(uint32_t a, int32_t, IFormatPageHost*,
                                                     const uint32_t* capabilities, uint32_t,
                                                     int32_t* pageId) {
  if (!pageId) return E_POINTER;
  *pageId = 0;
  if (!capabilities) return E_POINTER;
  HWND parent = HandleFromULong<HWND>(a);
  if (!IsWindow(parent)) return E_INVALIDARG;
  auto page = std::make_unique<Page>();
  page->host = this;
  // Reads kFormats values whatever the caller's table holds, so it must have 12. The copy means
  // the page does not need the caller's array afterwards.
  std::memcpy(page->capabilities, capabilities, sizeof(page->capabilities));
  RECT client{};
  GetClientRect(parent, &client);
  // The Page pointer travels as the create parameter, which Procedure stores at WM_NCCREATE.
  // WS_EX_CONTROLPARENT lets the Tab key of a surrounding dialog reach the controls inside.
  page->window =
      CreateWindowExA(WS_EX_CONTROLPARENT, kPageClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0,
                      client.right, client.bottom, parent, nullptr, HostInstance(), page.get());
  if (!page->window) return E_FAIL;
  HWND window = page->window;
  auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const char* cls, const char* text, DWORD style, DWORD exStyle, int id, int x,
                  int y, int w, int h) {
    HWND control = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                   window, IdAsMenu(id), HostInstance(), nullptr);
    if (control) SendMessageA(control, WM_SETFONT, font, FALSE);
    return control;
  };
  // Indexed by row. Row 3 is empty because the check box carries its own caption.
  const char* labels[] = {"Format:",       "Transparency:", "Colors:", "",
                          "Host percent:", "Palette:",      "Render:", "Render level:"};
  // The widest label gives only the starting positions; Layout places everything again at the end.
  int labelWidth = 0;
  HDC dc = GetDC(window);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
  for (const char* label : labels) {
    SIZE extent{};
    if (GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &extent)) {
      labelWidth = std::max<int>(labelWidth, extent.cx);
    }
  }
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  page->controlLeft = kLabelLeft + labelWidth + kLabelGap;
  struct Field {
    HWND* window;
    const char* className;
    const char* text;
    DWORD style;
    DWORD exStyle;
    int id;
  };
  // The order here is the order of creation and so the Tab order, while the id decides the row.
  const Field fields[] = {
      {&page->format, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0, kFormatCombo},
      {&page->transparency, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, kTransparencyCombo},
      {&page->colorCount, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
       kColorCountEdit},
      {&page->localPalettes, "BUTTON", "Local palettes", BS_AUTOCHECKBOX | WS_TABSTOP, 0,
       kLocalPalettesCheck},
      {&page->hostPercent, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
       kHostPercentEdit},
      {&page->paletteOption, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, kPaletteOptionCombo},
      {&page->renderOption, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, kRenderOptionCombo},
      {&page->renderLevel, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
       kRenderLevelEdit},
  };
  for (const Field& field : fields) {
    const int row = field.id - kFormatCombo;
    if (labels[row][0]) {
      page->labels[row] = make("STATIC", labels[row], SS_LEFT, 0, kStaticId, kLabelLeft,
                               7 + row * kRowHeight, labelWidth + 2, kLabelHeight);
    }
    *field.window = make(field.className, field.text, field.style, field.exStyle, field.id,
                         page->controlLeft, 4 + (field.id - kFormatCombo) * kRowHeight, 80,
                         Page::IsCombo(field.id - kFormatCombo) ? 160 : 20);
  }
  // One missing control fails the whole page, since the later code sends messages to these handles
  // unchecked. A missing label is tolerated: Layout and LabelWidth test for null.
  if (!page->format || !page->transparency || !page->colorCount || !page->localPalettes ||
      !page->hostPercent || !page->paletteOption || !page->renderOption || !page->renderLevel) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    return E_FAIL;
  }
  for (int f = 0; f < kFormats; ++f) {
    if (!page->Offers(f)) continue;
    auto index =
        SendMessageA(page->format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(BufferFormatName(f)));
    // The format number goes into the item data because list positions differ from it: with only
    // formats 2 and 8 offered, format 8 is item 1.
    SendMessageA(page->format, CB_SETITEMDATA, static_cast<WPARAM>(index), f);
  }
  // The order matters: the mode depends on the format, FillModes on both, and Layout on the option
  // lists that ShowNumbers fills.
  page->currentFormat = page->DefaultFormat();
  page->currentMode = page->FirstMode(page->currentFormat);
  page->SelectData(page->format, page->currentFormat);
  page->FillModes();
  page->ShowNumbers();
  page->Layout(client.right);
  // Ids start at 1, so the 0 handed out on failure names no page.
  page->id = nextId_++;
  *pageId = page->id;
  pages_[page->id] = std::move(page);
  return S_OK;
}

// The window goes before the Page, with its pointer cleared first, as in the destructor. An
// unknown id, or one already destroyed, gives E_INVALIDARG.
HRESULT STDMETHODCALLTYPE FormatPageHost::DestroyPage(int32_t pageId) {
  auto it = pages_.find(pageId);
  if (it == pages_.end()) return E_INVALIDARG;
  if (it->second->window && IsWindow(it->second->window)) {
    SetWindowLongPtrA(it->second->window, GWLP_USERDATA, 0);
    DestroyWindow(it->second->window);
  }
  pages_.erase(it);
  return S_OK;
}

// For an unknown id, *out is set to null as well as the error being returned.
HRESULT STDMETHODCALLTYPE FormatPageHost::GetPageWindow(int32_t pageId, HWND* out) {
  if (!out) return E_POINTER;
  Page* page = Find(pageId);
  *out = page ? page->window : nullptr;
  return page ? S_OK : E_INVALIDARG;
}

// Writes eight records, so values must have room for them; an unknown id leaves them untouched.
HRESULT STDMETHODCALLTYPE FormatPageHost::GetPageValues(int32_t pageId, SettingValue* values) {
  if (!values) return E_POINTER;
  Page* page = Find(pageId);
  if (!page) return E_INVALIDARG;
  // An edit that still has the focus has not reported its text yet, so the edits are read here
  // rather than relying on EN_KILLFOCUS.
  page->ReadNumbers();
  PutInteger(values[0], page->currentFormat, 0, kFormats - 1, Enabled(page->format));
  PutInteger(values[1], page->currentMode, 1, 4, Enabled(page->transparency));
  PutInteger(values[2], page->colors, 0, 65536, Enabled(page->colorCount));
  // The check box has no field in Page; the control itself holds the state.
  bool local = SendMessageA(page->localPalettes, BM_GETCHECK, 0, 0) == BST_CHECKED;
  PutInteger(values[3], local ? 1 : 0, 0, 1, Enabled(page->localPalettes));
  PutReal(values[4], page->percent, 0.0, 100.0, Enabled(page->hostPercent));
  PutInteger(values[5], page->paletteValue, INT32_MIN, INT32_MAX, Enabled(page->paletteOption));
  PutInteger(values[6], page->renderValue, INT32_MIN, INT32_MAX, Enabled(page->renderOption));
  PutReal(values[7], page->level, 0.0, 1.0, Enabled(page->renderLevel));
  return S_OK;
}

// Takes eight records and brings them into range instead of refusing them. A record of another
// type keeps the page's present value, except for the check box, which is then cleared. onChanged
// is not called, as these changes do not come from the user.
HRESULT STDMETHODCALLTYPE FormatPageHost::SetPageValues(int32_t pageId,
                                                        const SettingValue* values) {
  if (!values) return E_POINTER;
  Page* page = Find(pageId);
  if (!page) return E_INVALIDARG;
  int32_t format = RecordInteger(values[0], page->currentFormat);
  page->currentFormat = page->Offers(format) ? format : page->DefaultFormat();
  page->SelectData(page->format, page->currentFormat);
  // Taken over unchecked; FillModes then replaces it if the format set above does not allow it.
  // The format must therefore come first.
  page->currentMode = RecordInteger(values[1], page->currentMode);
  page->FillModes();
  int32_t colors = RecordInteger(values[2], page->colors);
  page->colors = colors < 0 ? 0 : colors > 65536 ? 65536 : colors;
  SendMessageA(page->localPalettes, BM_SETCHECK,
               RecordInteger(values[3], 0) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  double percent = RecordReal(values[4], page->percent);
  page->percent = percent < 0.0 ? 0.0 : percent > 100.0 ? 100.0 : percent;
  // The options are not clamped: any number is kept, and FillOptions adds it to the list.
  page->paletteValue = RecordInteger(values[5], page->paletteValue);
  page->renderValue = RecordInteger(values[6], page->renderValue);
  double level = RecordReal(values[7], page->level);
  page->level = level < 0.0 ? 0.0 : level > 1.0 ? 1.0 : level;
  page->ShowNumbers();
  RECT client{};
  GetClientRect(page->window, &client);
  page->Layout(client.right);  // a value of its own may need a wider list
  return S_OK;
}

// Reads the list itself, so the result is what the user can choose from; an unknown id gives an
// empty vector.
std::vector<int32_t> FormatPageHost::OfferedFormats(int32_t pageId) const {
  Page* page = Find(pageId);
  return page ? ComboItemData(page->format) : std::vector<int32_t>{};
}

std::vector<int32_t> FormatPageHost::OfferedModes(int32_t pageId) const {
  Page* page = Find(pageId);
  return page ? ComboItemData(page->transparency) : std::vector<int32_t>{};
}

// Window procedure of all pages: finds the Page through the window's user data, keeps its fields
// in step with the controls and reports user changes.
LRESULT FormatPageHost::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* page = reinterpret_cast<Page*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Reached by messages before WM_NCCREATE, and by those after the pointer was cleared for
  // destruction.
  if (!page) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      // Only the width matters; the rows have fixed heights.
      page->Layout(LOWORD(lParam));
      return 0;
    case WM_COMMAND: {
      auto* control = reinterpret_cast<HWND>(lParam);
      UINT code = HIWORD(wParam);
      bool changed = false;
      if (control == page->format && code == CBN_SELCHANGE) {
        page->currentFormat = page->SelectedData(page->format, page->currentFormat);
        // The modes are refilled before onChanged runs, so a listener that calls GetPageValues
        // sees a mode the new format allows.
        page->FillModes();
        changed = true;
      } else if (control == page->transparency && code == CBN_SELCHANGE) {
        page->currentMode = page->SelectedData(page->transparency, page->currentMode);
        changed = true;
      } else if (control == page->localPalettes && code == BN_CLICKED) {
        changed = true;
      } else if ((control == page->paletteOption || control == page->renderOption) &&
                 code == CBN_SELCHANGE) {
        // Takes the new selection into paletteValue or renderValue, along with any text waiting in
        // the edits.
        page->ReadNumbers();
        changed = true;
      } else if (code == EN_KILLFOCUS &&
                 (control == page->colorCount || control == page->hostPercent ||
                  control == page->renderLevel)) {
        // Edits are taken when they lose the focus, not at each key. ShowNumbers then puts the
        // accepted value back: 250 in the percent box turns into 100, and text without a number
        // into the last good value. Old and new values are not compared, so leaving an edit
        // reports a change in any case.
        page->ReadNumbers();
        page->ShowNumbers();
        changed = true;
      }
      if (changed && page->host->onChanged) page->host->onChanged();
      return 0;
    }
    case WM_NCDESTROY:
      // Also reached when the parent destroys the page. The Page itself stays in pages_ with its
      // old handle until DestroyPage or the destructor, which is why both ask IsWindow.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace kelv::host
