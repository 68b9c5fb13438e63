// The option page object: its window, message order, loading flag and settings exchange.
#include "ui/option_page.h"

#include <strings.h>

#include <cmath>

#include "server/module.h"
#include "server/settings_array.h"
#include "ui/value_label.h"
#include "win32/resources.h"

namespace kelv {
namespace {

// The framework's status for a window the system refuses to destroy.
constexpr HRESULT kDestroyRefused = 0x00040002;

bool ClassIs(HWND control, const char* name) {
  // If the class name cannot be read, the zeroed buffer compares as an empty string and matches
  // none of the names asked for.
  char className[64] = {};
  GetClassNameA(control, className, sizeof(className));
  return strcasecmp(className, name) == 0;
}

bool IsCheckOrRadio(HWND control) {
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole. Push buttons and group boxes share the class "Button" and are ruled out here.
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Handles no message, so the copy that TemplateSize creates never reaches a page object.
INT_PTR CALLBACK MeasureProcedure(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

}  // namespace

// The slider, field and label specs are copied so that AddRowControls can append to them; table_
// is then pointed at the copies.
OptionPage::OptionPage(const PageRequest& request, const PageControls& controls)
    : settingCount_(request.settingCount),
      templateId_(request.dialogId),
      site_(request.site),
      table_(controls),
      sliderSpecs_(controls.sliders.begin(), controls.sliders.end()),
      fieldSpecs_(controls.fields.begin(), controls.fields.end()),
      labelSpecs_(controls.labels.begin(), controls.labels.end()),
      layout_(controls.layout) {
  InitializeCriticalSection(&lock_);
  AddRowControls(request.rows);
}

void OptionPage::AddRowControls(SettingRows rows) {
  for (const SettingRow& row : rows) {
    const SettingControl& c = row.control;
    // A setting of -1 fails InRange, so StoreControls and LoadControls pass over this control
    // although it is shown; its record is left to the page class.
    const int setting = (row.flags & kRowStoredByControl) ? static_cast<int>(row.index) : -1;
    // A control with a range of its own also brings its own starting value. When both limits are 0
    // it has none, and the row's value is used.
    const bool custom = c.minimum != 0 || c.maximum != 0;
    const double value = custom ? c.value : row.value;
    if (c.kind == kControlSlider) {
      // The address of the row is kept and read again in StoreControls, so the declared rows must
      // outlive the page.
      sliderSpecs_.push_back(SliderSpec{
          c.id, setting, static_cast<int32_t>(value), static_cast<int32_t>(row.ControlMinimum()),
          static_cast<int32_t>(row.ControlMaximum()), c.pageSize, c.lineSize, c.scale, &row});
    } else if (c.kind == kControlField) {
      fieldSpecs_.push_back(FieldSpec{c.id, setting, row.ControlMinimum(), row.ControlMaximum(),
                                      value, c.decimals, c.step, c.pageStep, c.options,
                                      (row.flags & kRowIntegerField) != 0, &row});
    } else {
      // Other kinds get no spec here, and their label is skipped with them.
      continue;
    }
    if (c.labelId != 0) {
      labelSpecs_.push_back(LabelSpec{c.labelId,
                                      c.id,
                                      {c.labelStyle, c.labelDecimals, c.labelFlags},
                                      c.labelScale,
                                      c.labelOffset});
    }
  }
  // The spans are taken only after the last push_back, since a growing vector may move its
  // elements and leave earlier spans dangling.
  table_.sliders = sliderSpecs_;
  table_.fields = fieldSpecs_;
  table_.labels = labelSpecs_;
}

OptionPage::~OptionPage() {
  // The window holds a reference, so it is normally gone by now; if not, it is cut
  // loose from the object before it is destroyed.
  if (HWND window = CutLooseWindow(window_)) {
    // Named with its class because a derived override can no longer be reached from this
    // destructor. The host's controls are handed back while their parent window still exists.
    OptionPage::OnDestroy();
    SendParentDestroy(window);
    DestroyWindow(window);
  }
  sliders_.clear();
  fields_.clear();
  DeleteCriticalSection(&lock_);
}

LONG OptionPage::AddRef() {
  return InterlockedIncrement(&refCount_);
}

LONG OptionPage::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  // After the delete only the local count may be used, as the members are gone.
  if (count <= 0) delete this;
  return count;
}

bool OptionPage::Create(HWND parent) {
  if (templateId_ == 0) return false;
  // WM_INITDIALOG arrives inside this call, so the controls are attached and the site has been
  // notified before Create returns.
  HWND window = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId_), parent,
                                   FrameworkDialog::Procedure, reinterpret_cast<LPARAM>(this));
  if (!window) return false;
  SetWindowLongPtrA(window, GWLP_ID, 0);
  ShowWindow(window, SW_SHOW);
  return true;
}

bool OptionPage::CreateIndirect(HWND parent, const res::DialogTemplate* dialog) {
  if (!dialog) return false;
  // Only the pointer is kept, and TemplateSize builds from it again later, so the template's
  // memory must stay valid as long as the page may be measured.
  indirect_ = dialog;
  HWND window = CreateDialogIndirectParamA(
      ModuleInstance(), dialog, parent, FrameworkDialog::Procedure, reinterpret_cast<LPARAM>(this));
  if (!window) return false;
  SetWindowLongPtrA(window, GWLP_ID, 0);
  ShowWindow(window, SW_SHOW);
  return true;
}

HRESULT OptionPage::DestroyPageWindow() {
  if (!window_) return S_OK;
  HWND window = window_;
  // Without this extra reference the window's release could delete the object inside
  // DestroyWindow, and the write to window_ below would touch freed memory.
  AddRef();  // the window's own reference goes at its WM_DESTROY
  SendParentDestroy(window);
  HRESULT result = DestroyWindow(window) ? S_OK : kDestroyRefused;
  window_ = nullptr;
  // This may be the last reference, so nothing but the local result is used after it.
  Release();
  return result;
}

HRESULT OptionPage::StoreSettings(SettingValue* values) {
  // A page without settings accepts a null array, as there is nothing to write.
  if (!values) return settingCount_ == 0 ? S_OK : E_POINTER;
  EnterCriticalSection(&lock_);
  HRESULT result = StoreControls(values);
  LeaveCriticalSection(&lock_);
  return result;
}

HRESULT OptionPage::LoadSettings(const SettingValue* values) {
  if (!values) return settingCount_ == 0 ? S_OK : E_POINTER;
  EnterCriticalSection(&lock_);
  HRESULT result;
  {
    // While the flag is set, change messages from the controls are not taken for the user's. The
    // inner block restores it before the labels are rewritten, and the site then hears of the
    // whole load once instead of once per control.
    LoadingScope scope(*this);
    result = LoadControls(values);
  }
  LeaveCriticalSection(&lock_);
  // Done whatever LoadControls returned, because some controls may already have changed by then.
  UpdateLabels();
  NotifyChanged();
  return result;
}

// The base page accepts every class and ignores it.
HRESULT OptionPage::SetDocumentClass(int32_t) {
  return S_OK;
}

// Returns null for an id that is no slider of this page, which HandleMessage uses to tell its own
// controls from others.
SliderControl* OptionPage::Slider(int id) const {
  for (const auto& slider : sliders_) {
    if (slider->id() == id) return slider.get();
  }
  return nullptr;
}

NumberEdit* OptionPage::Field(int id) const {
  for (const auto& field : fields_) {
    if (field->id() == id) return field.get();
  }
  return nullptr;
}

int32_t OptionPage::HostControl(int id) const {
  for (const HostControlEntry& entry : hostControls_) {
    if (entry.id == id) return entry.handle;
  }
  // 0 can stand for "none" because the attach methods never record a handle of 0.
  return 0;
}

// --- messages -----------------------------------------------------------------------

INT_PTR OptionPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!layout_.empty() && message == WM_SIZE) {
    // Measuring the template means creating a second dialog, so it is done only until layout_
    // reports that it has been measured.
    layout_.Apply(window, layout_.measured() ? SIZE{} : TemplateSize());
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      {
        // Setting initial states and replacing placeholders can raise change messages, which must
        // not count as the user's. UpdateLabels has to wait until the sliders and fields exist,
        // because it reads their values.
        LoadingScope scope(*this);
        InitControls();
        AttachTableControls();
        AttachHostControls();
      }
      UpdateLabels();
      NotifyChanged();
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      auto* control = reinterpret_cast<HWND>(lParam);
      // Menu and accelerator commands carry no control handle and go on to the default handling.
      if (control && IsChoiceCommand(id, HIWORD(wParam), control)) {
        if (loading_) return FALSE;
        ControlChangedByUser(id);
      }
      break;
    }
    case kSliderValueMessage: {
      int id = static_cast<int>(wParam);
      if (Slider(id)) {
        if (!loading_) ControlChangedByUser(id);
        return FALSE;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != kNumberChanged) break;
      // A field sends the id it took over from its placeholder, so the same number finds it in the
      // page's lists.
      int id = static_cast<int>(header->idFrom);
      if (Field(id) || Slider(id)) {
        if (!loading_) ControlChangedByUser(id);
        return FALSE;
      }
      break;
    }
    default:
      break;
  }
  return DefaultHandling(window, message, wParam, lParam);
}

void OptionPage::ControlChangedByUser(int id) {
  // The page's reaction comes first because it may alter other controls; the labels then show the
  // final values, and the site is told once all is settled.
  OnControlChanged(id);
  UpdateLabels();
  NotifyChanged();
}

void OptionPage::OnDestroy() {
  for (const HostControlEntry& entry : hostControls_) {
    if (!site_) break;
    if (entry.kind == HostKind::kColor) {
      site_->DestroyColorControl(entry.handle);
    } else {
      site_->DestroyFillControl(entry.handle);
    }
  }
  // Emptied so that a second call, such as the one from the destructor, does not hand the same
  // handles back twice.
  hostControls_.clear();
}

bool OptionPage::IsChoiceCommand(int id, UINT code, HWND control) const {
  // A host-made control may be of any window class, so this is asked before the class is looked
  // at, and each of its commands counts.
  if (HostControl(id) != 0) return true;
  // A notification code means something only together with the class: 1 is LBN_SELCHANGE for a
  // list and CBN_SELCHANGE for a combo box, but BN_PAINT for a button.
  if (ClassIs(control, "Button")) return code == BN_CLICKED && IsCheckOrRadio(control);
  if (ClassIs(control, "ListBox")) return code == LBN_SELCHANGE;
  if (ClassIs(control, "ComboBox")) return code == CBN_SELCHANGE;
  return false;
}

void OptionPage::NotifyChanged() {
  if (site_) site_->SettingsChanged();
}

// --- controls -----------------------------------------------------------------------

void OptionPage::AttachTableControls() {
  for (const SliderSpec& spec : table_.sliders) {
    auto slider = std::make_unique<SliderControl>(spec.value, spec.minimum, spec.maximum,
                                                  spec.pageSize, spec.lineSize, spec.scale);
    slider->AttachSlider(window_, spec.id, kSliderStyle);
    // Kept even if attaching failed: the object still holds its value, so labels and StoreControls
    // go on working without a window. The fields below are treated alike.
    sliders_.push_back(std::move(slider));
  }
  for (const FieldSpec& spec : table_.fields) {
    // Style 1 makes the decimals count, and kNumberForField selects the grouping preference for
    // edit texts.
    NumberFormat format{1, spec.decimals, kNumberForField};
    auto field = std::make_unique<NumberEdit>(spec.minimum, spec.maximum, spec.value, format,
                                              spec.step, spec.pageStep, spec.options);
    field->AttachNumberEdit(window_, spec.id, kFieldStyle);
    fields_.push_back(std::move(field));
  }
}

double OptionPage::ControlValue(int id) const {
  if (SliderControl* slider = Slider(id)) return slider->GetSliderValue();
  if (NumberEdit* field = Field(id)) return field->GetNumber();
  // A label whose source is neither slider nor field therefore shows just its offset.
  return 0.0;
}

std::string OptionPage::LabelText(const LabelSpec& label, double value) const {
  return FormatNumber(value, label.format);
}

void OptionPage::UpdateLabels() {
  if (!window_) return;
  for (const LabelSpec& label : table_.labels) {
    // For example, a slider at 25 with scale 2 and offset -10 is shown as 40.
    double value = ControlValue(label.source) * label.scale + label.offset;
    UpdateLabelText(GetDlgItem(window_, label.id), LabelText(label, value));
  }
}

HRESULT OptionPage::StoreControls(SettingValue* values) {
  for (const SliderSpec& spec : table_.sliders) {
    SliderControl* slider = Slider(spec.id);
    // InRange keeps the index inside the caller's array and also skips controls without a record,
    // whose setting is -1.
    if (!slider || !InRange(spec.setting)) continue;
    HWND window = slider->window();
    // The control may offer a narrower range than the setting allows. With the flag, a slider of 0
    // to 100 on a row of 0 to 1000 still stores 0 and 1000 as the limits.
    const bool recordRange = spec.row && (spec.row->flags & kRowKeepsRecordRange);
    SetIntegerSetting(values[spec.setting], slider->GetSliderValue(),
                      recordRange ? static_cast<int32_t>(spec.row->minimum) : slider->minimum(),
                      recordRange ? static_cast<int32_t>(spec.row->maximum) : slider->maximum(),
                      numericContinuous_, !window || IsWindowEnabled(window));
  }
  for (const FieldSpec& spec : table_.fields) {
    NumberEdit* field = Field(spec.id);
    if (!field || !InRange(spec.setting)) continue;
    HWND window = field->window();
    // A field without a window counts as enabled, so its record is not switched off merely because
    // nothing is shown.
    bool enabled = !window || IsWindowEnabled(window);
    const bool recordRange = spec.row && (spec.row->flags & kRowKeepsRecordRange);
    const double minimum = recordRange ? spec.row->minimum : field->minimum();
    const double maximum = recordRange ? spec.row->maximum : field->maximum();
    if (spec.integer) {
      // The fraction is cut off toward zero: 7.9 is stored as 7 and -7.9 as -7.
      SetIntegerSetting(values[spec.setting], static_cast<int32_t>(std::trunc(field->GetNumber())),
                        static_cast<int32_t>(minimum), static_cast<int32_t>(maximum),
                        numericContinuous_, enabled);
    } else {
      SetRealSetting(values[spec.setting], field->GetNumber(), minimum, maximum, numericContinuous_,
                     enabled);
    }
  }
  return S_OK;
}

HRESULT OptionPage::LoadControls(const SettingValue* values) {
  for (const SliderSpec& spec : table_.sliders) {
    SliderControl* slider = Slider(spec.id);
    if (!slider || !InRange(spec.setting)) continue;
    const SettingValue& record = values[spec.setting];
    if (record.type != kSettingInteger) continue;  // a record of another kind is left alone
    slider->SetSliderValue(record.integer.value, TRUE, FALSE);
    EnableFromRecord(slider->window(), record);
  }
  for (const FieldSpec& spec : table_.fields) {
    NumberEdit* field = Field(spec.id);
    if (!field || !InRange(spec.setting)) continue;
    const SettingValue& record = values[spec.setting];
    if (record.type == kSettingInteger) {
      // A field takes integer and real records alike. Passing FALSE holds the value to the field's
      // range, so the control can end up with a different number than the record.
      field->SetNumber(record.integer.value, FALSE);
    } else if (record.type == kSettingReal) {
      field->SetNumber(record.real.value, FALSE);
    } else {
      // A record of another type changes neither the number nor the enabled state.
      continue;
    }
    EnableFromRecord(field->window(), record);
  }
  return S_OK;
}

void OptionPage::EnableFromRecord(HWND control, const SettingValue& record) {
  if (control) EnableWindow(control, (record.enabled & 1) ? TRUE : FALSE);
}

// --- host-made controls ---------------------------------------------------------------

bool OptionPage::AttachColorControl(int placeholderId) {
  if (!site_ || !window_) return false;
  int32_t handle = 0;
  // Both a success code and a nonzero handle are required, since HostControl reports 0 for a
  // missing control.
  if (FAILED(site_->CreateColorControl(window_, placeholderId, &handle)) || handle == 0) {
    return false;
  }
  // The entry is what lets OnDestroy give the control back to the site.
  hostControls_.push_back({HostKind::kColor, placeholderId, handle});
  return true;
}

bool OptionPage::AttachFillControl(int placeholderId, uint32_t choiceMask) {
  if (!site_ || !window_) return false;
  int32_t handle = 0;
  if (FAILED(site_->CreateFillControl(window_, placeholderId, choiceMask, &handle)) ||
      handle == 0) {
    return false;
  }
  hostControls_.push_back({HostKind::kFill, placeholderId, handle});
  return true;
}

HRESULT OptionPage::StoreColorControl(int placeholderId, SettingValue* four) {
  int32_t handle = HostControl(placeholderId);
  // Without a control the four records stay untouched, and that is no error.
  if (!site_ || handle == 0) return S_OK;
  Pixel64 color{};
  HRESULT result = site_->GetControlColor(handle, &color);
  if (FAILED(result)) return result;
  HWND control = nullptr;
  // The result is not checked: if no window is reported, control stays null and the records are
  // stored as enabled.
  site_->GetControlWindow(handle, &control);
  bool enabled = !control || IsWindowEnabled(control);
  const uint16_t channels[4] = {color.red, color.green, color.blue, color.alpha};
  for (int i = 0; i < 4; ++i) SetIntegerSetting(four[i], channels[i], 0, 65535, 1, enabled);
  return S_OK;
}

HRESULT OptionPage::LoadColorControl(int placeholderId, const SettingValue* four) {
  int32_t handle = HostControl(placeholderId);
  if (!site_ || handle == 0) return S_OK;
  auto channel = [&](int i) {
    // A record that is not an integer reads as 0. The value is held to 0..65535 before it is
    // narrowed, as 65536 would otherwise wrap around to 0.
    int32_t v = four[i].type == kSettingInteger ? four[i].integer.value : 0;
    return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
  };
  // The records run red, green, blue, alpha while the structure starts with blue, hence the
  // indices 2, 1, 0, 3.
  Pixel64 color{channel(2), channel(1), channel(0), channel(3)};
  HRESULT result = site_->SetControlColor(handle, &color);
  if (FAILED(result)) return result;
  HWND control = nullptr;
  // The first record decides for the whole control, matching StoreColorControl, which writes one
  // enabled state to all four.
  if (SUCCEEDED(site_->GetControlWindow(handle, &control))) EnableFromRecord(control, four[0]);
  return S_OK;
}

HRESULT OptionPage::StoreFillControl(int placeholderId, SettingValue* five) {
  int32_t handle = HostControl(placeholderId);
  // Checked before anything is freed, so the records survive when there is no control to refill
  // them.
  if (!site_ || handle == 0) return S_OK;
  // The host writes plain records; the old buffers are the plug-in's to free.
  for (int i = 0; i < 5; ++i) FreeSetting(five[i]);
  return site_->GetFillSettings(handle, five);
}

HRESULT OptionPage::LoadFillControl(int placeholderId, const SettingValue* five) {
  int32_t handle = HostControl(placeholderId);
  if (!site_ || handle == 0) return S_OK;
  return site_->SetFillSettings(handle, five);
}

SIZE OptionPage::TemplateSize() const {
  // The size the template gives, from an invisible copy made with the page's parent.
  HWND parent = window_ ? GetParent(window_) : nullptr;
  HWND copy = indirect_ ? CreateDialogIndirectParamA(ModuleInstance(), indirect_, parent,
                                                     MeasureProcedure, 0)
                        : CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId_),
                                             parent, MeasureProcedure, 0);
  // Stays 0 by 0 if the copy cannot be created. The page's own client area would not do as a
  // measure, since the page may already have been resized.
  SIZE size{0, 0};
  if (copy) {
    RECT client{};
    GetClientRect(copy, &client);
    size = SIZE{client.right - client.left, client.bottom - client.top};
    DestroyWindow(copy);
  }
  return size;
}

}  // namespace kelv
