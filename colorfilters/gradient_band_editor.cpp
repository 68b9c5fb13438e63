// The gradients' band editor and their page base.
#include "colorfilters/gradient_band_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {
namespace {

// Keeps sixteen band colours behind an editor window nested in a gradient's page, and moves them
// between the controls and the setting records. A pick in the host's colour control is copied into
// the colour array at the current band, and choosing another band shows that band's entry, so the
// array and not the control is what gets stored. GradientPage puts the editor in place of a
// placeholder and runs it before its own rows on both store and load. The editor's change reports
// pass through the relay, which drops them while the page is loading.
bool Enabled(HWND window) {
  return !window || IsWindowEnabled(window);
}

// A record of another type yields the caller's fallback. Integers are held to the channel range,
// so -5 gives 0 and 70000 gives 65535.
uint16_t Channel(const SettingValue& record, uint16_t fallback) {
  if (record.type != kSettingInteger) return fallback;
  const int32_t v = record.integer.value;
  return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

}  // namespace

// Adding a half before the floor absorbs small errors in the division: 28.9999 gives 29, where
// truncation alone would give 28.
int32_t RoundToSlider(double value) {
  return TruncToSlider(std::floor(value + 0.5));
}

// --- the band editor -------------------------------------------------------------------

BandEditor::BandEditor(const PageRequest& request, ICanvasServices* services)
    : OptionPage(request), services_(services) {
  // The rows' initial colours, until the host converts its own.
  for (int32_t k = 0; k < kMaxBands; ++k) colours_[k] = InitialColour(&kBandRows[BandRecord(k, 0)]);
}

void BandEditor::InitControls() {
  if (services_) {
    for (int32_t k = 0; k < kMaxBands; ++k) {
      uint16_t source[4];
      InitialBandSource(k, source);
      Pixel64 converted{};
      // A failed conversion leaves that band with its row's initial colour.
      if (SUCCEEDED(services_->ConvertColor(&converted, source))) colours_[k] = converted;
    }
  }
  // The list needs entries before any records arrive; LoadControls refills it for the loaded
  // count.
  FillBandList(kMinBands, 0);
}

void BandEditor::AttachHostControls() {
  if (AttachColorControl(IDC_BANDS_COLOR)) ShowCurrentColour();
}

int BandEditor::BandCount() const {
  NumberEdit* field = Field(IDC_BANDS_COUNT);
  const double count = field ? field->GetNumber() : kMinBands;
  // A fraction is dropped and the result held to 2..16, so a field showing 40 counts as 16 bands.
  return std::clamp(static_cast<int32_t>(count), kMinBands, kMaxBands);
}

int BandEditor::CurrentBand() const {
  const LRESULT selected = SendDlgItemMessageA(window(), IDC_BANDS_CURRENT, CB_GETCURSEL, 0, 0);
  // No selection counts as the first band. The clamp matters because callers index colours_ with
  // the result unchecked.
  return selected == CB_ERR ? 0 : std::clamp(static_cast<int32_t>(selected), 0, kMaxBands - 1);
}

void BandEditor::FillBandList(int count, int keep) {
  HWND list = GetDlgItem(window(), IDC_BANDS_CURRENT);
  if (!list) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (int k = 1; k <= count; ++k) {
    char entry[16];
    std::snprintf(entry, sizeof(entry), "%d", k);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  // With a count of 3, a keep of 5 selects index 2 and a keep of -1 selects index 0.
  const int selected = keep < 0 ? 0 : (keep >= count ? count - 1 : keep);
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void BandEditor::ShowCurrentColour() {
  const int32_t handle = HostControl(IDC_BANDS_COLOR);
  if (!site() || handle == 0) return;
  // The scope covers the host call, so that a change echoed by setting the colour counts as
  // loading and not as a user's pick.
  LoadingScope quiet(*this);
  site()->SetControlColor(handle, &colours_[CurrentBand()]);
}

void BandEditor::OnControlChanged(int id) {
  if (id == IDC_BANDS_COUNT) {
    // The selection has to be read before FillBandList empties the list, which would lose it.
    const LRESULT selected = SendDlgItemMessageA(window(), IDC_BANDS_CURRENT, CB_GETCURSEL, 0, 0);
    FillBandList(BandCount(), selected == CB_ERR ? -1 : static_cast<int>(selected));
    // Lowering the count can move the selection to another band. Colours beyond the count stay in
    // the array and come back when the count is raised again.
    ShowCurrentColour();
  } else if (id == IDC_BANDS_CURRENT) {
    ShowCurrentColour();
  } else if (id == IDC_BANDS_COLOR) {
    const int32_t handle = HostControl(IDC_BANDS_COLOR);
    Pixel64 colour{};
    // A failed read keeps the band's previous colour.
    if (site() && handle != 0 && SUCCEEDED(site()->GetControlColor(handle, &colour))) {
      colours_[CurrentBand()] = colour;
    }
  }
}

HRESULT BandEditor::StoreControls(SettingValue* values) {
  OptionPage::StoreControls(values);  // the number of bands
  const int count = BandCount();
  // The current band's record ranges over the bands there are.
  const SettingRow& current = kBandRows[kCurrentBand];
  // The row's own maximum of 1 fits only two bands; with five bands the record's maximum becomes
  // 4.
  SetIntegerSetting(values[current.index], CurrentBand(), static_cast<int32_t>(current.minimum),
                    count - 1, current.continuous,
                    Enabled(GetDlgItem(window(), current.control.id)));
  // One colour control serves all the bands, so its enabled state goes into all 64 colour records.
  // Without a control they are stored as enabled.
  bool colourEnabled = true;
  if (const int32_t handle = HostControl(IDC_BANDS_COLOR); handle != 0 && site()) {
    HWND control = nullptr;
    if (SUCCEEDED(site()->GetControlWindow(handle, &control))) colourEnabled = Enabled(control);
  }
  for (int32_t k = 0; k < kMaxBands; ++k) {
    const Pixel64& c = colours_[k];
    // The records run red, green, blue, alpha, whereas Pixel64 begins with blue.
    const uint16_t channels[4] = {c.red, c.green, c.blue, c.alpha};
    for (int32_t channel = 0; channel < 4; ++channel) {
      const SettingRow& row = kBandRows[BandRecord(k, channel)];
      SetIntegerSetting(values[row.index], channels[channel], static_cast<int32_t>(row.minimum),
                        static_cast<int32_t>(row.maximum), row.continuous, colourEnabled);
    }
  }
  return S_OK;
}

HRESULT BandEditor::LoadControls(const SettingValue* values) {
  OptionPage::LoadControls(values);  // the number of bands and its enabled state
  for (int32_t k = 0; k < kMaxBands; ++k) {
    Pixel64& c = colours_[k];
    // The new value is built from the old channels before c is overwritten, so a record of another
    // type leaves its channel unchanged.
    c = Pixel64{
        Channel(values[BandRecord(k, 2)], c.blue), Channel(values[BandRecord(k, 1)], c.green),
        Channel(values[BandRecord(k, 0)], c.red), Channel(values[BandRecord(k, 3)], c.alpha)};
  }
  const SettingValue& current = values[kCurrentBand];
  // BandCount reads the number field, so the base class must have loaded it first. The list must
  // be refilled before ShowCurrentColour asks which band is selected.
  FillBandList(BandCount(), current.type == kSettingInteger ? current.integer.value : -1);
  EnableFromRecord(GetDlgItem(window(), IDC_BANDS_CURRENT), current);
  ShowCurrentColour();
  if (const int32_t handle = HostControl(IDC_BANDS_COLOR); handle != 0 && site()) {
    HWND control = nullptr;
    if (SUCCEEDED(site()->GetControlWindow(handle, &control))) {
      // The first band's red record stands for all the colour records, which StoreControls writes
      // with one shared state.
      EnableFromRecord(control, values[BandRecord(0, 0)]);
    }
  }
  return S_OK;
}

HRESULT BandEditor::LoadBands(const SettingValue* values) {
  HRESULT result;
  {
    LoadingScope scope(*this);
    result = LoadControls(values);
  }
  UpdateLabels();
  return result;
}

// --- the page base ---------------------------------------------------------------------

namespace {

// The request of a gradient's own page: its rows without the band rows, which lead them.
PageRequest WithoutBandRows(PageRequest request) {
  // Taking a subspan past the end is undefined, so a set shorter than the band rows becomes an
  // empty one.
  request.rows = request.rows.size() >= kBandSettingCount ? request.rows.subspan(kBandSettingCount)
                                                          : SettingRows{};
  return request;
}

}  // namespace

GradientPage::GradientPage(const PageRequest& request, int bandsPlaceholder)
    : FilterPage(WithoutBandRows(request)), relay_(*this), bandsPlaceholder_(bandsPlaceholder) {}

GradientPage::~GradientPage() {
  // There is no editor if the host controls were never attached, the placeholder was not found or
  // the allocation failed.
  if (!editor_) return;
  // The editor's window reports to the relay, which goes with this object: it is
  // destroyed first.
  if (HWND window = editor_->window(); window && IsWindow(window)) DestroyWindow(window);
  editor_->Release();
}

void GradientPage::AttachHostControls() {
  HWND placeholder = GetDlgItem(window(), bandsPlaceholder_);
  if (!placeholder) return;
  ICanvasServices* services = site() ? ServicesOf(site()) : nullptr;
  // The relay is the editor's site, so its changes reach this page first. If the allocation fails
  // the page works without an editor, and storing and loading skip the band records.
  editor_ = new (std::nothrow) BandEditor(
      PageRequest{IDD_GRADIENT_BANDS, &relay_, nullptr, kBandSettingCount, kBandRows}, services);
  if (!editor_) return;
  if (!editor_->Create(window())) return;
  // The editor takes the placeholder's place, rectangle and id.
  const RECT rect = ChildRect(placeholder);
  HWND editor = editor_->window();
  // Inserting the editor behind the placeholder gives it the same position in the tab order, so
  // the placeholder must still exist here.
  SetWindowPos(editor, placeholder, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOACTIVATE);
  SetWindowLongPtrA(editor, GWLP_ID, bandsPlaceholder_);
  DestroyWindow(placeholder);
}

HRESULT GradientPage::StoreControls(SettingValue* values) {
  if (editor_) {
    // The band records go first; a failure returns before the page's own records are stored.
    if (HRESULT hr = editor_->StoreBands(values); FAILED(hr)) return hr;
  }
  return FilterPage::StoreControls(values);
}

HRESULT GradientPage::LoadControls(const SettingValue* values) {
  if (editor_) {
    if (HRESULT hr = editor_->LoadBands(values); FAILED(hr)) return hr;
  }
  return FilterPage::LoadControls(values);
}

HRESULT STDMETHODCALLTYPE GradientPage::Relay::SettingsChanged() {
  // Without this test, loading the settings into the controls could be reported to the host as a
  // user's edit.
  if (!page_.loading()) page_.NotifyChanged();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::CreateColorControl(HWND page, int32_t id,
                                                                  int32_t* handle) {
  // The site is looked up on each call. Without one the call fails and leaves the handle
  // unwritten, and the other forwarded calls follow the same pattern.
  return host() ? host()->CreateColorControl(page, id, handle) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::DestroyColorControl(int32_t handle) {
  return host() ? host()->DestroyColorControl(handle) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::GetControlColor(int32_t handle, Pixel64* out) {
  return host() ? host()->GetControlColor(handle, out) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::SetControlColor(int32_t handle,
                                                               const Pixel64* color) {
  return host() ? host()->SetControlColor(handle, color) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::GetControlWindow(int32_t handle, HWND* out) {
  return host() ? host()->GetControlWindow(handle, out) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::CreateFillControl(HWND page, int32_t id,
                                                                 uint32_t mask, int32_t* handle) {
  return host() ? host()->CreateFillControl(page, id, mask, handle) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::DestroyFillControl(int32_t handle) {
  return host() ? host()->DestroyFillControl(handle) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::GetFillSettings(int32_t handle,
                                                               SettingValue* records) {
  return host() ? host()->GetFillSettings(handle, records) : E_FAIL;
}
HRESULT STDMETHODCALLTYPE GradientPage::Relay::SetFillSettings(int32_t handle,
                                                               const SettingValue* records) {
  return host() ? host()->SetFillSettings(handle, records) : E_FAIL;
}

}  // namespace kelv
