// The host's option page site: SettingsChanged, host-made colour and fill controls, and
// the canvas services part that pages reach without a call (ServicesOf in
// server/host_interfaces.h), laid out by host/services_layout.h. The services part is
// the canvas's (host/canvas.h), so its colour model is the same: ConvertColor takes
// lightness, saturation, hue and alpha, each 0..65535 (hue 65536 steps to the turn, red
// at 0), and gives that colour as a Pixel64.
//
// Colour controls: a swatch window of the host class "Kelvane.ColorSwatch" painted with
// the colour, placed over the placeholder with the placeholder's control id (the
// placeholder is destroyed). When the user picks a colour (PickColor) the page receives
// WM_COMMAND with wParam = MAKEWPARAM(placeholder id, kColorControlChanged) and lParam =
// the swatch window.
//
// Fill controls: a window of the host class "Kelvane.FillChoice" over the placeholder,
// with the placeholder's id, holding a drop-down list of the modes the choice mask offers
// (bit n offers mode n) and a swatch for the fill colour (enabled in mode 2 only). A
// change of either sends the page WM_COMMAND with MAKEWPARAM(placeholder id,
// CBN_SELCHANGE) or MAKEWPARAM(placeholder id, kColorControlChanged) and lParam = the
// fill control's window. Its five records are:
//   0  integer mode 0..5 (continuous 0)
//   1  integer red 0..65535, 2 green, 3 blue, 4 alpha (continuous 1)
// each with enabled = the control's window is enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/services_layout.h"
#include "server/host_interfaces.h"
#include "win32/user.h"

namespace kelv::host {

// The notification code of a colour pick (see the file comment).
constexpr UINT kColorControlChanged = 0;

// Names of the fill modes, by mode number.
const char* FillModeName(int mode);

class PageSite final : public WithServices<IOptionPageSite> {
 public:
  PageSite();
  ~PageSite();

  // --- IOptionPageSite ---
  HRESULT STDMETHODCALLTYPE SettingsChanged() override;
  HRESULT STDMETHODCALLTYPE CreateColorControl(HWND page, int32_t placeholderId,
                                               int32_t* handle) override;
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
  HRESULT STDMETHODCALLTYPE CreateFillControl(HWND page, int32_t placeholderId, uint32_t choiceMask,
                                              int32_t* handle) override;
  HRESULT STDMETHODCALLTYPE DestroyFillControl(int32_t handle) override;
  HRESULT STDMETHODCALLTYPE SiteReserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFillSettings(int32_t handle, SettingValue* records) override;
  HRESULT STDMETHODCALLTYPE SetFillSettings(int32_t handle, const SettingValue* records) override;

  // --- for the host ---
  ICanvasServices* services() { return &services_; }
  // How many times the page said its values changed.
  int settingsChangedCount() const { return settingsChanged_; }
  // Called on every SettingsChanged.
  std::function<void()> onSettingsChanged;
  // The status texts tools set through the services part.
  const std::string& prompt() const { return services_.prompt(); }
  const std::string& info() const { return services_.info(); }

  // The user picks a colour for the colour or fill control made over placeholder id on
  // page: the control shows it and the page is told. False when there is none.
  bool PickColor(HWND page, int32_t placeholderId, const Pixel64& color);
  // The handle of the control over placeholder id on page, or 0.
  int32_t ControlAt(HWND page, int32_t placeholderId) const;
  // The fill mode a fill control shows, -1 for another handle.
  int FillMode(int32_t handle) const;

  // Where a page last had a fill control's five records written (GetFillSettings), and
  // the modes that control offers; one entry per control, in the order of their first
  // read. A page that stores straight into its plug-in's settings array tells the host
  // this way which records hold the fill choice.
  struct FillStore {
    int32_t handle;
    const SettingValue* records;
    uint32_t choiceMask;
  };
  const std::vector<FillStore>& fillStores() const { return fillStores_; }

 private:
  struct Control;
  Control* Find(int32_t handle) const;
  HRESULT Remove(int32_t handle, bool fill);
  void Changed(Control& control, UINT code);
  static LRESULT CALLBACK FillProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CanvasServices services_;
  int settingsChanged_ = 0;
  int32_t nextHandle_ = 1;
  std::map<int32_t, Control*> controls_;
  std::vector<FillStore> fillStores_;
};

}  // namespace kelv::host
