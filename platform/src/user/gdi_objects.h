// The drawing objects behind HBRUSH, HPEN and HFONT handles, the stock objects, and how
// the drawing code reads them. Shared by the files of the window system's drawing code.
#pragma once

#include <memory>

#include "user/dc.h"

namespace kelv::user {

struct BrushObject {
  COLORREF color = 0;
  bool null = false;
  int sysIndex = -1;  // a system colour brush follows the current colour
};
struct PenObject {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct FontObject {
  LOGFONTA logFont{};
  std::shared_ptr<font::Font> resolved;
};

struct StockObjects {
  HGDIOBJ objects[20] = {};
  HBRUSH sysBrushes[31] = {};
};

// The stock objects and system colour brushes, made on first use and never deleted.
StockObjects& Stock();
FontObject* FindFont(HGDIOBJ h);
BrushObject* FindBrush(HGDIOBJ h);
PenObject* FindPen(HGDIOBJ h);
// The colour the DC's pen draws (false for the null pen).
bool PenColor(DeviceContext* dc, COLORREF* out);

}  // namespace kelv::user
