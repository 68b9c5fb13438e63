// The host's option page site: colour swatches, fill choices and the services part.
#include "host/page_site.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "win32/gdi_text.h"
#include "win32/kernel.h"

namespace kelv::host {
namespace {

// Provides an option page with colour swatches and fill choices: each control takes the place of a
// placeholder window and is known to the plug-in by an integer handle. PageSite owns a
// heap-allocated Control per handle in controls_, and the window procedures reach its data through
// GWLP_USERDATA, so no window may still use that pointer once the Control is deleted. A choice in
// the list, or PickColor, changes the Control and then sends the page a WM_COMMAND; the setters
// change the Control and its windows without sending one.
constexpr const char* kSwatchClass = "Kelvane.ColorSwatch";
constexpr const char* kFillClass = "Kelvane.FillChoice";
constexpr int kFillComboId = 1;
constexpr int kFillSwatchId = 2;
constexpr int kFillModes = 6;
constexpr int kFillColorMode = 2;    // the mode that uses the control's own colour
constexpr int kFillSwatchSide = 21;  // the height of a drop-down list's field

// Indexed by mode; the same numbers are the bits of a choice mask, where bit 2 stands for Color.
constexpr const char* kFillModeNames[kFillModes] = {
    "Transparent", "Keep original", "Color", "Replace color", "Wrap around", "Tile",
};

HINSTANCE HostInstance() {
  return GetModuleHandleA(nullptr);
}

HMENU IdAsMenu(int id) {
  return reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
}

// Records of another type give the fallback; integers are clamped, so -5 gives 0 and 70000 gives
// 65535.
uint16_t Channel(const SettingValue& record, uint16_t fallback) {
  if (record.type != kSettingInteger) return fallback;
  int32_t v = record.integer.value;
  return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

void PutInteger(SettingValue& record, int32_t value, int32_t minimum, int32_t maximum,
                uint16_t continuous, bool enabled) {
  // Cleared whole first, so that the fields not set here hold zero and not what the caller's
  // memory contained.
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.continuous = continuous;
  record.enabled = enabled ? 1 : 0;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
}

void PaintSwatch(HWND window, const Pixel64& shown) {
  // A disabled swatch shows its colour faded halfway toward the button face.
  Pixel64 color = shown;
  if (!IsWindowEnabled(window)) {
    DWORD face = GetSysColor(COLOR_BTNFACE);
    auto fade = [](uint16_t channel, unsigned faceChannel) {
      // The face's 8 bits widen to 16 by * 257, since 255 * 257 = 65535. A channel of 0 over a
      // face of 192 becomes (0 + 49344) / 2 = 24672.
      return static_cast<uint16_t>((channel + faceChannel * 257) / 2);
    };
    color = Pixel64{fade(shown.blue, GetBValue(face)), fade(shown.green, GetGValue(face)),
                    fade(shown.red, GetRValue(face)), 65535};
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  // Transparency shows over a light and dark checkerboard, as hosts draw alpha.
  const int cell = 4;
  for (int y = client.top; y < client.bottom; y += cell) {
    for (int x = client.left; x < client.right; x += cell) {
      bool dark = ((x / cell) + (y / cell)) % 2 != 0;
      unsigned back = dark ? 0xB4 : 0xF0;
      auto mix = [&](uint16_t channel) {
        unsigned c = channel >> 8;
        unsigned a = color.alpha >> 8;
        // A weighted mean in 8 bits: with a = 128, a full channel over a dark square gives (255 *
        // 128 + 180 * 127) / 255 = 217.
        return static_cast<BYTE>((c * a + back * (255 - a)) / 255);
      };
      HBRUSH brush = CreateSolidBrush(RGB(mix(color.red), mix(color.green), mix(color.blue)));
      // The last row and column are cut at the client edge: in a width of 21, the sixth cell spans
      // 20 to 21.
      RECT box{x, y, x + cell < client.right ? x + cell : client.right,
               y + cell < client.bottom ? y + cell : client.bottom};
      FillRect(dc, &box, brush);
      DeleteObject(brush);
    }
  }
  HBRUSH frame = CreateSolidBrush(IsWindowEnabled(window) ? RGB(0, 0, 0) : RGB(128, 128, 128));
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  EndPaint(window, &paint);
}

}  // namespace

const char* FillModeName(int mode) {
  return mode >= 0 && mode < kFillModes ? kFillModeNames[mode] : "";
}

// The state of one control of either kind. Its address must not change while its windows live,
// since they hold pointers to it or to its color member; hence the map holds pointers and not the
// structures.
struct PageSite::Control {
  PageSite* site = nullptr;
  bool fill = false;
  int32_t handle = 0;
  int32_t id = 0;
  HWND page = nullptr;
  HWND window = nullptr;  // the swatch, or the fill control's own window
  HWND combo = nullptr;   // fill controls
  HWND swatch = nullptr;  // the swatch of either
  Pixel64 color{0, 0, 0, 65535};
  // Bit n set means that mode n is offered.
  uint32_t mask = 0;
  int mode = 0;
};

namespace {

// The swatch keeps no colour of its own: its user data points at the color member of a Control, so
// after a change there an InvalidateRect is enough to show it.
LRESULT CALLBACK SwatchProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE and after WM_NCDESTROY, which is why painting
  // tests it.
  auto* color = reinterpret_cast<const Pixel64*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT:
      if (color) {
        PaintSwatch(window, *color);
        return 0;
      }
      break;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterHostClasses(WNDPROC fillProcedure) {
  static std::once_flag once;
  std::call_once(once, [fillProcedure] {
    WNDCLASSA swatch{};
    swatch.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    swatch.lpfnWndProc = SwatchProcedure;
    swatch.hInstance = HostInstance();
    swatch.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    swatch.lpszClassName = kSwatchClass;
    RegisterClassA(&swatch);
    WNDCLASSA fill = swatch;
    fill.lpfnWndProc = fillProcedure;
    fill.lpszClassName = kFillClass;
    RegisterClassA(&fill);
  });
}

// Takes the placeholder's place: its rectangle, its z-order position and its id.
bool PlaceholderRect(HWND page, int32_t id, HWND* placeholder, RECT* rect) {
  *placeholder = GetDlgItem(page, id);
  if (!*placeholder) return false;
  GetWindowRect(*placeholder, rect);
  // GetWindowRect answers in screen coordinates; the null source window stands for the screen, and
  // 2 maps both corners of the rectangle.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

}  // namespace

// --- the site -----------------------------------------------------------------------

PageSite::PageSite() : WithServices<IOptionPageSite>(&services_) {
  RegisterHostClasses(FillProcedure);
}

PageSite::~PageSite() {
  for (auto& [handle, control] : controls_) {
    // The page may have destroyed the windows already, hence the IsWindow test; the Control is
    // deleted in either case.
    if (control->window && IsWindow(control->window)) {
      // With the pointers cleared, the messages that DestroyWindow sends no longer lead to the
      // Control.
      SetWindowLongPtrA(control->window, GWLP_USERDATA, 0);
      if (control->swatch && control->swatch != control->window) {
        SetWindowLongPtrA(control->swatch, GWLP_USERDATA, 0);
      }
      DestroyWindow(control->window);
    }
    delete control;
  }
}

HRESULT STDMETHODCALLTYPE PageSite::SettingsChanged() {
  ++settingsChanged_;
  if (onSettingsChanged) onSettingsChanged();
  return S_OK;
}

PageSite::Control* PageSite::Find(int32_t handle) const {
  auto it = controls_.find(handle);
  return it == controls_.end() ? nullptr : it->second;
}

HRESULT PageSite::Remove(int32_t handle, bool fill) {
  Control* control = Find(handle);
  // The kind must match as well, so DestroyColorControl cannot remove a fill control, nor
  // DestroyFillControl a plain swatch.
  if (!control || control->fill != fill) return E_INVALIDARG;
  // Taken out of the map first, so that a call arriving while the window is being destroyed no
  // longer finds the control.
  controls_.erase(handle);
  if (control->window && IsWindow(control->window)) {
    SetWindowLongPtrA(control->window, GWLP_USERDATA, 0);
    DestroyWindow(control->window);
  }
  delete control;
  return S_OK;
}

// Tells the page as a standard control would: the id in the low word of wParam, the code in the
// high word, the window in lParam.
void PageSite::Changed(Control& control, UINT code) {
  if (control.page && IsWindow(control.page)) {
    SendMessageA(control.page, WM_COMMAND, MAKEWPARAM(control.id, code),
                 reinterpret_cast<LPARAM>(control.window));
  }
}

HRESULT STDMETHODCALLTYPE PageSite::CreateColorControl(HWND page, int32_t placeholderId,
                                                       int32_t* handle) {
  if (!handle) return E_POINTER;
  *handle = 0;
  HWND placeholder = nullptr;
  RECT rect{};
  if (!PlaceholderRect(page, placeholderId, &placeholder, &rect)) return E_INVALIDARG;
  auto* control = new Control;
  control->site = this;
  control->id = placeholderId;
  control->page = page;
  control->window = CreateWindowExA(0, kSwatchClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, page,
                                    IdAsMenu(placeholderId), HostInstance(), &control->color);
  if (!control->window) {
    delete control;
    return E_FAIL;
  }
  control->swatch = control->window;
  // Put directly behind the placeholder while that still exists, so that the swatch inherits its
  // place in the z-order and thus the tab order.
  SetWindowPos(control->window, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(placeholder);
  control->handle = nextHandle_++;
  controls_[control->handle] = control;
  *handle = control->handle;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageSite::DestroyColorControl(int32_t handle) {
  return Remove(handle, false);
}

HRESULT STDMETHODCALLTYPE PageSite::GetControlColor(int32_t handle, Pixel64* out) {
  if (!out) return E_POINTER;
  Control* control = Find(handle);
  if (!control) return E_INVALIDARG;
  *out = control->color;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageSite::SetControlColor(int32_t handle, const Pixel64* color) {
  if (!color) return E_POINTER;
  Control* control = Find(handle);
  if (!control) return E_INVALIDARG;
  control->color = *color;
  if (control->swatch) InvalidateRect(control->swatch, nullptr, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageSite::GetControlWindow(int32_t handle, HWND* out) {
  if (!out) return E_POINTER;
  Control* control = Find(handle);
  *out = control ? control->window : nullptr;
  return control ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE PageSite::CreateFillControl(HWND page, int32_t placeholderId,
                                                      uint32_t choiceMask, int32_t* handle) {
  if (!handle) return E_POINTER;
  *handle = 0;
  HWND placeholder = nullptr;
  RECT rect{};
  if (!PlaceholderRect(page, placeholderId, &placeholder, &rect)) return E_INVALIDARG;
  auto* control = new Control;
  control->site = this;
  control->fill = true;
  control->id = placeholderId;
  control->page = page;
  // (1 << 6) - 1 = 63 keeps the bits of the six modes; a mask of 0xFF becomes 0x3F.
  control->mask = choiceMask & ((1u << kFillModes) - 1);
  // The lowest offered mode is the first choice: mask 0x0C starts at mode 2. An empty mask leaves
  // mode 0, with nothing in the list.
  for (int mode = 0; mode < kFillModes; ++mode) {
    if (control->mask & (1u << mode)) {
      control->mode = mode;
      break;
    }
  }
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  control->window = CreateWindowExA(WS_EX_CONTROLPARENT, kFillClass, "", WS_CHILD | WS_VISIBLE,
                                    rect.left, rect.top, width, height, page,
                                    IdAsMenu(placeholderId), HostInstance(), control);
  if (!control->window) {
    delete control;
    return E_FAIL;
  }
  // The list takes the room the swatch leaves; the swatch is a square as high as the
  // list's edit field, at the top right.
  int swatchSide = std::min({kFillSwatchSide, height, width / 3});
  // For a width of 120 and a height of 24 the swatch side is min(21, 24, 40) = 21 and the list
  // gets 120 - 21 - 4 = 95. The 120 added to the height is room for the dropped list, which a
  // combo box's height includes.
  control->combo =
      CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0,
                      0, width - swatchSide - 4, height + 120, control->window,
                      IdAsMenu(kFillComboId), HostInstance(), nullptr);
  control->swatch = CreateWindowExA(0, kSwatchClass, "", WS_CHILD | WS_VISIBLE, width - swatchSide,
                                    0, swatchSide, swatchSide, control->window,
                                    IdAsMenu(kFillSwatchId), HostInstance(), &control->color);
  // The page's font has to be passed on, as a new control starts with the system font.
  auto font = static_cast<WPARAM>(SendMessageA(page, WM_GETFONT, 0, 0));
  if (control->combo && font) SendMessageA(control->combo, WM_SETFONT, font, FALSE);
  for (int mode = 0; mode < kFillModes; ++mode) {
    if (!(control->mask & (1u << mode)) || !control->combo) continue;
    auto index = SendMessageA(control->combo, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(kFillModeNames[mode]));
    // List positions differ from modes once a mode is left out, so each item carries its mode:
    // with mask 0x0C, item 0 holds mode 2.
    SendMessageA(control->combo, CB_SETITEMDATA, static_cast<WPARAM>(index), mode);
    if (mode == control->mode)
      SendMessageA(control->combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  if (control->swatch) EnableWindow(control->swatch, control->mode == kFillColorMode);
  SetWindowPos(control->window, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(placeholder);
  control->handle = nextHandle_++;
  controls_[control->handle] = control;
  *handle = control->handle;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageSite::DestroyFillControl(int32_t handle) {
  return Remove(handle, true);
}

HRESULT STDMETHODCALLTYPE PageSite::GetFillSettings(int32_t handle, SettingValue* records) {
  if (!records) return E_POINTER;
  Control* control = Find(handle);
  if (!control || !control->fill) return E_INVALIDARG;
  // One entry per handle remembers where the page last asked for the records; a repeated call only
  // replaces the pointer.
  auto store = std::find_if(fillStores_.begin(), fillStores_.end(),
                            [handle](const FillStore& f) { return f.handle == handle; });
  if (store == fillStores_.end()) {
    fillStores_.push_back(FillStore{handle, records, control->mask});
  } else {
    store->records = records;
  }
  bool enabled = !control->window || IsWindowEnabled(control->window);
  // Record 0 holds the mode and records 1 to 4 red, green, blue and alpha, so the caller must
  // provide room for five.
  PutInteger(records[0], control->mode, 0, kFillModes - 1, 0, enabled);
  const uint16_t channels[4] = {control->color.red, control->color.green, control->color.blue,
                                control->color.alpha};
  for (int i = 0; i < 4; ++i) PutInteger(records[1 + i], channels[i], 0, 65535, 1, enabled);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageSite::SetFillSettings(int32_t handle, const SettingValue* records) {
  if (!records) return E_POINTER;
  Control* control = Find(handle);
  if (!control || !control->fill) return E_INVALIDARG;
  // A mode the control does not offer leaves the choice as it is.
  if (records[0].type == kSettingInteger) {
    int32_t mode = records[0].integer.value;
    if (mode >= 0 && mode < kFillModes && (control->mask & (1u << mode))) control->mode = mode;
  }
  // Pixel64 starts with blue while the records start with red, hence the crossed indices. A record
  // that is no integer leaves its channel as it was.
  control->color =
      Pixel64{Channel(records[3], control->color.blue), Channel(records[2], control->color.green),
              Channel(records[1], control->color.red), Channel(records[4], control->color.alpha)};
  if (control->combo) {
    auto count = SendMessageA(control->combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (SendMessageA(control->combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
          control->mode) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the page is not notified of a change it made
        // itself.
        SendMessageA(control->combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      }
    }
  }
  if (control->swatch) {
    EnableWindow(control->swatch, control->mode == kFillColorMode);
    InvalidateRect(control->swatch, nullptr, TRUE);
  }
  return S_OK;
}

LRESULT PageSite::FillProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* control = reinterpret_cast<Control*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (control && control->combo && reinterpret_cast<HWND>(lParam) == control->combo &&
          HIWORD(wParam) == CBN_SELCHANGE) {
        auto index = SendMessageA(control->combo, CB_GETCURSEL, 0, 0);
        // A negative index means that nothing is selected; the mode then stays.
        if (index >= 0) {
          control->mode = static_cast<int>(
              SendMessageA(control->combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        }
        if (control->swatch) EnableWindow(control->swatch, control->mode == kFillColorMode);
        // Sent last, since the page may read the new mode back during the call. The page sees the
        // fill control's own id and window, not those of the inner list.
        control->site->Changed(*control, CBN_SELCHANGE);
      }
      return 0;
    case WM_ENABLE:
      if (control && control->combo) EnableWindow(control->combo, static_cast<BOOL>(wParam));
      if (control && control->swatch) {
        // Enabling the whole control must not enable the swatch in a mode other than Color.
        EnableWindow(control->swatch, wParam && control->mode == kFillColorMode);
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Stands in for a user choosing a colour: refused when there is no such control or its swatch is
// disabled, as a fill control's is outside the Color mode. The new colour is in place before the
// page is notified.
bool PageSite::PickColor(HWND page, int32_t placeholderId, const Pixel64& color) {
  Control* control = Find(ControlAt(page, placeholderId));
  if (!control) return false;
  if (control->swatch && !IsWindowEnabled(control->swatch)) return false;
  control->color = color;
  if (control->swatch) InvalidateRect(control->swatch, nullptr, TRUE);
  Changed(*control, kColorControlChanged);
  return true;
}

int32_t PageSite::ControlAt(HWND page, int32_t placeholderId) const {
  for (const auto& [handle, control] : controls_) {
    // Both are compared because two pages may use the same id.
    if (control->page == page && control->id == placeholderId) return handle;
  }
  return 0;
}

int PageSite::FillMode(int32_t handle) const {
  Control* control = Find(handle);
  // -1 covers both an unknown handle and a plain swatch.
  return control && control->fill ? control->mode : -1;
}

}  // namespace kelv::host
