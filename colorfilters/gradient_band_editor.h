// The band editor of the gradient pages (dialog 129): the number of bands, the band
// being edited and its colour in a host-made colour control, shown inside the filter's
// page over a placeholder; and the page base of both gradients that holds it.
#pragma once

#include "colorfilters/filter_page.h"
#include "colorfilters/gradient_bands.h"

namespace kelv {

class BandEditor : public OptionPage {
 public:
  // request.site is where the editor reports its changes (its filter page's relay),
  // request.rows the band rows (kBandRows); services is the host site's services part,
  // whose ConvertColor gives the initial band colours (null: the rows' initial colours).
  BandEditor(const PageRequest& request, ICanvasServices* services);

  // The 66 band records: count, current band, and all 16 colours whatever the count.
  HRESULT StoreBands(SettingValue* values) { return StoreControls(values); }
  // Restores the count, the colours, the current band and the enabled states, without
  // telling anybody (the filter page tells its site once).
  HRESULT LoadBands(const SettingValue* values);

  const Pixel64& colour(int k) const { return colours_[k]; }

 protected:
  void InitControls() override;
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;
  void OnControlChanged(int id) override;

 private:
  int BandCount() const;
  int CurrentBand() const;
  // Refills the band list with "1" .. count and selects `keep` if it still exists, the
  // last entry if it does not, the first when none was selected (keep < 0).
  void FillBandList(int count, int keep);
  // The colour control shows the current band's colour.
  void ShowCurrentColour();

  ICanvasServices* services_;
  Pixel64 colours_[kMaxBands];
};

// The page base of the linear and elliptical gradients: builds the band editor over
// `bandsPlaceholder` once the page's own controls are in place, and passes the band
// records between the editor and the settings before the page's own. The request's rows
// are the filter's (WithBandRows): the editor shows the band rows, the page the others.
class GradientPage : public FilterPage {
 public:
  GradientPage(const PageRequest& request, int bandsPlaceholder);
  ~GradientPage() override;

  BandEditor* editor() const { return editor_; }

 protected:
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  // The site the editor sees: everything goes to the host's site, except that the
  // editor's changes go to this page, which tells the host unless it is itself setting
  // its controls.
  class Relay final : public IOptionPageSite {
   public:
    explicit Relay(GradientPage& page) : page_(page) {}
    HRESULT STDMETHODCALLTYPE SettingsChanged() override;
    HRESULT STDMETHODCALLTYPE CreateColorControl(HWND page, int32_t id, int32_t* handle) override;
    HRESULT STDMETHODCALLTYPE DestroyColorControl(int32_t handle) override;
    HRESULT STDMETHODCALLTYPE GetControlColor(int32_t handle, Pixel64* out) override;
    HRESULT STDMETHODCALLTYPE SetControlColor(int32_t handle, const Pixel64* color) override;
    HRESULT STDMETHODCALLTYPE GetControlWindow(int32_t handle, HWND* out) override;
    HRESULT STDMETHODCALLTYPE SiteReserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFillControl(HWND page, int32_t id, uint32_t mask,
                                                int32_t* handle) override;
    HRESULT STDMETHODCALLTYPE DestroyFillControl(int32_t handle) override;
    HRESULT STDMETHODCALLTYPE SiteReserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SiteReserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFillSettings(int32_t handle, SettingValue* records) override;
    HRESULT STDMETHODCALLTYPE SetFillSettings(int32_t handle, const SettingValue* records) override;

   private:
    IOptionPageSite* host() const { return page_.site(); }
    GradientPage& page_;
  };

  Relay relay_;
  int bandsPlaceholder_;
  BandEditor* editor_ = nullptr;  // one counted reference
};

// Slider positions for reals stored as position * 0.01 (and the offset), rounded so that
// what a page stored comes back to the same position.
int32_t RoundToSlider(double value);

}  // namespace kelv
