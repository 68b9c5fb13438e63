// What a host keeps while a plug-in's pages are open on the headless window system: a
// frame window with one panel for the option page and, for an export filter, a second
// panel beside it for the format page.
#pragma once

#include <cstdint>
#include <vector>

#include "host/com_ptr.h"
#include "host/format_page.h"
#include "host/page_site.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

struct PageFrame {
  PageSite site;
  FormatPageHost formats;
  ComPtr<IPluginOptions> plugin;
  ComPtr<IBitmapExportFilter> exporter;  // set for an export filter's format page
  HWND frame = nullptr;
  HWND optionPanel = nullptr;
  HWND formatPanel = nullptr;
  int width = 0;
  int height = 0;

  PageFrame() = default;
  PageFrame(const PageFrame&) = delete;
  PageFrame& operator=(const PageFrame&) = delete;
  ~PageFrame() { Close(); }

  // Builds the pages of plugin (and of exporter when set), each panelWidth by
  // panelHeight pixels, the format page to the right of the option page. False when a
  // window cannot be made.
  bool Open(int panelWidth, int panelHeight);
  // Destroys the pages and the windows, and lets go of the plug-in.
  void Close();

  // The pages' windows: the panels' children.
  HWND OptionPage() const { return optionPanel ? GetWindow(optionPanel, GW_CHILD) : nullptr; }
  HWND FormatPage() const { return formatPanel ? GetWindow(formatPanel, GW_CHILD) : nullptr; }

  // The frame painted, width * height pixels as 0xAARRGGBB; false when it cannot be.
  bool Paint(std::vector<uint32_t>& pixels) const;
};

}  // namespace kelv::host
