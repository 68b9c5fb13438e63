// Bitmaps in the GDI object table, and the table itself.
#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Bitmap, ThirtyTwoBitRoundTrip) {
  // The alpha values vary, including zero, to show that 32-bit pixels are stored exactly as given.
  const uint32_t bits[6] = {0x80FF0000, 0x8000FF00, 0x800000FF, 0xFF123456, 0x00000000, 0xFFFFFFFF};
  // The counter may already include other objects, so the test compares against this starting
  // value and not against zero.
  int before = KelvLiveGdiObjects();
  HBITMAP b = CreateBitmap(3, 2, 1, 32, bits);
  ASSERT_NE(b, nullptr);
  // As with file handles, the value must fit in 32 bits.
  EXPECT_LE(reinterpret_cast<uintptr_t>(b), 0xFFFFFFFFu);
  EXPECT_EQ(KelvLiveGdiObjects(), before + 1);
  int w = 0, h = 0;
  const uint32_t* pixels = KelvBitmapPixels(b, &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 6), std::vector<uint32_t>(bits, bits + 6));
  EXPECT_EQ(GetObjectType(b), OBJ_BITMAP);
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(KelvLiveGdiObjects(), before);
  // After deletion the old handle is refused everywhere: a second delete fails, and the lookups
  // return null or 0.
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(KelvBitmapPixels(b, &w, &h), nullptr);
  EXPECT_EQ(GetObjectType(b), 0u);
}

TEST(Bitmap, TwentyFourAndOneBitRowsAreWordAligned) {
  // 3 pixels of 24 bits: 9 bytes a row, padded to 10.
  const uint8_t rgb[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE,
                           10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE};
  HBITMAP b = CreateBitmap(3, 2, 1, 24, rgb);
  ASSERT_NE(b, nullptr);
  int w, h;
  const uint32_t* p = KelvBitmapPixels(b, &w, &h);
  // The bytes of a pixel are blue, green, red: 1, 2, 3 becomes 0xFF030201 with alpha set to
  // opaque. The 0xEE padding must not appear, as it would if the second row were read from byte 9.
  EXPECT_EQ(std::vector<uint32_t>(p, p + 6),
            (std::vector<uint32_t>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A, 0xFF0F0E0D,
                                   0xFF121110}));
  // Filling the structure first shows that each field checked below is really written, including
  // the ones expected to be zero.
  BITMAP info;
  std::memset(&info, 0xBD, sizeof info);
  EXPECT_EQ(GetObjectA(b, sizeof info, &info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmType, 0);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  // This is the padded row length of the source format, although the pixels are read back as
  // 32-bit values.
  EXPECT_EQ(info.bmWidthBytes, 10);
  EXPECT_EQ(info.bmPlanes, 1);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(info.bmBits, nullptr);
  DeleteObject(b);

  // 10 pixels of 1 bit: 2 bytes a row; the first pixel is the top bit, 1 is white.
  const uint8_t mono[4] = {0xA0, 0x40, 0x00, 0xC0};
  // In the first row 0xA0 is 10100000, so pixels 0 and 2 are white. The second byte, 0x40,
  // supplies only its top two bits, black and white, and the remaining six are ignored.
  b = CreateBitmap(10, 2, 1, 1, mono);
  ASSERT_NE(b, nullptr);
  p = KelvBitmapPixels(b, &w, &h);
  const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
  EXPECT_EQ(std::vector<uint32_t>(p, p + 20),
            (std::vector<uint32_t>{W, K, W, K, K, K, K, K, K, W, K, K, K, K, K, K, K, K, W, W}));
  GetObjectA(b, sizeof info, &info);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(b);
}

TEST(Bitmap, CreationRules) {
  // Negative sizes, more than one plane, and depths of 8 and 16 bits are refused.
  struct {
    int w, h;
    UINT planes, bits;
  } refused[] = {{-1, 4, 1, 32}, {4, -1, 1, 32}, {4, 4, 2, 32}, {4, 4, 1, 8}, {4, 4, 1, 16}};
  for (const auto& c : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(c.w, c.h, c.planes, c.bits, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  // Each side is valid by itself, but 2^30 pixels of four bytes need 4 GiB. The error is therefore
  // about memory and not about a parameter.
  EXPECT_EQ(CreateBitmap(1 << 15, 1 << 15, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Zero size: a 1 x 1 monochrome bitmap.
  HBITMAP b = CreateBitmap(0, 7, 1, 32, nullptr);
  ASSERT_NE(b, nullptr);
  BITMAP info;
  // The requested height of 7 and depth of 32 are dropped along with the zero width.
  GetObjectA(b, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // A null output asks for the size needed. A buffer one byte too small gets 0 and no partial
  // structure.
  EXPECT_EQ(GetObjectA(b, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectA(b, sizeof info - 1, &info), 0);
  DeleteObject(b);
  // Without bits: black, transparent at 32 bits.
  b = CreateBitmap(2, 1, 1, 32, nullptr);
  const uint32_t* p = KelvBitmapPixels(b, nullptr, nullptr);
  EXPECT_EQ(p[0], 0u);
  DeleteObject(b);
}

TEST(Bitmap, FromPixelsAndWritable) {
  const uint32_t px[4] = {1, 2, 3, 4};
  HBITMAP b = KelvCreateBitmapFromPixels(2, 2, px);
  ASSERT_NE(b, nullptr);
  int w, h;
  uint32_t* p = KelvBitmapWritablePixels(b, &w, &h);
  ASSERT_NE(p, nullptr);
  p[3] = 0xFF00FF00;
  // The change is visible through the read-only accessor, so both give access to the same storage.
  EXPECT_EQ(KelvBitmapPixels(b, nullptr, nullptr)[3], 0xFF00FF00u);
  BITMAP info;
  GetObjectA(b, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // Two pixels of four bytes each.
  EXPECT_EQ(info.bmWidthBytes, 8);
  DeleteObject(b);
  // Unlike CreateBitmap, this function refuses a zero size and creates no 1 x 1 bitmap.
  EXPECT_EQ(KelvCreateBitmapFromPixels(0, 2, px), nullptr);
}

TEST(GdiTable, ForeignObjectsAndForeignHandles) {
  // Static so that the lambdas below can reach it without a capture.
  static int destroyed = 0;
  struct Font {
    int size;
  };
  // The first callback destroys the object, so the table owns what it is given. The second answers
  // GetObjectA in the same way as for bitmaps: the size for a null output, 0 for a buffer that is
  // too small.
  static const KelvGdiObjectOps fontOps{[](void* o) {
                                          ++destroyed;
                                          delete static_cast<Font*>(o);
                                        },
                                        [](const void* o, int size, void* out) -> int {
                                          if (!out) return sizeof(int);
                                          if (size < static_cast<int>(sizeof(int))) return 0;
                                          std::memcpy(out, &static_cast<const Font*>(o)->size,
                                                      sizeof(int));
                                          return sizeof(int);
                                        }};
  // An entry without a destroy callback is permanent. Its object is a static variable, which must
  // never be passed to delete.
  static const KelvGdiObjectOps stockOps{nullptr, nullptr};
  static Font stock{8};

  // Reset so that the count is right when the test is repeated in one process.
  destroyed = 0;
  int before = KelvLiveGdiObjects();
  HGDIOBJ font = KelvGdiAddObject(OBJ_FONT, new Font{12}, &fontOps);
  HGDIOBJ permanent = KelvGdiAddObject(OBJ_FONT, &stock, &stockOps);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(permanent, nullptr);
  EXPECT_EQ(KelvLiveGdiObjects(), before + 1);  // permanent objects are not counted
  EXPECT_EQ(GetObjectType(font), OBJ_FONT);
  // A lookup with the wrong type finds nothing, while type 0 accepts any object.
  EXPECT_EQ(KelvGdiFindObject(font, OBJ_BITMAP), nullptr);
  EXPECT_NE(KelvGdiFindObject(font, 0), nullptr);
  EXPECT_EQ(KelvBitmapPixels(static_cast<HBITMAP>(font), nullptr, nullptr), nullptr);
  int size = 0;
  EXPECT_EQ(GetObjectA(font, sizeof size, &size), static_cast<int>(sizeof size));
  EXPECT_EQ(size, 12);
  // Deleting a permanent object reports success but does not remove it, so callers need not know
  // which kind they hold.
  EXPECT_TRUE(DeleteObject(permanent));
  EXPECT_TRUE(DeleteObject(permanent));  // still there
  EXPECT_EQ(GetObjectType(permanent), OBJ_FONT);
  EXPECT_TRUE(DeleteObject(font));
  // The callback has run exactly once, and the second delete must not reach the freed object.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(KelvLiveGdiObjects(), before);
  // None of these came from the table, and the last does not fit in 32 bits. They must be refused
  // without being followed as pointers.
  HGDIOBJ foreign[] = {nullptr, HandleFromULong<HGDIOBJ>(0x80000001u),
                       HandleFromULong<HGDIOBJ>(0x21000001u),
                       reinterpret_cast<HGDIOBJ>(uintptr_t{0x1234567812345678})};
  for (HGDIOBJ f : foreign) {
    EXPECT_FALSE(DeleteObject(f));
    EXPECT_EQ(GetObjectType(f), 0u);
    EXPECT_EQ(GetObjectA(f, sizeof size, &size), 0);
  }
  // A null object cannot be added, even with valid callbacks.
  EXPECT_EQ(KelvGdiAddObject(OBJ_FONT, nullptr, &fontOps), nullptr);
}

TEST(SysColor, ClassicSchemeAndChanges) {
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(192, 192, 192));
  // The two names must give the same color.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), RGB(223, 223, 223));
  EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
  // An index out of range gives 0, which is also black, so the result alone cannot signal an
  // error.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(99), 0u);
  INT element = COLOR_INFOBK;
  // The colors outlive this test, so the old value is saved here and put back below.
  COLORREF saved = GetSysColor(element), changed = RGB(1, 2, 3);
  EXPECT_TRUE(SetSysColors(1, &element, &changed));
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(1, 2, 3));
  EXPECT_TRUE(SetSysColors(1, &element, &saved));
  INT bad = 77;
  // An unknown element makes the call fail.
  EXPECT_FALSE(SetSysColors(1, &bad, &changed));
}

}  // namespace
