// The ten tools: descriptors (names, page, bitmaps, cursor tables, slot-21 values,
// setting counts) and create functions.
#include "server/class_list.h"
#include "tools/closed_shape_tool.h"
#include "tools/ellipse_tool.h"
#include "tools/eye_dropper_tool.h"
#include "tools/line_tool.h"
#include "tools/paint_tool.h"
#include "tools/pixel_tool.h"
#include "tools/polygon_tool.h"
#include "tools/rectangle_tool.h"
#include "tools/text_tool.h"
#include "tools/tool.h"
#include "tools/zoom_tool.h"

namespace kelv {
namespace {

// Turns one table row per tool into a constant descriptor and a create function. KELV_TOOLS hands
// each row to KELV_DEFINE, whose function passes the descriptor and the tool's class to
// CreatePluginObject. MakeTool spreads the row's values over the descriptor and lays out the
// cursor tables the way ChooseToolCursor indexes them.
struct CursorHalf {
  uint32_t main;  // entries 0 to 7
  uint32_t entry8;
  uint32_t entry9;
};

// Being constexpr, it lets each descriptor be built at compile time. The descriptor starts zeroed,
// so fields not assigned below stay 0.
constexpr ToolDescriptor MakeTool(bool selectionMode, uint32_t name0, uint32_t name1,
                                  uint32_t name2, uint32_t dialogId, uint32_t bitmap0,
                                  uint32_t bitmap1, uint32_t bitmap2, CursorHalf draw,
                                  CursorHalf selection, int32_t flags0, int32_t flags1,
                                  uint32_t settingCount) {
  ToolDescriptor d{};
  // 768 is 0x300, the draw and selection bits of ToolMode together; 256 is 0x100, the draw bit
  // alone.
  d.categoryFlags = selectionMode ? 768 : 256;
  d.documentTypes = 3;
  d.nameIds[0] = name0;
  d.nameIds[1] = name1;
  d.nameIds[2] = name2;
  d.dialogId = dialogId;
  d.bitmapIds[0] = d.bitmapCopy[0] = bitmap0;
  d.bitmapIds[1] = d.bitmapCopy[1] = bitmap1;
  d.bitmapIds[2] = d.bitmapCopy[2] = bitmap2;
  // Both cursor sets are equal in every tool.
  for (auto& set : d.cursors) {
    // The eight key entries of a half share one cursor, so held keys do not change it. For the
    // pixel tool, entries 0 to 8 are 109 and entry 9 is 150, then 10 to 17 are 110, 18 is 128 and
    // 19 is 135. Draw mode thus shows 109 with or without Ctrl and 150 with kFlagDrawAlternate.
    for (int i = 0; i < 8; ++i) {
      set[i] = draw.main;
      set[10 + i] = selection.main;
    }
    set[8] = draw.entry8;
    set[9] = draw.entry9;
    set[18] = selection.entry8;
    set[19] = selection.entry9;
  }
  // Tool::GetToolFlags hands these two values to the host unchanged.
  d.toolFlags[0] = flags0;
  d.toolFlags[1] = flags1;
  d.settingCount = settingCount;
  d.settings = nullptr;
  return d;
}

}  // namespace

// word, class, selection mode, names, dialog, bitmaps, draw cursors, selection cursors,
// slot-21 values, settings
#define KELV_TOOLS(X)                                                                              \
  X(BMPDrawPixel, PixelTool, true, 24, 25, 26, 151, 102, 109, 111, (109, 109, 150),                \
    (110, 128, 135), 0, 1, 1)                                                                      \
  X(BMPDrawLine, LineTool, true, 21, 22, 23, 151, 103, 133, 0, (111, 111, 148), (112, 130, 137),   \
    2, 1, 4)                                                                                       \
  X(BMPDrawRectangle, RectangleTool, true, 45, 46, 0, 130, 116, 131, 0, (113, 113, 144),           \
    (114, 126, 133), 2, 0, 6)                                                                      \
  X(BMPDrawEllipse, EllipseTool, true, 47, 48, 0, 131, 114, 127, 0, (115, 115, 145),               \
    (116, 132, 139), 2, 0, 5)                                                                      \
  X(BMPPolygonTool, PolygonTool, true, 76, 77, 0, 126, 143, 144, 0, (124, 124, 151),               \
    (125, 127, 134), 2, 0, 7)                                                                      \
  X(BMPClosedShapeTool, ClosedShapeTool, true, 73, 74, 75, 151, 146, 145, 0, (140, 140, 147),      \
    (141, 142, 143), 2, 0, 1)                                                                      \
  X(BMPDrawFont, TextTool, true, 35, 36, 37, 106, 117, 119, 118, (117, 117, 146), (118, 131, 138), \
    0, 0, 5)                                                                                       \
  X(BMPDrawPaint, PaintTool, true, 49, 50, 0, 127, 124, 129, 0, (120, 120, 149), (121, 129, 136),  \
    0, 2, 4)                                                                                       \
  X(BMPEyeDropper, EyeDropperTool, false, 87, 0, 0, 151, 155, 0, 0, (123, 123, 123),               \
    (123, 123, 123), 4, 0, 2)                                                                      \
  X(BMPZoom, ZoomTool, false, 51, 0, 0, 151, 125, 0, 0, (119, 119, 119), (119, 119, 119), 4, 0, 0)

// A row writes its cursors in parentheses so that their commas stay inside one macro argument.
// Placed before that argument, this name turns (109, 109, 150) into a CursorHalf with main 109,
// entry8 109 and entry9 150.
#define KELV_HALF(main, entry8, entry9) \
  CursorHalf {                          \
    main, entry8, entry9                \
  }
// The static descriptor lasts as long as the module, so objects can go on referring to it after
// the create function returns. The parameters must keep the column order of the rows: most are
// plain numbers, and two swapped ones would still compile.
#define KELV_DEFINE(word, cls, selectionMode, n0, n1, n2, dialogId, b0, b1, b2, draw, sel, f0, f1, \
                    count)                                                                         \
  HRESULT Create##word(IUnknown* outer, void** out) {                                              \
    static constexpr ToolDescriptor kDescriptor =                                                  \
        MakeTool(selectionMode, n0, n1, n2, dialogId, b0, b1, b2, KELV_HALF draw, KELV_HALF sel,   \
                 f0, f1, count);                                                                   \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                                       \
  }
// Each row becomes one function, for example CreateBMPZoom, which creates a ZoomTool. A new tool
// needs a row here and the header of its class above.
KELV_TOOLS(KELV_DEFINE)
#undef KELV_DEFINE
#undef KELV_HALF

}  // namespace kelv
