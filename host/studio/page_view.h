// A plug-in's option page (and an export filter's format page beside it) built on the
// headless window system for the studio: painted as a picture, described as a map of
// its controls, and operated by the mouse and key messages the page sends. Everything
// here runs on the window thread (host/studio/window_thread.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "host/page_frame.h"
#include "host/plugin_catalog.h"
#include "host/setting_list.h"
#include "server/plugin_interfaces.h"

namespace kelv::host::studio {

// One window of a page as the browser places it: frame coordinates in pixels.
struct PageControl {
  int id = 0;
  std::string className;
  std::string text;
  RECT rect{};
  bool enabled = false;
  bool focused = false;
  std::vector<std::string> items;  // combo and list boxes
  int selected = -1;               // combo and list boxes
  bool swatch = false;             // a host colour control
};

// The input the page sends, in frame coordinates.
struct PageInput {
  std::string kind;  // down, move, up, dblclick, wheel, key, char, pick, color
  int x = 0;
  int y = 0;
  int delta = 0;  // wheel: multiples of 120 away from the user
  int key = 0;    // key: a virtual key; char: the character code
  bool keyUp = false;
  bool shift = false;
  bool ctrl = false;
  int index = -1;   // pick: the item
  Pixel64 color{};  // color: the colour picked
};

class PageView {
 public:
  PageView() = default;
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  ~PageView() { Close(); }

  // Builds the pages of the plug-in object (which must answer IPluginOptions).
  Status Open(IPluginOptions* plugin, bool exporter);
  void Close();
  bool open() const { return page_.frame != nullptr; }

  int width() const { return page_.width; }
  int height() const { return page_.height; }
  // The frame painted as an 8-bit RGBA PNG.
  std::string Png() const;
  std::vector<PageControl> Controls() const;
  // Delivers input; false with a reason when it cannot be delivered.
  bool Deliver(const PageInput& input, std::string& error);
  // The settings the page shows now (empty when the plug-in gives none).
  SettingList Settings() const;
  int changes() const { return page_.site.settingsChangedCount(); }
  PageSite& site() { return page_.site; }

 private:
  HWND WindowAt(POINT framePoint, POINT& local) const;
  void Mouse(UINT message, POINT framePoint, WPARAM keys);

  PageFrame page_;
};

}  // namespace kelv::host::studio
