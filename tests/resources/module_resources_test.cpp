// The module's compiled resources: every string, bitmap, cursor and dialog the
// plug-ins name is there with the expected content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/module_resources.h"
#include "resources/resource_ids.h"

namespace {

using kelv::res::BitmapEntry;
using kelv::res::CursorEntry;
using kelv::res::DialogControl;
using kelv::res::DialogTemplate;
using kelv::res::StringEntry;

// Pixels are 0xAARRGGBB, so this is opaque #C0C0C0, the light grey that the toolbar pictures use
// as their background.
constexpr uint32_t kButtonFace = 0xFFC0C0C0;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsTabStop = 0x00010000;
// Child, clip siblings, clip children, control dialog, set font.
constexpr uint32_t kPageStyle = 0x46000440;

// A plain linear search, so it works even when the table is not sorted; the order has a test of
// its own. The result points into the module's table and is null for an unknown id, which callers
// must check before using it.
const StringEntry* FindString(uint32_t id) {
  const auto& r = kKelvMainResources;
  for (uint32_t i = 0; i < r.stringCount; ++i) {
    if (r.strings[i].id == id) return &r.strings[i];
  }
  return nullptr;
}

const BitmapEntry* FindBitmap(uint32_t id) {
  const auto& r = kKelvMainResources;
  for (uint32_t i = 0; i < r.bitmapCount; ++i) {
    if (r.bitmaps[i].id == id) return &r.bitmaps[i];
  }
  return nullptr;
}

// Ids are unique within one kind of resource, not across kinds: 109 is both a toolbar bitmap and a
// cursor. That is why each table has its own lookup.
const CursorEntry* FindCursor(uint32_t id) {
  const auto& r = kKelvMainResources;
  for (uint32_t i = 0; i < r.cursorCount; ++i) {
    if (r.cursors[i].id == id) return &r.cursors[i];
  }
  return nullptr;
}

const DialogTemplate* FindDialog(uint32_t id) {
  const auto& r = kKelvMainResources;
  for (uint32_t i = 0; i < r.dialogCount; ++i) {
    if (r.dialogs[i].id == id) return &r.dialogs[i];
  }
  return nullptr;
}

// Control ids mean something within their dialog alone, so the search takes the template rather
// than an id by itself.
const DialogControl* FindControl(const DialogTemplate& d, uint32_t id) {
  for (uint32_t i = 0; i < d.controlCount; ++i) {
    if (d.controls[i].id == id) return &d.controls[i];
  }
  return nullptr;
}

// Every string the plug-in descriptors, the module object and the tools name, with
// the text the host sees.
struct StringCase {
  uint32_t id;
  const char* text;
};

// Import and export have separate ids even where the text is the same, as with "bmp" under 2 and
// 4, and both are checked. In the status formats the % specifiers are part of the expected text:
// their number, order and type have to fit the arguments that are formatted with them.
const StringCase kStrings[] = {
    // Module object.
    {18, "Kelvane_Main"},
    {129, "Talix Kelvane 1.0a Main Plugins"},
    // File filters: names, descriptions, extensions.
    {64, "BMP Import"},
    {1, "Bitmap Files"},
    {2, "bmp"},
    {65, "AVI Import"},
    {5, "AVI Files"},
    {6, "avi"},
    {67, "JPG Import"},
    {13, "Joint Picture Experts Group JPG Files"},
    {14, "jpg"},
    {66, "GIF Import"},
    {9, "Compuserve GIF Files"},
    {10, "gif"},
    {68, "PSD Import"},
    {38, "Photoshop File"},
    {39, "psd"},
    {92, "PNG Import"},
    {93, "PNG File"},
    {94, "png"},
    {126, "Kelvane Import"},
    {125, "Kelvane File"},
    {124, "kvd"},
    {69, "BMP Export"},
    {3, "Windows Bitmap File"},
    {4, "bmp"},
    {72, "AVI Export"},
    {7, "AVI File"},
    {8, "avi"},
    {70, "JPG Export"},
    {15, "Joint Picture Experts Group JPG File"},
    {16, "jpg"},
    {71, "GIF Export"},
    {11, "Compuserve GIF File"},
    {12, "gif"},
    {95, "PNG Export"},
    {96, "PNG File"},
    {97, "png"},
    {123, "Kelvane Export"},
    {122, "Kelvane File"},
    {121, "kvd"},
    // Brushes.
    {17, "Round"},
    {62, "Rectangular"},
    // Tools, per mode.
    {24, "Paintbrush"},
    {25, "Freehand Line Selection"},
    {26, "Pen Path"},
    {21, "Line"},
    {22, "Line Selection"},
    {23, "Line Path"},
    {45, "Rectangle"},
    {46, "Rectangular Selection"},
    {47, "Ellipse"},
    {48, "Elliptical Selection"},
    {76, "Polygon"},
    {77, "Polygon Selection"},
    {73, "Closed Shape"},
    {74, "Lasso Selection"},
    {75, "Closed Path"},
    {35, "Text"},
    {36, "Text Selection"},
    {37, "Font Path"},
    {49, "Paint"},
    {50, "Magic Wand Selection"},
    {87, "Eye Dropper"},
    {51, "Zoom"},
    // Color filters.
    {29, "Solid Color"},
    {78, "Sharpen"},
    {30, "Blur"},
    {140, "Gaussian Blur"},
    {42, "Emboss"},
    {81, "Colorize"},
    {60, "Brightness/Contrast"},
    {53, "Grayscale"},
    {79, "Gamma Correction"},
    {82, "Dilate"},
    {83, "Erode"},
    {141, "Fade"},
    {142, "Invert Colors"},
    {85, "Flip"},
    {91, "Mirror"},
    {63, "Drop Shadow"},
    {59, "Move"},
    {90, "Stretch/Shrink"},
    {88, "Rotate"},
    {103, "Random Noise"},
    {52, "Linear Gradient"},
    {99, "Elliptical Gradient"},
    // Transitions.
    {40, "Fade"},
    {61, "Slide In/Out"},
    {43, "Wave In"},
    {135, "Dissolve"},
    {136, "Mosaic"},
    {137, "Wipe"},
    {138, "Slats"},
    {139, "Clock"},
    // Selection modifiers.
    {132, "Feather"},
    {133, "Expand"},
    {134, "Contract"},
    // Status formats of the tools.
    {100, "(%d,%d), (%d,%d), %1.1f%c -> %dx%d, [%2.3f]"},
    {104, "%s Tool: %s to use last drawn object"},
    {105, "%s Tool: %s to move, %s to rotate, %s from center"},
    {106, "%s Tool: %s to use last drawn object"},
    {107, "%s Tool: %s to move, %s to restrict rotation, %s from center"},
    {108, "(%d,%d), (%d,%d), %1.1f%c -> %dx%d"},
    {109, "%s Tool: Click to draw freehand shapes"},
    {110, "%s Tool: %s to lift pen"},
    {111, "%d,%d"},
    {112, "%s Tool: Click to use paintbrush"},
    {113, "%s Tool: %s to lift pen"},
    {114, "%d,%d"},
    {115, "%s Tool: Click and drag to place text"},
    {116, "%s Tool: Release to drop text"},
    {117, "%d,%d"},
    {118, "%s Tool: Click to fill area"},
    {119, "%s Tool: Release to fill area"},
    {120, "%d,%d"},
    {127, "%s Tool: %s"},
    {128, "%d,%d, [%s]"},
    {130, "%s Tool: %s"},
    {131, "%d,%d, [%d%%]"},
    // The text tool's initial RTF.
    {98,
     "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl {\\f0\\fnil\\fcharset0 Arial;}}\n"
     "\\uc1\\pard\\f0\\fs32 Enter text on \"Tool Page\"\\fs16\\par\n}"},
    // Key names of the prompts (ids of the module's own range).
    {IDS_KEY_CTRL, "Ctrl"},
    {IDS_KEY_SHIFT, "Shift"},
    {IDS_KEY_ALT, "Alt"},
};

// Works from the expectations to the table, so a string that is in the module but not listed above
// goes unnoticed.
TEST(ModuleResources, EveryNamedStringHasItsText) {
  for (const StringCase& c : kStrings) {
    SCOPED_TRACE("string " + std::to_string(c.id));
    const StringEntry* s = FindString(c.id);
    // Fatal, because the next line reads through the pointer. The test therefore stops at the
    // first missing string, and the trace names its id.
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->text, c.text);
  }
}

TEST(ModuleResources, TablesAreSortedWithoutDuplicates) {
  const auto& r = kKelvMainResources;
  // A generic lambda, since the four entry types share no more than their id member here. A fatal
  // failure leaves the lambda and not the test, so an empty table does not keep the others from
  // being checked.
  auto check = [](auto* items, uint32_t count, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_GT(count, 0u);
    // Comparing neighbours with a strict "less than" covers both claims at once: a swapped pair
    // fails, and so does an equal one. The loop starts at 1 because entry 0 has no predecessor.
    for (uint32_t i = 1; i < count; ++i) EXPECT_LT(items[i - 1].id, items[i].id) << "entry " << i;
  };
  check(r.strings, r.stringCount, "strings");
  check(r.bitmaps, r.bitmapCount, "bitmaps");
  check(r.cursors, r.cursorCount, "cursors");
  check(r.dialogs, r.dialogCount, "dialogs");
}

// GetNames loads into 100-byte buffers and GetTypeStrings into 100 and 10
// characters: every name, description and extension must fit with its terminator.
TEST(ModuleResources, NamesFitTheBuffersTheyAreLoadedInto) {
  for (const StringCase& c : kStrings) {
    if (c.id == IDS_TEXT_DEFAULT_RTF) continue;  // streamed into the editor, not a name
    SCOPED_TRACE("string " + std::to_string(c.id));
    // The terminator needs a place too, so at most 99 characters fit into 100. The length is taken
    // from the expected text, which the first test ties to the module's own.
    EXPECT_LT(std::strlen(c.text), 100u);
  }
  // The ids of the extension strings in the table above, for import and export. They go into the
  // smaller buffer, which leaves room for 9 characters and the terminator.
  for (uint32_t ext : {2, 4, 6, 8, 10, 12, 14, 16, 39, 94, 97, 121, 124}) {
    ASSERT_NE(FindString(ext), nullptr);
    EXPECT_LT(std::strlen(FindString(ext)->text), 10u) << "extension " << ext;
  }
}

// Bitmap ids of the color filter, brush and tool descriptors (the solid color
// filter, the transitions, the selection modifiers and the file filters name none).
const uint32_t kToolbarBitmaps[] = {
    // Color filters.
    151, 140, 165, 136, 150, 135, 138, 152, 147, 148, 166, 167, 154, 157, 164, 139, 159, 158, 163,
    137, 162,
    // Brushes.
    141, 142,
    // Tools: draw, selection and path mode.
    102, 109, 111, 103, 133, 116, 131, 114, 127, 143, 144, 146, 145, 117, 119, 118, 124, 129, 155,
    125};

TEST(ModuleResources, EveryDescriptorBitmapIsAnOpaqueButtonFaceIcon) {
  for (uint32_t id : kToolbarBitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(id));
    const BitmapEntry* b = FindBitmap(id);
    ASSERT_NE(b, nullptr);
    // The pixel loop below reads 256 entries, so a wrong size has to end the test before it.
    ASSERT_EQ(b->width, 16);
    ASSERT_EQ(b->height, 16);
    int face = 0;
    int distinct = 0;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 16 * 16; ++i) {
      const uint32_t p = b->pixels[i];
      EXPECT_EQ(p >> 24, 0xFFu) << "pixel " << i << " is not opaque";
      if (p == kButtonFace) ++face;
      // Collects the colours met so far; a linear search is enough for 256 pixels.
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
        seen.push_back(p);
        ++distinct;
      }
    }
    // The background is the button face, so LR_LOADMAP3DCOLORS maps it; and there
    // is a picture on it.
    EXPECT_GE(face, 16);
    // The button face is one colour, so a second one means that something is drawn. A blank icon
    // would have 256 face pixels but only 1 distinct colour.
    EXPECT_GE(distinct, 2);
  }
}

TEST(ModuleResources, NoTwoToolbarBitmapsAreTheSamePicture) {
  for (size_t i = 0; i < std::size(kToolbarBitmaps); ++i) {
    // Starting behind i compares each pair once and no entry with itself. An id listed twice in
    // the table would still fail, because its picture equals itself.
    for (size_t j = i + 1; j < std::size(kToolbarBitmaps); ++j) {
      const BitmapEntry* a = FindBitmap(kToolbarBitmaps[i]);
      const BitmapEntry* b = FindBitmap(kToolbarBitmaps[j]);
      ASSERT_TRUE(a && b);
      // Compares 16 x 16 pixels as raw memory and relies on both pictures having that size, which
      // the previous test checks.
      EXPECT_NE(0, std::memcmp(a->pixels, b->pixels, 16 * 16 * sizeof(uint32_t)))
          << "bitmaps " << a->id << " and " << b->id;
    }
  }
}

TEST(ModuleResources, RichTextToolbarHasSixImages) {
  const BitmapEntry* b = FindBitmap(IDB_RICH_TEXT_TOOLBAR);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 6 * 16);
  EXPECT_EQ(b->height, 16);
  // Each image draws something on the button face.
  for (int image = 0; image < 6; ++image) {
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
      // The six images lie side by side in one strip 96 pixels wide, so a row of the strip passes
      // through all of them. Pixel (3, 1) of image 2 is at 1 * 96 + 2 * 16 + 3 = 131. The
      // comparison adds 1 for each pixel that is not background.
      for (int x = 0; x < 16; ++x) ink += b->pixels[y * b->width + image * 16 + x] != kButtonFace;
    }
    EXPECT_GT(ink, 8) << "image " << image;
  }
}

// The cursor columns of the tool table: entries 0 to 7 and 9 of the draw half,
// entries 0 to 7, 8 and 9 of the selection half.
struct ToolCursors {
  // A label for the failure trace; the tests do not look anything up by it.
  const char* tool;
  uint32_t draw, drawAlternate, select, selectAdd, selectSubtract;
};

// Eight tools with five cursors of their own and two with a single one make 42 ids. These are
// exactly 109 to 151 without 122, which the range loop further down depends on, so a change here
// may need one there.
const ToolCursors kToolCursors[] = {
    {"BMPDrawPixel", 109, 150, 110, 128, 135},     {"BMPDrawLine", 111, 148, 112, 130, 137},
    {"BMPDrawRectangle", 113, 144, 114, 126, 133}, {"BMPDrawEllipse", 115, 145, 116, 132, 139},
    {"BMPPolygonTool", 124, 151, 125, 127, 134},   {"BMPClosedShapeTool", 140, 147, 141, 142, 143},
    {"BMPDrawFont", 117, 146, 118, 131, 138},      {"BMPDrawPaint", 120, 149, 121, 129, 136},
    {"BMPEyeDropper", 123, 123, 123, 123, 123},    {"BMPZoom", 119, 119, 119, 119, 119},
};

// Its fatal checks return from this function and not from the calling test, so one bad cursor does
// not hide the next. The trace adds the id to each message.
void ExpectUsableCursor(uint32_t id) {
  SCOPED_TRACE("cursor " + std::to_string(id));
  const CursorEntry* c = FindCursor(id);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->width, 32);
  ASSERT_EQ(c->height, 32);
  // The hot spot is used as an index into the pixels below, so it must lie within 0..31 in both
  // directions before that read.
  ASSERT_GE(c->hotX, 0);
  ASSERT_GE(c->hotY, 0);
  ASSERT_LT(c->hotX, 32);
  ASSERT_LT(c->hotY, 32);
  // The hot spot is on a drawn, dark pixel, and most of the cursor is see-through.
  const uint32_t hot = c->pixels[c->hotY * 32 + c->hotX];
  EXPECT_EQ(hot, 0xFF000000u);
  int clear = 0;
  // Counts pixels whose alpha byte is 0, whatever their colour bits. More than 512 of the 1024 are
  // needed.
  for (int i = 0; i < 32 * 32; ++i) clear += (c->pixels[i] >> 24) == 0;
  EXPECT_GT(clear, 32 * 32 / 2);
}

TEST(ModuleResources, EveryToolCursorExistsWithAHotSpotOnItsPicture) {
  for (const ToolCursors& t : kToolCursors) {
    SCOPED_TRACE(t.tool);
    for (uint32_t id : {t.draw, t.drawAlternate, t.select, t.selectAdd, t.selectSubtract}) {
      ExpectUsableCursor(id);
    }
  }
  // Every cursor resource 109 to 151 that the table names, and no other.
  for (uint32_t id = 109; id <= 151; ++id) {
    // The one id in the range that no tool names. It must stay absent, so a cursor added under it
    // fails the test.
    if (id == 122) {
      EXPECT_EQ(FindCursor(id), nullptr);
      continue;
    }
    ExpectUsableCursor(id);
  }
}

TEST(ModuleResources, SelectionCursorsDifferFromDrawCursors) {
  for (const ToolCursors& t : kToolCursors) {
    if (t.draw == t.select) continue;  // the eye dropper and the zoom have one cursor
    SCOPED_TRACE(t.tool);
    const uint32_t ids[] = {t.draw, t.drawAlternate, t.select, t.selectAdd, t.selectSubtract};
    // Goes through the ten pairs of a tool's five cursors, so the add and subtract variants have
    // to differ from each other as well as from the draw cursor.
    for (size_t i = 0; i < 5; ++i) {
      for (size_t j = i + 1; j < 5; ++j) {
        const CursorEntry* a = FindCursor(ids[i]);
        const CursorEntry* b = FindCursor(ids[j]);
        ASSERT_TRUE(a && b);
        int differing = 0;
        for (int p = 0; p < 32 * 32; ++p) differing += a->pixels[p] != b->pixels[p];
        // More than 10 pixels must differ, so two cursors that are apart by a few stray pixels
        // still count as the same.
        EXPECT_GT(differing, 10) << "cursors " << a->id << " and " << b->id;
      }
    }
  }
}

TEST(ModuleResources, NoSettingsPageIsAChildPageWithItsCentredText) {
  const DialogTemplate* d = FindDialog(IDD_NO_SETTINGS);
  ASSERT_NE(d, nullptr);
  // The whole style is compared, not single bits, so an additional flag fails too.
  EXPECT_EQ(d->style, kPageStyle);
  EXPECT_EQ(d->exStyle, 0u);
  // The caption has to be an empty string; a null pointer would not compare equal here.
  EXPECT_STREQ(d->caption, "");
  EXPECT_STREQ(d->fontName, "MS Sans Serif");
  EXPECT_EQ(d->pointSize, 8);
  EXPECT_EQ(d->cx, 106);
  EXPECT_EQ(d->cy, 151);
  // Checked fatally before the first control is read.
  ASSERT_EQ(d->controlCount, 1u);
  const DialogControl& c = d->controls[0];
  EXPECT_EQ(c.id, 1215u);
  EXPECT_STREQ(c.className, "STATIC");
  EXPECT_STREQ(c.text, "No settings to configure");
  // The low five bits of a static control's style hold one type value, not separate flags. They
  // are masked out and compared as a whole, because testing bit 0 alone would also accept other
  // types, such as 7 for SS_BLACKFRAME.
  EXPECT_EQ(c.style & 0x1Fu, 0x1u) << "SS_CENTER";
  EXPECT_EQ(c.style & (kWsChild | kWsVisible), kWsChild | kWsVisible);
}

TEST(ModuleResources, SliderDialogIsAnEmptyChildPage) {
  const DialogTemplate* d = FindDialog(IDD_SLIDER);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->style, kPageStyle);
  EXPECT_EQ(d->controlCount, 0u);
  EXPECT_GT(d->cx, 0);
  EXPECT_GT(d->cy, 0);
}

TEST(ModuleResources, RichTextPageHoldsItsFourControls) {
  const DialogTemplate* d = FindDialog(IDD_RICH_TEXT);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->style, kPageStyle);
  EXPECT_EQ(d->cx, 115);
  EXPECT_EQ(d->cy, 91);
  ASSERT_EQ(d->controlCount, 4u);

  const DialogControl* font = FindControl(*d, IDC_RICH_TEXT_FONT);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->className, "COMBOBOX");
  // A combo box keeps its type in the low two bits: 1 simple, 2 drop-down, 3 drop-down list.
  // Comparing the masked value tells 3 from 2, which share a bit. CBS_SORT below is a real flag,
  // so testing its bit is enough.
  EXPECT_EQ(font->style & 0x3u, 0x3u) << "CBS_DROPDOWNLIST";
  EXPECT_NE(font->style & 0x100u, 0u) << "CBS_SORT";

  const DialogControl* size = FindControl(*d, IDC_RICH_TEXT_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_STREQ(size->className, "COMBOBOX");
  // Must be exactly 2: with 3 the field could not be typed into, and a size missing from the list
  // could not be entered.
  EXPECT_EQ(size->style & 0x3u, 0x2u) << "CBS_DROPDOWN, an edit field with a list";

  const DialogControl* bar = FindControl(*d, IDC_RICH_TEXT_TOOLBAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_STREQ(bar->className, "STATIC");
  EXPECT_EQ(bar->style & 0x1Fu, 0x7u) << "placeholder: SS_BLACKFRAME";

  const DialogControl* editor = FindControl(*d, IDC_RICH_TEXT_EDITOR);
  ASSERT_NE(editor, nullptr);
  EXPECT_STREQ(editor->className, "RichEdit20W");
  EXPECT_NE(editor->style & 0x4u, 0u) << "ES_MULTILINE";
  EXPECT_NE(editor->style & 0x1000u, 0u) << "ES_WANTRETURN";
  EXPECT_NE(editor->style & kWsTabStop, 0u);

  // Size field at the top right, font list left of it, the bar under the font
  // list, the editor under the bar down to the bottom.
  EXPECT_EQ(size->x + size->cx, d->cx);
  EXPECT_EQ(font->x, 0);
  // The added 1 turns "less than" into "at most": the font list may touch the size field but not
  // overlap it.
  EXPECT_LT(font->x + font->cx, size->x + 1);
  EXPECT_EQ(bar->x, 0);
  EXPECT_GT(bar->y, font->y);
  EXPECT_GE(editor->y, bar->y + bar->cy);
  // Together with the width below, this ties the editor to the page's 115 x 91 units, so resizing
  // the page means resizing the editor with it.
  EXPECT_EQ(editor->y + editor->cy, d->cy);
  EXPECT_EQ(editor->cx, d->cx);
}

}  // namespace
