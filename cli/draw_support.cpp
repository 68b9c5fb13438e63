// Shared pieces of kelvane draw and kelvane stroke.
#include "cli/draw_support.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "cli/command.h"
#include "host/page_site.h"
#include "host/setting_text.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/kernel.h"

namespace kelv::cli {
namespace {

// A window for a page built only while settings are made on it; shown, as the input
// helpers act only on visible controls (the window system is headless).
class PageParent {
 public:
  PageParent()
      : window_(CreateWindowExA(WS_EX_CONTROLPARENT, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 320,
                                480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  ~PageParent() {
    if (window_) DestroyWindow(window_);
  }
  PageParent(const PageParent&) = delete;
  PageParent& operator=(const PageParent&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// The page object: destroyed on every way out.
class OpenPage {
 public:
  explicit OpenPage(IPluginOptions* object) : object_(object) {}
  ~OpenPage() {
    if (open_) object_->DestroyOptionPage();
  }
  OpenPage(const OpenPage&) = delete;
  OpenPage& operator=(const OpenPage&) = delete;
  HRESULT Create(HWND parent) {
    const HRESULT hr = object_->CreateOptionPage(&site_, parent);
    open_ = SUCCEEDED(hr);
    if (open_) object_->ResizeOptionPage(parent);
    return hr;
  }

 private:
  IPluginOptions* object_;
  host::PageSite site_;
  bool open_ = false;
};

struct FindState {
  int id;
  HWND found;
};

BOOL CALLBACK FindById(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  if (GetDlgCtrlID(window) != state->id) return TRUE;
  state->found = window;
  return FALSE;
}

// The control with this id on the page: a direct child first (an inner page may reuse
// an id of the outer one for a label), else any descendant.
HWND FindControl(HWND page, int id) {
  if (HWND direct = GetDlgItem(page, id)) return direct;
  FindState state{id, nullptr};
  EnumChildWindows(page, FindById, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

bool HasClass(HWND window, const char* name) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  return strcasecmp(className, name) == 0;
}

// The control itself or its first descendant of the class (the framework's fields and
// sliders hold their edit or trackbar in a window of their own).
HWND Inner(HWND control, const char* className) {
  if (!control || HasClass(control, className)) return control;
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HWND found = Inner(child, className)) return found;
  }
  return nullptr;
}

double RecordNumber(const SettingValue& record) {
  return record.type == kSettingReal ? record.real.value : record.integer.value;
}

// Moves a slider to position as a user does: drags the thumb there, then, where the
// slider is too short for every position to lie under a pixel, presses the arrow keys.
bool MoveSlider(HWND trackbar, int position) {
  if (!KelvDragTrackbar(trackbar, position)) {
    // A trackbar's range is at most its own size in positions apart, so the keys
    // reach any position in one pass; the bound only guards a slider that stops moving.
    for (int i = 0; i < 100000; ++i) {
      const LRESULT now = SendMessageA(trackbar, TBM_GETPOS, 0, 0);
      if (now == position) break;
      if (!KelvPressKey(trackbar, now < position ? VK_RIGHT : VK_LEFT)) return false;
      if (SendMessageA(trackbar, TBM_GETPOS, 0, 0) == now) return false;
    }
  }
  return SendMessageA(trackbar, TBM_GETPOS, 0, 0) == position;
}

// Makes record index of settings on its page control as a user would: types into a
// field, moves a slider, clicks a check box. False when the control cannot take it.
bool SetOnControl(HWND control, const host::SettingInfo& row, const SettingValue& record) {
  const double value = RecordNumber(record);
  switch (row.controlKind) {
    case kControlField: {
      HWND edit = Inner(control, "Edit");
      const std::string text = host::SettingValueText(record);
      return edit && KelvTypeText(edit, text.c_str(), true) && KelvLeaveField(edit);
    }
    case kControlSlider: {
      HWND trackbar = Inner(control, "msctls_trackbar32");
      return trackbar &&
             MoveSlider(trackbar, static_cast<int>(std::lround(value * row.shownScale)));
    }
    case kControlCheck: {
      const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
      return checked == (value != 0) || KelvClick(control);
    }
    default:
      return false;
  }
}

bool MadeOnControl(uint32_t kind) {
  return kind == kControlField || kind == kControlSlider || kind == kControlCheck;
}

}  // namespace

std::string FailureText(const std::string& name, const std::string& what, HRESULT hr) {
  if (hr == E_NOTIMPL) return name + ": " + what + ": not implemented yet";
  return name + ": " + what + " failed (" + Hex(static_cast<uint32_t>(hr)) + ")";
}

host::Status CreateKind(const std::string& query, host::PluginKindName kind, REFIID iid,
                        uint32_t category, host::ComPtr<IPluginOptions>& out, std::string& name) {
  host::PluginDescription plugin;
  host::Status status = host::FindPlugin(query, plugin);
  if (!status.ok) return status;
  name = host::DisplayName(plugin);
  if (plugin.kind != kind) {
    return host::Status::Error("'" + query + "' is not a " + host::KindName(kind) +
                               " (its kind is " + host::KindName(plugin.kind) + ")");
  }
  const HRESULT hr = host::CreatePlugin(plugin.registration.clsid, iid, out.put_void());
  if (FAILED(hr) || !out) return host::Status::Error(FailureText(name, "creating it", hr));
  HostContext context{};
  context.category = category;
  out->SetHostContext(&context);
  return {};
}

host::Status ApplySettingTexts(IPluginOptions* object, const std::string& name,
                               const std::vector<std::string>& texts) {
  if (texts.empty()) return {};
  uint32_t expected = 0;
  if (FAILED(object->GetSettingCount(&expected))) expected = 0;
  PageParent parent;
  if (!parent.get()) return host::Status::Error(name + ": cannot make a window for its page");
  OpenPage page(object);
  HRESULT hr = page.Create(parent.get());
  if (FAILED(hr)) return host::Status::Error(FailureText(name, "creating its page", hr));
  HWND pageWindow = GetWindow(parent.get(), GW_CHILD);
  const host::SettingGuide guide = host::SettingGuide::Of(object);
  auto pageSettings = [&](host::SettingList& out) {
    SettingValue* values = nullptr;
    uint32_t count = 0;
    const HRESULT read = object->GetSettings(&values, &count);
    if (FAILED(read) || !values || count != expected || count == 0) return false;
    out = host::SettingList(values, count);
    return true;
  };
  for (const std::string& text : texts) {
    host::SettingList settings;
    if (!pageSettings(settings)) {
      return host::Status::Error(name + ": its settings cannot be read, so they cannot be set");
    }
    const host::SettingList before = settings;
    std::string error;
    uint32_t index = 0;
    if (!host::ApplySettingAssignment(settings, guide, text, error, &index)) {
      return host::Status::Error(name + ": " + error);
    }
    const host::SettingInfo* row = guide.Row(index);
    HWND control = row && row->controlId != 0 && MadeOnControl(row->controlKind) && pageWindow
                       ? FindControl(pageWindow, row->controlId)
                       : nullptr;
    if (control &&
        host::SettingValueText(before[index]) == host::SettingValueText(settings[index])) {
      continue;  // the page shows it already (a height locked to the same width)
    }
    if (control) {
      // Through the control, so that the page reacts as to a user (a locked height
      // follows the width).
      // A control the page has disabled (the polygon's deviation outside star mode)
      // cannot be used: the record is given directly.
      if (SetOnControl(control, *row, settings[index])) {
        // The page may hold the value to others (a locked height to the width); where it
        // shows the value in other units than the record, the record is given directly.
        host::SettingList now;
        if (!pageSettings(now) ||
            std::fabs(RecordNumber(now[index]) - RecordNumber(settings[index])) <=
                (0.5 + 1e-6) / std::max(row->shownScale, 1.0)) {
          continue;
        }
      }
    }
    hr = object->SetSettings(settings.data(), settings.size(), TRUE);
    if (FAILED(hr)) return host::Status::Error(FailureText(name, "taking the settings", hr));
  }
  KelvPumpMessages();
  host::SettingList made;
  if (!pageSettings(made)) {
    return host::Status::Error(name + ": its settings cannot be read, so they cannot be set");
  }
  return {};
}

}  // namespace kelv::cli
