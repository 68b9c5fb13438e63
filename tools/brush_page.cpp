// The brushes' page.
#include "tools/brush_page.h"

#include <cmath>
#include <new>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "tools/brush.h"

namespace kelv {
namespace {

// Rows 0 to 5 are on the inner page, 6 and 7 on the outer one.
SettingRows InnerRows() {
  // kRotation is 6, which serves here as the count of the rows before it. Moving a setting across
  // that border moves it to the other page.
  return BrushSettingRows().subspan(0, Brush::kRotation);
}
SettingRows OuterRows() {
  return BrushSettingRows().subspan(Brush::kRotation);
}

// Works on its own copy, because the rows must be set before the base constructor runs and the
// caller's request must stay as it was.
PageRequest WithRows(PageRequest request, SettingRows rows) {
  request.rows = rows;
  return request;
}

// The fractions the page keeps on sliders: (record index, slider).
struct FractionSlider {
  // An index into the full record array of eight, not into the rows of one page.
  uint32_t setting;
  int id;
};
constexpr FractionSlider kInnerFractions[] = {{Brush::kOpacity, IDC_BRUSH_OPACITY},
                                              {Brush::kDensity, IDC_BRUSH_DENSITY}};
constexpr FractionSlider kOuterFractions[] = {{Brush::kHardness, IDC_BRUSH_HARDNESS}};

// Position 37 is stored as 0.37. Without the slider the record keeps its value; a slider without a
// window counts as enabled.
void StoreFraction(const OptionPage& page, const FractionSlider& f, SettingValue* values) {
  SliderControl* slider = page.Slider(f.id);
  if (!slider) return;
  HWND window = slider->window();
  SetRealSetting(values[f.setting], slider->GetSliderValue() / 100.0, 0.0, 1.0, 1,
                 !window || IsWindowEnabled(window));
}

// Sets the position from the record and the window's enabled state from the lowest bit of its
// enabled field.
void LoadFraction(const OptionPage& page, const FractionSlider& f, const SettingValue* values) {
  SliderControl* slider = page.Slider(f.id);
  const SettingValue& record = values[f.setting];
  if (!slider || record.type != kSettingReal) return;  // another kind is left alone
  slider->SetSliderValue(FractionToSlider(record.real.value), TRUE, FALSE);
  if (HWND window = slider->window()) EnableWindow(window, (record.enabled & 1) ? TRUE : FALSE);
}

}  // namespace

// Truncates toward zero, so 0.375 gives position 37.
int32_t FractionToSlider(double value) {
  const double position = value * 100.0;
  // Only NaN differs from itself. It must be caught before the cast, whose result would be
  // undefined.
  if (!(position == position)) return 0;
  // Values outside the int32_t range are pinned to its ends, since casting them is undefined as
  // well.
  if (position >= 2147483647.0) return 2147483647;
  if (position <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(position);
}

// --- dialog 111 ------------------------------------------------------------------------

BrushShapePage::BrushShapePage(const PageRequest& request)
    : OptionPage(WithRows(request, InnerRows())) {}

INT_PTR BrushShapePage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closed by the outer page like a framework control: its own controls hear of it first.
  if (message == ParentDestroyMessage()) {
    // The base class does not see this message; the page destroys its own window and reports it as
    // handled.
    DestroyPageWindow();
    return TRUE;
  }
  return OptionPage::HandleMessage(window, message, wParam, lParam);
}

void BrushShapePage::InitControls() {
  // Matches the row's default of 1 until LoadControls puts the record's value in.
  CheckDlgButton(window(), IDC_BRUSH_LOCK, BST_CHECKED);
}

void BrushShapePage::OnControlChanged(int) {
  // The lock goes first, so the height already holds the copied width when the labels are updated
  // and the outer page hears of the change. Which control changed makes no difference.
  ApplyLock();
  UpdateLabels();
  NotifyParent();
}

void BrushShapePage::ApplyLock() {
  NumberEdit* height = Field(IDC_BRUSH_HEIGHT);
  if (!height) return;
  const bool locked = IsDlgButtonChecked(window(), IDC_BRUSH_LOCK) == BST_CHECKED;
  if (locked) {
    if (NumberEdit* width = Field(IDC_BRUSH_WIDTH)) height->SetNumber(width->GetNumber(), FALSE);
  }
  // Unlocking only enables the field again; the height keeps the number last copied from the
  // width.
  if (HWND field = height->window()) EnableWindow(field, locked ? FALSE : TRUE);
}

void BrushShapePage::NotifyParent() {
  HWND parent = window() ? GetParent(window()) : nullptr;
  if (!parent) return;
  NMHDR header{};
  // BrushPage recognises the notification by this window handle together with the code.
  header.hwndFrom = window();
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window()));
  header.code = kNumberChanged;
  // SendMessageA returns only after the parent has handled the message, so a header on the stack
  // lives long enough.
  SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

HRESULT BrushShapePage::LoadSettings(const SettingValue* values) {
  // As after a change, but without applying the lock.
  HRESULT result = OptionPage::LoadSettings(values);
  // Sent even if loading failed. When the outer page is itself loading, its handler drops the
  // notification.
  NotifyParent();
  return result;
}

HRESULT BrushShapePage::StoreControls(SettingValue* values) {
  HRESULT result = OptionPage::StoreControls(values);
  // Stops before the fractions and the lock are written, so a failed base store changes none of
  // those records.
  if (FAILED(result)) return result;
  for (const FractionSlider& f : kInnerFractions) StoreFraction(*this, f, values);
  HWND lock = GetDlgItem(window(), IDC_BRUSH_LOCK);
  // The lock is recorded as 1 or 0, and as enabled when the check box cannot be found.
  SetIntegerSetting(values[Brush::kLockSizes],
                    IsDlgButtonChecked(window(), IDC_BRUSH_LOCK) == BST_CHECKED ? 1 : 0, 0, 1, 0,
                    !lock || IsWindowEnabled(lock));
  return S_OK;
}

HRESULT BrushShapePage::LoadControls(const SettingValue* values) {
  HRESULT result = OptionPage::LoadControls(values);
  // The fractions and the lock are loaded even after the base reported a failure, which is still
  // what gets returned.
  for (const FractionSlider& f : kInnerFractions) LoadFraction(*this, f, values);
  const SettingValue& lock = values[Brush::kLockSizes];
  // A record of another type leaves the check box as it is.
  if (lock.type == kSettingInteger) {
    CheckDlgButton(window(), IDC_BRUSH_LOCK, lock.integer.value != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableFromRecord(GetDlgItem(window(), IDC_BRUSH_LOCK), lock);
  }
  return result;
}

// --- dialog 112 ------------------------------------------------------------------------

BrushPage::BrushPage(const PageRequest& request)
    : OptionPage(WithRows(request, OuterRows())), innerRequest_(request) {
  // The copied request still names the outer dialog, so its id is changed here; the inner page's
  // constructor replaces the rows.
  innerRequest_.dialogId = IDD_BRUSH_SHAPE;
  innerRequest_.site = nullptr;  // the inner page reports to this page, not to the host
}

BrushPage::~BrushPage() {
  // This page holds one reference to the inner page and gives it up by Release, not by delete.
  if (inner_) inner_->Release();
}

// Swaps the placeholder button for the inner page. The order matters: the placeholder gives its
// rectangle and its place in the window order before it is destroyed, and only then does the inner
// page take over its id.
void BrushPage::AttachHostControls() {
  HWND placeholder = GetDlgItem(window(), IDC_BRUSH_SHAPE_PAGE);
  // An inner page that exists already is kept, so a second call does nothing.
  if (!placeholder || inner_) return;
  inner_ = new (std::nothrow) BrushShapePage(innerRequest_);
  if (!inner_) return;
  if (!inner_->Create(window())) return;
  const RECT rect = ChildRect(placeholder);
  HWND page = inner_->window();
  SetWindowPos(page, placeholder, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOACTIVATE);
  DestroyWindow(placeholder);
  // NotifyParent reads this id back as the sender's id.
  SetWindowLongPtrA(page, GWLP_ID, IDC_BRUSH_SHAPE_PAGE);
}

INT_PTR BrushPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == kNumberChanged && inner_ &&
        header->hwndFrom == inner_->window()) {
      // Filling the controls from the records also notifies, and must not reach the site as an
      // edit by the user.
      if (!loading()) NotifyChanged();
      return FALSE;
    }
  }
  return OptionPage::HandleMessage(window, message, wParam, lParam);
}

HRESULT BrushPage::StoreControls(SettingValue* values) {
  HRESULT result = OptionPage::StoreControls(values);
  if (FAILED(result)) return result;
  for (const FractionSlider& f : kOuterFractions) StoreFraction(*this, f, values);
  // Both pages write into the same array, each to its own settings, so the inner page gets the
  // full array too.
  return inner_ ? inner_->StoreSettings(values) : S_OK;
}

HRESULT BrushPage::LoadControls(const SettingValue* values) {
  HRESULT result = OptionPage::LoadControls(values);
  for (const FractionSlider& f : kOuterFractions) LoadFraction(*this, f, values);
  if (inner_) {
    // The inner page is loaded even if the outer one failed; the earlier failure is the one
    // returned.
    HRESULT innerResult = inner_->LoadSettings(values);
    if (SUCCEEDED(result)) result = innerResult;
  }
  return result;
}

}  // namespace kelv
