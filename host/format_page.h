// The host's format page for export filters: one page per CreatePage for the eight
// common settings (format, transparency, colour count, local palettes, host percent,
// palette option, render option, render level), offering only the buffer formats whose
// capability value is not 0 and, for the chosen format, only the transparency modes its
// value allows (bits 0x1, 0x2, 0x4 stand for the modes 1, 2 and 4).
//
// Rows are a label and its control side by side; a row whose control is too narrow
// there for its texts (the widest entry of a list, a check box's caption) puts its
// label above a control as wide as the page. The palette and render options, which the
// filters pass on unchanged, are lists of named values: this host builds every palette
// from the picture's own colours, reduced to the colour count when there are more
// ("Optimal"), and renders every indexed pixel as its nearest palette entry ("Nearest");
// a value other than the filters' defaults keeps its number beside the name.
//
// The two values the filter passes through from its caller are, for this host: a = the
// parent window of the page (a 32-bit window handle value), b = unused. The page is
// created hidden; the filter shows it.
//
// Records (GetPageValues writes, SetPageValues reads, exactly eight):
//   0 integer format 0..11, 1 integer transparency mode 1..4, 2 integer colour count
//   0..65536, 3 integer local palettes 0..1, 4 real host percent 0..100, 5 integer
//   palette option, 6 integer render option, 7 real render level 0..1; continuous 0,
//   enabled = the control's window is enabled. A format the table does not offer, or a
//   mode the format does not allow, falls back to the table's default format (bit 0x20)
//   and the format's first allowed mode.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/host_interfaces.h"
#include "win32/user.h"

namespace kelv::host {

// Control ids on the format page.
enum FormatPageControl : int {
  kFormatCombo = 101,
  kTransparencyCombo = 102,
  kColorCountEdit = 103,
  kLocalPalettesCheck = 104,
  kHostPercentEdit = 105,
  kPaletteOptionCombo = 106,
  kRenderOptionCombo = 107,
  kRenderLevelEdit = 108,
};

// The name the format page shows for a buffer format and a transparency mode.
const char* BufferFormatName(int format);
const char* TransparencyModeName(int mode);
// The names it shows for palette and render option values ("Optimal", "Nearest (0)").
std::string PaletteOptionName(int32_t value);
std::string RenderOptionName(int32_t value);

class FormatPageHost final : public IFormatPageHost {
 public:
  FormatPageHost();
  ~FormatPageHost();
  FormatPageHost(const FormatPageHost&) = delete;
  FormatPageHost& operator=(const FormatPageHost&) = delete;

  HRESULT STDMETHODCALLTYPE FormatHostReserved0() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreatePage(uint32_t a, int32_t zero, IFormatPageHost* host,
                                       const uint32_t* capabilities, uint32_t b,
                                       int32_t* pageId) override;
  HRESULT STDMETHODCALLTYPE DestroyPage(int32_t pageId) override;
  HRESULT STDMETHODCALLTYPE GetPageWindow(int32_t pageId, HWND* out) override;
  HRESULT STDMETHODCALLTYPE GetPageValues(int32_t pageId, SettingValue* values) override;
  HRESULT STDMETHODCALLTYPE SetPageValues(int32_t pageId, const SettingValue* values) override;

  // --- for the host ---
  // The formats the page offers, and the modes it offers for the format it shows.
  std::vector<int32_t> OfferedFormats(int32_t pageId) const;
  std::vector<int32_t> OfferedModes(int32_t pageId) const;
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Called whenever the user changes a value on a page.
  std::function<void()> onChanged;

 private:
  struct Page;
  Page* Find(int32_t pageId) const;
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int32_t nextId_ = 1;
  std::map<int32_t, std::unique_ptr<Page>> pages_;
};

}  // namespace kelv::host
