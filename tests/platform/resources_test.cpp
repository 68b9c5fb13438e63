// Strings, bitmaps, cursors and dialog templates of a registered module, system cursors.
#include "win32/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelv::res;

// Pixels are 0xAARRGGBB. kNearFace differs from kFace by one step of blue, and kClear has the RGB
// of kFace with zero alpha, so the colour mapping test can tell an exact RGB match from a near one
// and check that alpha plays no part in it.
constexpr uint32_t kShadow = 0xFF808080, kFace = 0xFFC0C0C0, kLight = 0xFFDFDFDF;
constexpr uint32_t kNearFace = 0xFFC0C0C1, kRed = 0xFFFF0000, kClear = 0x00C0C0C0;

// Id 300 holds bytes above 0x7F and counts as 6 characters, one per byte. Id 301 exists but is
// empty, so loading it returns 0, the same result as for an id that is absent.
const StringEntry kStrings[] = {
    {18, "Kelvane_Main"},
    {129, "Talix Kelvane 1.0a Main Plugins"},
    {300, "caf\xE9 \x80"},
    {301, ""},
};
// Two rows of four, top row first. The first and last pixels share kShadow on purpose: the
// transparency and scaling checks look at both corners.
const uint32_t kPicture[8] = {kShadow, kFace, kLight, kNearFace, kRed, kClear, kFace, kShadow};
const BitmapEntry kBitmaps[] = {{141, 4, 2, kPicture}};
const uint32_t kArrowPixels[9] = {0xFF000000, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0xFF000000};
const CursorEntry kCursors[] = {{109, 3, 3, 1, 2, kArrowPixels}};
const DialogControl kControls[] = {
    {"STATIC", "No settings to configure", 1215, 0, 40, 150, 8, 0x50000001u, 0},
};
const DialogTemplate kDialogs[] = {
    {151, 0x40000000u | 0x0400u, 0, 0, 0, 150, 100, "", "MS Sans Serif", 8, kControls, 1},
};
// Each table is followed by its entry count, written by hand, so adding an entry means raising the
// number here too.
const ModuleResources kResources{kStrings, 4, kBitmaps, 1, kCursors, 1, kDialogs, 1};

// Only the address of this function matters: it gives KelvRegisterModule a location inside the
// test program to register as the module.
void Anchor() {}

// The test program poses as a module with the tables above.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test registers the tables afresh and TearDown removes them, so handles from one test's
    // module are not carried into the next.
    instance_ = KelvRegisterModule(reinterpret_cast<const void*>(&Anchor), &kResources);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override { KelvUnregisterModule(instance_); }
  HINSTANCE instance_ = nullptr;
};

// The capacity includes the terminator and the result does not. "Kelvane_Main" has 12 characters:
// capacity 13 holds it whole and returns 12, capacity 12 cuts it to 11, and capacity 1 leaves only
// the terminator and returns 0.
TEST_F(Resources, LoadStringCopiesAtMostCapacityMinusOne) {
  struct {
    UINT id;
    int capacity;
    int expected;
    const char* text;
  } cases[] = {
      {18, 64, 12, "Kelvane_Main"},
      {18, 13, 12, "Kelvane_Main"},
      {18, 12, 11, "Kelvane_Mai"},
      {18, 2, 1, "K"},
      {18, 1, 0, ""},
      {300, 64, 6, "caf\xE9 \x80"},
      {301, 64, 0, ""},
      {999, 64, 0, ""},
  };
  for (const auto& c : cases) {
    char buffer[80];
    // The filler byte makes an overrun visible at buffer[capacity]. The largest capacity is 64, so
    // that index stays inside the 80 bytes.
    std::memset(buffer, 0x7F, sizeof buffer);
    EXPECT_EQ(LoadStringA(instance_, c.id, buffer, c.capacity), c.expected) << c.id;
    EXPECT_STREQ(buffer, c.text) << c.id;
    EXPECT_EQ(buffer[c.capacity], '\x7F') << "written past the capacity";
  }
  char buffer[8];
  // Clearing the last error first proves that the code read afterwards was set by this call and is
  // not left over.
  SetLastError(0);
  EXPECT_EQ(LoadStringA(instance_, 999, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A null module, a handle that registration never returned, a zero capacity and a null buffer
  // all give 0.
  EXPECT_EQ(LoadStringA(nullptr, 18, buffer, 8), 0);
  EXPECT_EQ(LoadStringA(HandleFromULong<HINSTANCE>(0x23FFFFFF), 18, buffer, 8), 0);
  EXPECT_EQ(LoadStringA(instance_, 18, buffer, 0), 0);
  EXPECT_EQ(LoadStringA(instance_, 18, nullptr, 8), 0);
}

TEST_F(Resources, BitmapsKeepTheirColoursByDefault) {
  int live = KelvLiveGdiObjects();
  HBITMAP b = LoadBitmapA(instance_, MAKEINTRESOURCEA(141));
  ASSERT_NE(b, nullptr);
  int w = 0, h = 0;
  const uint32_t* p = KelvBitmapPixels(b, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint32_t>(p, p + 8), std::vector<uint32_t>(kPicture, kPicture + 8));
  // An unshared load adds exactly one live GDI object, which the caller must release with
  // DeleteObject. The pixels are compared before that, while the bitmap still exists.
  EXPECT_EQ(KelvLiveGdiObjects(), live + 1);
  DeleteObject(b);
  EXPECT_EQ(KelvLiveGdiObjects(), live);
}

TEST_F(Resources, Map3dColorsReplacesTheExactGreys) {
  INT elements[] = {COLOR_3DSHADOW, COLOR_3DFACE, COLOR_3DLIGHT};
  // A COLORREF keeps red in its low byte, while pixels keep blue there. RGB(1, 2, 3) is the value
  // 0x00030201 but must appear as 0xFF010203, so a load that forgot to swap the channels would
  // fail.
  COLORREF saved[3], changed[] = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)};
  for (int i = 0; i < 3; ++i) saved[i] = GetSysColor(elements[i]);
  ASSERT_TRUE(SetSysColors(3, elements, changed));
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageA(instance_, MAKEINTRESOURCEA(141), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
  // The system colours are restored before the bitmap is checked, since a failed ASSERT returns at
  // once and would leave later tests with altered colours. The pixels still show the changed
  // colours afterwards, so mapping happens at load time.
  ASSERT_TRUE(SetSysColors(3, elements, saved));
  ASSERT_NE(b, nullptr);
  const uint32_t* p = KelvBitmapPixels(b, nullptr, nullptr);
  // Alpha is kept; colours one step off the greys are not mapped.
  EXPECT_EQ(std::vector<uint32_t>(p, p + 8),
            (std::vector<uint32_t>{0xFF010203, 0xFF040506, 0xFF070809, kNearFace, kRed, 0x00040506,
                                   0xFF040506, 0xFF010203}));
  DeleteObject(b);
}

TEST_F(Resources, LoadTransparentAndScaling) {
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageA(instance_, MAKEINTRESOURCEA(141), IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT));
  ASSERT_NE(b, nullptr);
  const uint32_t* p = KelvBitmapPixels(b, nullptr, nullptr);
  EXPECT_EQ(p[0], 0xFFFFFFFFu);  // the top-left colour becomes the window colour
  // The last pixel also holds the top-left colour, so the replacement covers every match and not
  // just the corner.
  EXPECT_EQ(p[7], 0xFFFFFFFFu);
  EXPECT_EQ(p[1], kFace);
  DeleteObject(b);
  // Doubling 4x2 to 8x4 turns each source pixel into a 2x2 block. Outputs 0 and 1 come from source
  // pixel 0, output 2 from source pixel 1, and output 31, the bottom-right one, from source pixel
  // 7.
  b = static_cast<HBITMAP>(LoadImageA(instance_, MAKEINTRESOURCEA(141), IMAGE_BITMAP, 8, 4, 0));
  ASSERT_NE(b, nullptr);
  int w, h;
  p = KelvBitmapPixels(b, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(p[0], kShadow);
  EXPECT_EQ(p[1], kShadow);
  EXPECT_EQ(p[2], kFace);
  EXPECT_EQ(p[8 * 3 + 7], kShadow);
  DeleteObject(b);
}

TEST_F(Resources, SharedImagesAreOneObject) {
  int live = KelvLiveGdiObjects();
  HANDLE a = LoadImageA(instance_, MAKEINTRESOURCEA(141), IMAGE_BITMAP, 0, 0, LR_SHARED);
  HANDLE b = LoadImageA(instance_, MAKEINTRESOURCEA(141), IMAGE_BITMAP, 0, 0, LR_SHARED);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Deleting a shared image reports success but leaves it usable. Shared images are also left out
  // of the live count, which ends where it started although the bitmap still exists.
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_NE(KelvBitmapPixels(static_cast<HBITMAP>(a), nullptr, nullptr), nullptr);
  EXPECT_EQ(KelvLiveGdiObjects(), live);
}

TEST_F(Resources, MissingResourcesFailCleanly) {
  // The rows separate the kinds of failure: an unknown id, a string name or a null module gives
  // "name not found", an icon request gives "type not found", and an unknown image type is an
  // invalid parameter. A null module with IMAGE_CURSOR means the system cursors, where id 1 does
  // not exist.
  struct {
    HINSTANCE instance;
    LPCSTR name;
    UINT type;
    DWORD error;
  } cases[] = {
      {instance_, MAKEINTRESOURCEA(142), IMAGE_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {instance_, "NAMED", IMAGE_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, MAKEINTRESOURCEA(141), IMAGE_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {instance_, MAKEINTRESOURCEA(110), IMAGE_CURSOR, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, MAKEINTRESOURCEA(1), IMAGE_CURSOR, ERROR_RESOURCE_NAME_NOT_FOUND},
      {instance_, MAKEINTRESOURCEA(141), IMAGE_ICON, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {instance_, MAKEINTRESOURCEA(141), 9, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadImageA(c.instance, c.name, c.type, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(LoadCursorA(instance_, MAKEINTRESOURCEA(110)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(KelvFindDialogTemplate(instance_, 152), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(KelvFindDialogTemplate(nullptr, 151), nullptr);
}

TEST_F(Resources, DialogTemplates) {
  const DialogTemplate* d = KelvFindDialogTemplate(instance_, 151);
  // Comparing addresses shows that the lookup returns the registered table entry itself, not a
  // copy, so the result is only good while that table exists.
  ASSERT_EQ(d, &kDialogs[0]);
  EXPECT_EQ(d->controlCount, 1u);
  EXPECT_EQ(d->controls[0].id, 1215u);
}

TEST_F(Resources, ModuleCursors) {
  HCURSOR shared = LoadCursorA(instance_, MAKEINTRESOURCEA(109));
  ASSERT_NE(shared, nullptr);
  // LoadCursorA hands out a shared cursor, so loading the same id again gives the same handle.
  EXPECT_EQ(LoadCursorA(instance_, MAKEINTRESOURCEA(109)), shared);
  int w = 0, h = 0, hx = 0, hy = 0;
  const uint32_t* pixels = nullptr;
  UINT id = 0;
  ASSERT_TRUE(KelvCursorInfo(shared, &w, &h, &hx, &hy, &pixels, &id));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(hx, 1);
  EXPECT_EQ(hy, 2);
  EXPECT_EQ(id, 109u);
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 9),
            std::vector<uint32_t>(kArrowPixels, kArrowPixels + 9));
  EXPECT_NE(pixels, kArrowPixels);     // a copy that outlives the module
  EXPECT_TRUE(DestroyCursor(shared));  // shared: left alone
  // The query still succeeds after DestroyCursor, which proves the shared cursor survived. It also
  // shows that every output pointer may be null.
  EXPECT_TRUE(KelvCursorInfo(shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  // Counted after the shared cursor was loaded, so the later difference of one belongs to the
  // owned cursor alone.
  int live = KelvLiveGdiObjects();
  HCURSOR owned = static_cast<HCURSOR>(
      LoadImageA(instance_, MAKEINTRESOURCEA(109), IMAGE_CURSOR, 6, 6, LR_DEFAULTCOLOR));
  ASSERT_NE(owned, nullptr);
  EXPECT_NE(owned, shared);
  EXPECT_EQ(KelvLiveGdiObjects(), live + 1);
  ASSERT_TRUE(KelvCursorInfo(owned, &w, &h, &hx, &hy, nullptr, nullptr));
  EXPECT_EQ(w, 6);
  // The hot spot scales with the image: going from 3x3 to 6x6 moves (1, 2) to (2, 4).
  EXPECT_EQ(hx, 2);
  EXPECT_EQ(hy, 4);
  EXPECT_TRUE(DestroyCursor(owned));
  EXPECT_EQ(KelvLiveGdiObjects(), live);
  // An owned cursor really is destroyed, so a second DestroyCursor must fail with an error, and
  // the stale handle must be refused by KelvCursorInfo as well.
  SetLastError(0);
  EXPECT_FALSE(DestroyCursor(owned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
  EXPECT_FALSE(KelvCursorInfo(owned, &w, &h, &hx, &hy, &pixels, &id));
  EXPECT_FALSE(DestroyCursor(nullptr));
  EXPECT_FALSE(DestroyCursor(HandleFromULong<HCURSOR>(0x24000001u)));
}

// The name is an integer id carried in a pointer, not readable text; the other two fields are the
// expected hot spot.
struct SystemCursorCase {
  LPCSTR name;
  int hotX, hotY;
};

// No fixture is needed, because a null instance selects the system cursors and no module has to be
// registered.
TEST(SystemCursors, EveryStandardCursorExists) {
  const SystemCursorCase cases[] = {
      {IDC_ARROW, 0, 0},      {IDC_IBEAM, 16, 16},  {IDC_WAIT, 16, 16},      {IDC_CROSS, 16, 16},
      {IDC_UPARROW, 16, 4},   {IDC_SIZE, 16, 16},   {IDC_ICON, 16, 16},      {IDC_SIZENWSE, 16, 16},
      {IDC_SIZENESW, 16, 16}, {IDC_SIZEWE, 16, 16}, {IDC_SIZENS, 16, 16},    {IDC_SIZEALL, 16, 16},
      {IDC_NO, 16, 16},       {IDC_HAND, 13, 4},    {IDC_APPSTARTING, 0, 0}, {IDC_HELP, 0, 0},
  };
  std::set<std::vector<uint32_t>> pictures;
  for (const auto& c : cases) {
    HCURSOR cursor = LoadCursorA(nullptr, c.name);
    // The id is extracted for the message because streaming the name itself would make the stream
    // read memory at a small integer address.
    ASSERT_NE(cursor, nullptr) << LOWORD(reinterpret_cast<uintptr_t>(c.name));
    EXPECT_EQ(LoadCursorA(nullptr, c.name), cursor);
    int w, h, hx, hy;
    const uint32_t* pixels;
    UINT id;
    ASSERT_TRUE(KelvCursorInfo(cursor, &w, &h, &hx, &hy, &pixels, &id));
    EXPECT_EQ(id, static_cast<UINT>(reinterpret_cast<uintptr_t>(c.name)));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(hx, c.hotX) << id;
    EXPECT_EQ(hy, c.hotY) << id;
    int black = 0;
    // Each comparison adds 0 or 1, giving the number of opaque black pixels. Requiring more than
    // 10 rules out a blank picture.
    for (int i = 0; i < 32 * 32; ++i) black += pixels[i] == 0xFF000000u;
    EXPECT_GT(black, 10) << id;
    // The set drops duplicates, so two cursors sharing a picture would make it too small. With
    // 32640, which is IDC_SIZE, left out, the 16 cases must yield 15 pictures.
    if (id != 32640) pictures.insert(std::vector<uint32_t>(pixels, pixels + 32 * 32));
  }
  // All different, except IDC_SIZE which is the old name of IDC_SIZEALL.
  EXPECT_EQ(pictures.size(), std::size(cases) - 1);
}

}  // namespace
