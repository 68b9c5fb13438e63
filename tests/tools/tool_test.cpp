// The tool base through the tools' interface: cursors from the cursor tables and the key
// flags, status texts with key names from the modifier settings, stored points.
#include "tools/tool.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"
#include "win32/registry.h"
#include "win32/resources.h"

namespace kelv::test {
namespace {

// The pencil's "lift pen" keys are set to Ctrl+Shift in the registry before the module
// loads, so that the prompt shows names read from the settings store.
class PencilKeysInRegistry : public ::testing::Environment {
 public:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main\\Tools\\Pencil", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // One DWORD holds the mask of both keys. The pencil's pressed prompts in the status table
    // print it as "Ctrl+Shift to lift pen".
    const DWORD keys = kKeyCtrl | kKeyShift;
    ASSERT_EQ(RegSetValueExA(key, "Modifiers.NoDraw", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&keys), sizeof(keys)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_NE(Api().getClassObject, nullptr);  // loads the module now
  }
};
// The initializer runs before main, so the environment is registered before googletest starts any
// test. Googletest owns the object and deletes it, and the variable is there only to make the call
// happen. The keys apply to the whole test program, not just to the tests below.
const auto* const kPencilKeys = ::testing::AddGlobalTestEnvironment(new PencilKeysInRegistry);

constexpr uint8_t kEyeDropper = 0x2D;

// Turns a cursor handle into its resource id, which can be compared with a table where a handle
// cannot. It gives 0 when the lookup fails; rows with a real cursor expect a nonzero id, so a
// failed lookup cannot pass as a match.
UINT CursorId(HCURSOR cursor) {
  UINT id = 0;
  if (!KelvCursorInfo(cursor, nullptr, nullptr, nullptr, nullptr, nullptr, &id)) return 0;
  return id;
}

// The rows fix which input wins. In draw mode only kFlagDrawAlternate changes the cursor: the
// pixel tool goes from 109 to 150, and Ctrl+Shift alone leaves 109. In selection mode add wins
// over take: both flags together give 128, the same as add alone, while take alone gives 135. A
// mode with both bits counts as draw, and path or no mode gives no cursor.
TEST(ToolCursor, ComesFromTheTableByModeAndKeys) {
  struct Case {
    uint8_t tool;
    uint32_t flags;
    int32_t mode;
    UINT cursor;  // 0: E_FAIL
  } cases[] = {
      {kPixelTool, 0, kModeDraw, 109},
      {kPixelTool, kKeyCtrl | kKeyShift, kModeDraw, 109},
      {kPixelTool, kFlagDrawAlternate, kModeDraw, 150},
      {kPixelTool, kFlagDrawAlternate | kKeyAlt, kModeDraw, 150},
      {kPixelTool, kFlagSelectionAdd, kModeDraw, 109},  // a selection bit in draw mode
      {kPixelTool, 0, kModeSelection, 110},
      {kPixelTool, kFlagSelectionAdd, kModeSelection, 128},
      {kPixelTool, kFlagSelectionTake, kModeSelection, 135},
      {kPixelTool, kFlagSelectionAdd | kFlagSelectionTake, kModeSelection, 128},
      {kPixelTool, kFlagDrawAlternate, kModeSelection, 110},
      {kPixelTool, kFlagCursorSet1 | kFlagSelectionTake, kModeSelection, 135},
      {kPixelTool, 0, kModeDraw | kModeSelection, 109},  // draw first
      {kPixelTool, 0, kModePath, 0},
      {kPixelTool, 0, 0, 0},
      {kLineTool, 0, kModeDraw, 111},
      {kLineTool, kFlagDrawAlternate, kModeDraw, 148},
      {kLineTool, kFlagSelectionAdd, kModeSelection, 130},
      {kLineTool, kFlagSelectionTake, kModeSelection, 137},
      {kRectangleTool, kKeyCtrl | kKeyShift, kModeDraw, 113},
      {kRectangleTool, kKeyCtrl | kKeyShift | kFlagDrawAlternate, kModeDraw, 144},
      {kRectangleTool, kFlagSelectionTake, kModeSelection, 133},
      {kEyeDropper, kFlagDrawAlternate, kModeDraw, 123},
      {kEyeDropper, kFlagSelectionAdd, kModeSelection, 123},
  };
  for (const Case& c : cases) {
    // A new tool for each row keeps state from an earlier query out of the next one.
    ToolObject tool(c.tool);
    ASSERT_TRUE(tool);
    ToolCanvas canvas;
    FakeToolSite site;
    int32_t point[2] = {1, 1}, second[2] = {0, 0};
    HCURSOR cursor = nullptr;
    // The mode goes in as an argument and SetMode is not called, so the cursor here does not
    // depend on a host context set beforehand.
    const HRESULT hr = tool->QueryCursor(&canvas, &site, point, second,
                                         static_cast<int32_t>(c.flags), c.mode, &cursor);
    if (c.cursor == 0) {
      EXPECT_EQ(hr, E_FAIL) << int{c.tool} << " flags " << c.flags << " mode " << c.mode;
    } else {
      EXPECT_EQ(hr, S_OK) << int{c.tool} << " flags " << c.flags << " mode " << c.mode;
      EXPECT_EQ(CursorId(cursor), c.cursor)
          << int{c.tool} << " flags " << c.flags << " mode " << c.mode;
    }
  }
}

TEST(ToolCursor, NeedsAnOutputPointer) {
  ToolObject tool(kLineTool);
  ToolCanvas canvas;
  int32_t point[2] = {1, 1};
  EXPECT_EQ(tool->QueryCursor(&canvas, nullptr, point, point, 0, kModeDraw, nullptr), E_FAIL);
}

// Prompt and info after a button-up (the cursor query writes them) or a button-down at
// (3, 4) and a move to (13, 14).
TEST(ToolStatus, TextsByToolModeAndButton) {
  // In the info texts x is 1000 and y 2000 greater than the point passed in, so (3, 4) shows as
  // 1003,2004. The size counts both end pixels: 13 - 3 + 1 = 11. A line going right and down reads
  // -45.0 because y grows downward. The ", hint" ending appears in selection mode with the button
  // up, and not in draw or path mode or while pressed.
  struct Case {
    uint8_t tool;
    uint32_t mode;
    bool down;
    const char* prompt;
    const char* info;  // null: not written
  } cases[] = {
      {kPixelTool, kModeDraw, false, "Paintbrush Tool: Click to use paintbrush", nullptr},
      {kPixelTool, kModeSelection, false,
       "Freehand Line Selection Tool: Click to use paintbrush, hint", nullptr},
      {kPixelTool, kModePath, false, "Pen Path Tool: Click to use paintbrush", nullptr},
      {kPixelTool, kModeDraw, true, "Paintbrush Tool: Ctrl+Shift to lift pen", "1013,2014"},
      {kPixelTool, kModeSelection, true, "Freehand Line Selection Tool: Ctrl+Shift to lift pen",
       "1013,2014"},
      {kLineTool, kModeDraw, false, "Line Tool: Alt to use last drawn object", nullptr},
      {kLineTool, kModeSelection, false, "Line Selection Tool: Alt to use last drawn object, hint",
       nullptr},
      {kLineTool, kModePath, false, "Line Path Tool: Alt to use last drawn object", nullptr},
      {kLineTool, kModeDraw, true,
       "Line Tool: Alt to move, Ctrl to restrict rotation, Shift from center",
       "(1003,2004), (1013,2014), -45.0\xB0 -> 11x11"},
      {kRectangleTool, kModeDraw, false, "Rectangle Tool: Alt to use last drawn object", nullptr},
      {kRectangleTool, kModeSelection, false,
       "Rectangular Selection Tool: Alt to use last drawn object, hint", nullptr},
      {kRectangleTool, kModeDraw, true,
       "Rectangle Tool: Alt to move, Ctrl to rotate, Shift from center",
       "(1003,2004), (1013,2014), 0.0\xB0 -> 11x11, [1.000]"},
      {kEllipseTool, kModeSelection, true,
       "Elliptical Selection Tool: Alt to move, Ctrl to rotate, Shift from center",
       "(1003,2004), (1013,2014), 0.0\xB0 -> 11x11, [1.000]"},
      {kPolygonTool, kModeDraw, false, "Polygon Tool: Alt to use last drawn object", nullptr},
      {kClosedShapeTool, kModeDraw, false, "Closed Shape Tool: Click to draw freehand shapes",
       nullptr},
      {kClosedShapeTool, kModeSelection, false,
       "Lasso Selection Tool: Click to draw freehand shapes, hint", nullptr},
      {kClosedShapeTool, kModeDraw, true, "Closed Shape Tool: Alt to lift pen", "1013,2014"},
      {kPaintTool, kModeSelection, false, "Magic Wand Selection Tool: Click to fill area, hint",
       nullptr},
      {kPaintTool, kModeDraw, true, "Paint Tool: Release to fill area", "1013,2014"},
      {kZoomTool, kModeDraw, false, "Zoom Tool: zoom", nullptr},
      {kZoomTool, kModeDraw, true, "Zoom Tool: zoom", "1013,2014, [150%]"},
      {kEyeDropper, kModeDraw, false, "Eye Dropper Tool: pick", nullptr},
  };
  for (const Case& c : cases) {
    ToolObject tool(c.tool);
    ASSERT_TRUE(tool);
    // ButtonDown and MouseMove take no mode argument, so the mode must be set before them.
    tool.SetMode(c.mode);
    ToolCanvas canvas;
    FakeToolSite site;
    // The site and the canvas share one services object, so a text is recorded in the same place
    // whichever of them the tool writes through.
    site.services = &canvas.services;
    int32_t second[2] = {0, 0};
    if (c.down) {
      int32_t p[2] = {3, 4}, q[2] = {13, 14};
      tool->ButtonDown(&canvas, &site, p, second, 0);
      // The expected info texts end at the moved point, (13, 14), so the press alone would not
      // produce them.
      tool->MouseMove(&canvas, &site, q, second, 0);
    } else {
      int32_t p[2] = {3, 4};
      HCURSOR cursor = nullptr;
      tool->QueryCursor(&canvas, &site, p, second, 0, static_cast<int32_t>(c.mode), &cursor);
    }
    EXPECT_EQ(canvas.services.prompt, c.prompt) << int{c.tool} << " mode " << c.mode;
    // "<unset>" stands for an info text that was not written, which keeps it apart from one
    // written as empty.
    EXPECT_EQ(canvas.services.info, c.info ? c.info : "<unset>")
        << int{c.tool} << " mode " << c.mode;
  }
}

TEST(ToolStatus, CursorQueryWhilePressedLeavesTheTexts) {
  ToolObject tool(kPixelTool);
  tool.SetMode(kModeDraw);
  ToolCanvas canvas;
  FakeToolSite site;
  int32_t p[2] = {3, 4}, second[2] = {0, 0};
  tool->ButtonDown(&canvas, &site, p, second, 0);
  // Counting the prompts also catches a second write of the same text, which comparing the last
  // prompt would miss.
  const size_t prompts = canvas.services.prompts.size();
  HCURSOR cursor = nullptr;
  EXPECT_EQ(tool->QueryCursor(&canvas, &site, p, second, 0, kModeDraw, &cursor), S_OK);
  EXPECT_EQ(canvas.services.prompts.size(), prompts);
}

TEST(ToolStatus, PageCreationWritesTheButtonUpPrompt) {
  // The page site carries the services like the canvas; no site means no info text.
  ToolObject tool(kLineTool);
  ToolPageSite site;
  EXPECT_EQ(tool->CreateOptionPage(&site, nullptr), S_OK);
  EXPECT_EQ(site.services.prompt, "Line Tool: Alt to use last drawn object");
  // The page is destroyed while its site still exists. Locals go in reverse order, so the site,
  // declared after the tool, would be gone before the tool's release.
  EXPECT_EQ(tool->DestroyOptionPage(), S_OK);
}

// A pixel p becomes p * 16384 + 8192, the half step being the centre: 1 gives 24576 and -1 gives
// -8192. 131071 is the last pixel that fits, at 2147475456; the next would pass the 32-bit limit.
// Values beyond the range stop at INT32_MAX or INT32_MIN instead of wrapping round.
TEST(ToolPoints, PixelsBecomeCentresInFixedPoint) {
  struct Case {
    int32_t pixel;
    int32_t fixed;
  } cases[] = {{0, 8192},           {1, 24576},
               {-1, -8192},         {131071, 131071 * 16384 + 8192},
               {200000, INT32_MAX}, {-200000, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(PixelToFixed(c.pixel), c.fixed) << c.pixel;
}

// Extra keys do not matter, but each key of the mask must be down. The zero mask needs its own
// rule, since a plain (keys & mask) == mask test would be true for it whatever is pressed.
TEST(ToolKeys, HoldingAMaskNeedsAllOfItsKeys) {
  EXPECT_TRUE(HoldsKeys(kKeyCtrl | kKeyShift, kKeyCtrl));
  EXPECT_FALSE(HoldsKeys(kKeyCtrl, kKeyCtrl | kKeyShift));
  EXPECT_FALSE(HoldsKeys(kKeyCtrl, 0));  // a zero mask is off
  EXPECT_TRUE(HoldsKeys(kKeyCtrl | kKeyShift | kKeyAlt, kKeyAlt | kKeyShift));
}

TEST(ToolFlags, SlotTwentyOneGivesTheClassValues) {
  // Both start at -1, a value neither tool gives, so an output the first call leaves unwritten
  // fails the checks.
  int32_t flags[2] = {-1, -1};
  ToolObject pixel(kPixelTool);
  EXPECT_EQ(pixel->GetToolFlags(flags), S_OK);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  ToolObject line(kLineTool);
  EXPECT_EQ(line->GetToolFlags(flags), S_OK);
  EXPECT_EQ(flags[0], 2);
  EXPECT_EQ(flags[1], 1);
}

}  // namespace
}  // namespace kelv::test
