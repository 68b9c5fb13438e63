// The host's option page site: SettingsChanged, host-made colour and fill controls, and
// the canvas services part that pages reach without a call (ServicesOf in
// server/host_interfaces.h). Also the one template that lays out host objects carrying
// the services part the way plug-ins expect.
//
// Host colour model (ConvertColor): the four components are red, green, blue and alpha,
// each 0..65535; the result is the same colour as a Pixel64 (blue, green, red, alpha).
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

#include "server/host_interfaces.h"
#include "win32/user.h"

namespace kelv::host {

// Lays a host object out as a class with a virtual base would be laid out on the
// original platform: the word after the table pointer points at a table of 32-bit
// displacements whose second entry leads from that word to the services part. The
// derived class passes the address of its services part (it need not be constructed
// yet; only its address is used).
template <class Interface>
class ServicesLayout : public Interface {
 public:
  ServicesLayout(const ServicesLayout&) = delete;
  ServicesLayout& operator=(const ServicesLayout&) = delete;

 protected:
  explicit ServicesLayout(const ICanvasServices* services) {
    const auto* word = reinterpret_cast<const char*>(&displacements_);
    table_[0] = -static_cast<int32_t>(sizeof(void*));  // back to the start of the object
    table_[1] = static_cast<int32_t>(reinterpret_cast<const char*>(services) - word);
  }

 private:
  // Must be the first data member: it is the object's second pointer-sized word.
  const int32_t* displacements_ = table_;
  int32_t table_[2] = {};
};

// The notification code of a colour pick (see the file comment).
constexpr UINT kColorControlChanged = 0;

// Names of the fill modes, by mode number.
const char* FillModeName(int mode);

class PageSite final : public ServicesLayout<IOptionPageSite> {
 public:
  PageSite();
  ~PageSite();

  // --- IOptionPageSite ---
  HRESULT SettingsChanged() override;
  HRESULT CreateColorControl(HWND page, int32_t placeholderId, int32_t* handle) override;
  HRESULT DestroyColorControl(int32_t handle) override;
  HRESULT GetControlColor(int32_t handle, Pixel64* out) override;
  HRESULT SetControlColor(int32_t handle, const Pixel64* color) override;
  HRESULT GetControlWindow(int32_t handle, HWND* out) override;
  HRESULT SiteReserved6() override { return E_NOTIMPL; }
  HRESULT SiteReserved7() override { return E_NOTIMPL; }
  HRESULT SiteReserved8() override { return E_NOTIMPL; }
  HRESULT SiteReserved9() override { return E_NOTIMPL; }
  HRESULT SiteReserved10() override { return E_NOTIMPL; }
  HRESULT SiteReserved11() override { return E_NOTIMPL; }
  HRESULT SiteReserved12() override { return E_NOTIMPL; }
  HRESULT CreateFillControl(HWND page, int32_t placeholderId, uint32_t choiceMask,
                            int32_t* handle) override;
  HRESULT DestroyFillControl(int32_t handle) override;
  HRESULT SiteReserved15() override { return E_NOTIMPL; }
  HRESULT SiteReserved16() override { return E_NOTIMPL; }
  HRESULT SiteReserved17() override { return E_NOTIMPL; }
  HRESULT SiteReserved18() override { return E_NOTIMPL; }
  HRESULT SiteReserved19() override { return E_NOTIMPL; }
  HRESULT GetFillSettings(int32_t handle, SettingValue* records) override;
  HRESULT SetFillSettings(int32_t handle, const SettingValue* records) override;

  // --- for the host ---
  ICanvasServices* services() { return &services_; }
  // How many times the page said its values changed.
  int settingsChangedCount() const { return settingsChanged_; }
  // Called on every SettingsChanged.
  std::function<void()> onSettingsChanged;
  // The status texts tools set through the services part.
  const std::string& prompt() const { return services_.prompt; }
  const std::string& info() const { return services_.info; }

  // The user picks a colour for the colour or fill control made over placeholder id on
  // page: the control shows it and the page is told. False when there is none.
  bool PickColor(HWND page, int32_t placeholderId, const Pixel64& color);
  // The handle of the control over placeholder id on page, or 0.
  int32_t ControlAt(HWND page, int32_t placeholderId) const;
  // The fill mode a fill control shows, -1 for another handle.
  int FillMode(int32_t handle) const;

 private:
  class Services final : public ICanvasServices {
   public:
    HRESULT ServicesReserved0() override { return E_NOTIMPL; }
    HRESULT ConvertColor(Pixel64* out, const uint16_t source[4]) override;
    HRESULT CreatePath(int32_t* path) override;
    HRESULT DestroyPath(int32_t* path) override;
    HRESULT ServicesReserved4() override { return E_NOTIMPL; }
    HRESULT AddLine(int32_t*, const int32_t[2], const int32_t[2]) override { return E_NOTIMPL; }
    HRESULT AddBezier(int32_t*, const int32_t[2], const int32_t[2], const int32_t[2],
                      const int32_t[2]) override {
      return E_NOTIMPL;
    }
    HRESULT TranslatePath(int32_t*, const int32_t[2]) override { return E_NOTIMPL; }
    HRESULT GetSegment(int32_t, int32_t*, int32_t[2], int32_t[2]) override { return E_NOTIMPL; }
    HRESULT GetSegmentCount(int32_t, int32_t* count) override;
    HRESULT SetPrompt(const char* text) override;
    HRESULT SetInfo(const char* text) override;
    HRESULT FormatColour(char* buffer, int32_t size, Pixel64 colour) override;
    HRESULT GetPickHint(char* buffer, int32_t size) override;
    HRESULT GetZoomHint(char* buffer, int32_t size) override;
    HRESULT GetSelectionHint(char* buffer, int32_t size) override;

    std::string prompt;
    std::string info;
  };

  struct Control;
  Control* Find(int32_t handle) const;
  HRESULT Remove(int32_t handle, bool fill);
  void Changed(Control& control, UINT code);
  static LRESULT CALLBACK FillProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Services services_;
  int settingsChanged_ = 0;
  int32_t nextHandle_ = 1;
  std::map<int32_t, Control*> controls_;
};

}  // namespace kelv::host
