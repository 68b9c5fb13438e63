// Glyph outlines, bitmaps, outline metrics, widths and families: native outlines point
// for point against FreeType's own outline of the same glyph at the same size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/gdi_text.h"
#include "win32/user.h"

namespace {

// Checks the text calls of a GDI-style API by asking for glyph data and comparing it with what
// FreeType reads from the same font file. ScreenFont selects a font into a screen DC and names the
// file behind it; FreeTypeOutline loads that file, while Decode turns the bytes of a native
// outline into the same Contours form, so that the two compare exactly. A size query with a null
// buffer comes first, and its result must be checked against GDI_ERROR before it sizes a buffer.
// The remaining tests cover bitmap rows, metrics, failing arguments and the fonts that stand
// behind Windows face names.
FIXED Fixed(int32_t v) {
  FIXED f;
  f.fract = static_cast<WORD>(v & 0xFFFF);
  f.value = static_cast<SHORT>(v >> 16);
  return f;
}
int32_t Value(FIXED f) {
  // Inverse of Fixed. The value goes through uint16_t so that its sign does not spread: -0.5 is
  // value -1 and fract 0x8000, which join to 0xFFFF8000, or -32768.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.value)) << 16 |
                              f.fract);
}

MAT2 Scale(int32_t s) {
  // The diagonal holds the 16.16 factor for both axes: 65536 leaves the size alone and 4096 is one
  // sixteenth, so a 2048 pixel em comes out 128 pixels high.
  return MAT2{Fixed(s), Fixed(0), Fixed(0), Fixed(s)};
}

// A screen DC with a font selected, released at the end.
class ScreenFont {
 public:
  // A negative height asks for that em size in pixels, which is why the outline test can hand
  // -height to FreeType as its ppem.
  ScreenFont(const char* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator for
    // a longer name.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectA(&lf);
    dc_ = GetDC(nullptr);
    old_ = SelectObject(dc_, font_);
  }
  ~ScreenFont() {
    // The old font goes back first, because a font still selected into a DC must not be deleted.
    SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
    DeleteObject(font_);
  }
  HDC dc() const { return dc_; }
  HFONT font() const { return font_; }
  std::string File() const {
    char path[1024] = {};
    int index = 0;
    KelvFontFile(font_, path, sizeof path, &index);
    return path;
  }

 private:
  HFONT font_;
  HDC dc_;
  HGDIOBJ old_;
};

struct Point {
  int32_t x, y;
  bool on;
  // Exact comparison of both coordinates and the flag, with no tolerance: a difference of 1/65536
  // pixel fails.
  bool operator==(const Point&) const = default;
};
using Contours = std::vector<std::vector<Point>>;

// The contour records as points: the start and line points on the curve, spline points
// off it except each record's last. A spline that closes back on the start drops it.
Contours Decode(const std::vector<uint8_t>& data) {
  Contours out;
  size_t at = 0;
  while (at + sizeof(TTPOLYGONHEADER) <= data.size()) {
    TTPOLYGONHEADER h;
    std::memcpy(&h, data.data() + at, sizeof h);
    EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
    std::vector<Point> contour{{Value(h.pfxStart.x), Value(h.pfxStart.y), true}};
    // cb counts the header together with its curve records, so it leads straight to the next
    // contour.
    size_t end = at + h.cb;
    size_t p = at + sizeof h;
    while (p + 4 <= end) {
      WORD head[2];
      std::memcpy(head, data.data() + p, sizeof head);
      p += 4;
      for (WORD i = 0; i < head[1]; ++i) {
        POINTFX q;
        std::memcpy(&q, data.data() + p, sizeof q);
        p += sizeof q;
        // A spline record of three points reads as off, off, on. The on-curve points implied
        // between two off points are not added, which matches how FreeType lists them.
        bool on = head[0] == TT_PRIM_LINE || i + 1 == head[1];
        contour.push_back({Value(q.x), Value(q.y), on});
      }
    }
    // FreeType does not repeat the start point, so a closing copy would make the contour one point
    // too long. The size check keeps a contour that has just its start.
    if (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
    out.push_back(contour);
    at = end;
  }
  EXPECT_EQ(at, data.size());
  return out;
}

// FreeType's unhinted outline at ppem pixels, scaled by s (16.16), as 16.16 points.
Contours FreeTypeOutline(const std::string& file, int ppem, char c, int32_t s) {
  FT_Library lib;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
  // Hinting would move the points to the pixel grid, and an embedded bitmap would bring no outline
  // to compare.
  FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<unsigned char>(c)),
                FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  const FT_Outline& o = face->glyph->outline;
  Contours out;
  int first = 0;
  for (int k = 0; k < o.n_contours; ++k) {
    std::vector<Point> contour;
    // contours[k] is the index of the contour's last point, inclusive: ends of 3 and 7 give points
    // 0 to 3 and 4 to 7.
    for (int i = first; i <= o.contours[k]; ++i) {
      auto fixed = [&](FT_Pos v) {
        // FreeType's 26.6 units become 16.16 by a factor of 1024, then s scales them with
        // rounding. One pixel, v = 64, at s = 4096 gives 4096, a sixteenth of a pixel. The product
        // needs 64 bits.
        return static_cast<int32_t>((static_cast<int64_t>(v) * s * 1024 + 32768) >> 16);
      };
      contour.push_back(
          {fixed(o.points[i].x), fixed(o.points[i].y), FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON});
    }
    first = o.contours[k] + 1;
    out.push_back(contour);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

TEST(GlyphOutline, NativeOutlinesMatchFreeTypePointForPoint) {
  struct Case {
    const char* face;
    LONG height;
    int32_t scale;  // the matrix's diagonal, 16.16
  };
  const Case cases[] = {{"Arial", -2048, 4096},
                        {"Times New Roman", -2048, 4096},
                        {"Courier New", -64, 65536},
                        {"Arial", -13, 65536}};
  for (const Case& c : cases) {
    ScreenFont font(c.face, c.height);
    for (char ch : std::string("aOg@&S%")) {
      SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " '" + ch + "'");
      MAT2 m = Scale(c.scale);
      GLYPHMETRICS gm;
      DWORD size =
          GetGlyphOutlineA(font.dc(), static_cast<UINT>(ch), GGO_NATIVE, &gm, 0, nullptr, &m);
      ASSERT_NE(size, GDI_ERROR);
      ASSERT_GT(size, 0u);
      // Eight spare bytes show that a larger buffer still returns the exact size and that the byte
      // after the data stays untouched.
      std::vector<uint8_t> data(size + 8, 0xBD);
      ASSERT_EQ(GetGlyphOutlineA(font.dc(), static_cast<UINT>(ch), GGO_NATIVE, &gm, size + 8,
                                 data.data(), &m),
                size);
      EXPECT_EQ(data[size], 0xBD);
      data.resize(size);
      Contours expected = FreeTypeOutline(font.File(), -c.height, ch, c.scale);
      Contours got = Decode(data);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k) {
        // Decode marks the first point as on the curve whatever the data says, so the comparison
        // is meaningful just for contours that FreeType starts on the curve too.
        ASSERT_TRUE(expected[k][0].on) << "contour " << k << " starts off the curve";
        EXPECT_EQ(got[k], expected[k]) << "contour " << k;
      }
    }
  }
}

TEST(GlyphOutline, TooSmallBufferAndMissingArgumentsFail) {
  ScreenFont font("Arial", -32);
  MAT2 m = Scale(65536);
  GLYPHMETRICS gm;
  DWORD size = GetGlyphOutlineA(font.dc(), 'A', GGO_NATIVE, &gm, 0, nullptr, &m);
  ASSERT_NE(size, GDI_ERROR);
  std::vector<uint8_t> small(size - 1);
  EXPECT_EQ(GetGlyphOutlineA(font.dc(), 'A', GGO_NATIVE, &gm, size - 1, small.data(), &m),
            GDI_ERROR);
  // A missing matrix or metrics pointer fails even for a plain size query.
  EXPECT_EQ(GetGlyphOutlineA(font.dc(), 'A', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineA(font.dc(), 'A', GGO_NATIVE, nullptr, 0, nullptr, &m), GDI_ERROR);
}

TEST(GlyphOutline, BitmapsHaveDwordRowsAndTheirLevels) {
  ScreenFont font("Arial", -40);
  MAT2 m = Scale(65536);
  for (UINT format : {static_cast<UINT>(GGO_BITMAP), static_cast<UINT>(GGO_GRAY8_BITMAP)}) {
    SCOPED_TRACE(format);
    GLYPHMETRICS gm;
    std::memset(&gm, 0xBD, sizeof gm);
    DWORD size = GetGlyphOutlineA(font.dc(), 'W', format, &gm, 0, nullptr, &m);
    ASSERT_NE(size, GDI_ERROR);
    // Rows are padded to four bytes. A box 37 pixels wide takes 5 bytes and so 8 as a bitmap, and
    // 40 bytes with one byte per pixel.
    UINT stride = format == GGO_BITMAP ? ((((gm.gmBlackBoxX + 7) >> 3) + 3) & ~3u)
                                       : ((gm.gmBlackBoxX + 3) & ~3u);
    EXPECT_EQ(size, stride * gm.gmBlackBoxY);
    EXPECT_GT(gm.gmBlackBoxX, 20u);
    EXPECT_GT(gm.gmBlackBoxY, 20u);
    EXPECT_GT(gm.gmptGlyphOrigin.y, 20);  // the top of the box above the baseline
    EXPECT_GT(gm.gmCellIncX, 0);
    EXPECT_EQ(gm.gmCellIncY, 0);
    std::vector<uint8_t> bits(size);
    ASSERT_EQ(GetGlyphOutlineA(font.dc(), 'W', format, &gm, size, bits.data(), &m), size);
    int maxLevel = 0;
    int setPixels = 0;
    for (UINT y = 0; y < gm.gmBlackBoxY; ++y) {
      // Runs over the whole row, padding included, so that stray bits beyond the box are found.
      for (UINT x = 0; x < stride * (format == GGO_BITMAP ? 8 : 1); ++x) {
        // The leftmost pixel is the highest bit: x = 9 is bit 6 of the second byte.
        int level = format == GGO_BITMAP ? (bits[y * stride + x / 8] >> (7 - x % 8)) & 1
                                         : bits[y * stride + x];
        if (x >= gm.gmBlackBoxX) {
          EXPECT_EQ(level, 0) << "padding at " << x << "," << y;
          continue;
        }
        maxLevel = std::max(maxLevel, level);
        setPixels += level != 0;
      }
    }
    // GGO_GRAY8_BITMAP has 65 levels, 0 to 64, and not the full range of a byte.
    EXPECT_EQ(maxLevel, format == GGO_BITMAP ? 1 : 64);
    EXPECT_GT(setPixels, static_cast<int>(gm.gmBlackBoxX));
  }
  // A space has no bitmap but an advance.
  GLYPHMETRICS gm;
  EXPECT_EQ(GetGlyphOutlineA(font.dc(), ' ', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &m), 0u);
  EXPECT_GT(gm.gmCellIncX, 0);
}

TEST(GlyphOutline, WidthsAndOutlineMetrics) {
  ScreenFont font("Arial", -2048);
  int widths[3] = {-1, -1, -1};
  // Both ends of the range count, so 'A' to 'C' fills three widths.
  ASSERT_TRUE(GetCharWidthA(font.dc(), 'A', 'C', widths));
  SIZE extent;
  GetTextExtentPoint32A(font.dc(), "A", 1, &extent);
  EXPECT_EQ(widths[0], extent.cx);
  EXPECT_EQ(widths[0], 1366);  // the metric-compatible advance of A in 2048 units
  EXPECT_FALSE(GetCharWidthA(font.dc(), 'C', 'A', widths));

  UINT size = GetOutlineTextMetricsA(font.dc(), 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
  std::vector<uint8_t> buffer(size, 0xBD);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
  EXPECT_EQ(GetOutlineTextMetricsA(font.dc(), size - 1, otm), 0u);
  ASSERT_EQ(GetOutlineTextMetricsA(font.dc(), size, otm), size);
  EXPECT_EQ(otm->otmSize, size);
  EXPECT_EQ(otm->otmEMSquare, 2048u);
  // y up: the box's top is above its bottom, so bottom - top is the negative line height.
  EXPECT_GT(otm->otmrcFontBox.top, 0);
  EXPECT_LT(otm->otmrcFontBox.bottom, 0);
  // otmpFamilyName holds a byte offset from the start of the structure, not an address. The font
  // was requested as Arial, but the metrics name the family really used.
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()) +
                   reinterpret_cast<uintptr_t>(otm->otmpFamilyName),
               "Liberation Sans");
}

TEST(GlyphOutline, WindowsFacesResolveToMetricCompatibleFonts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Arial", "LiberationSans-Regular"},
      {"MS Sans Serif", "LiberationSans-Regular"},
      {"Times New Roman", "LiberationSerif-Regular"},
      {"Courier New", "LiberationMono-Regular"}};
  for (auto [face, file] : cases) {
    ScreenFont font(face, -12);
    EXPECT_NE(font.File().find(file), std::string::npos) << face << ": " << font.File();
  }
}

// Returning nonzero continues the enumeration, and the last return value becomes the result of
// EnumFontFamiliesExA, hence the 1 expected there.
int CALLBACK CollectFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                           LPARAM data) {
  EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
  EXPECT_TRUE(metrics->tmPitchAndFamily & TMPF_TRUETYPE);
  reinterpret_cast<std::vector<std::string>*>(data)->push_back(font->lfFaceName);
  return 1;
}

TEST(GlyphOutline, TrueTypeFamiliesIncludeTheWindowsFaces) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::string> families;
  EXPECT_EQ(EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&families), 0), 1);
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Liberation Sans"})
    EXPECT_NE(std::find(families.begin(), families.end(), face), families.end()) << face;
  // A face name limits the enumeration to that family, which must be reported once and under the
  // name asked for.
  std::strcpy(lf.lfFaceName, "Arial");
  families.clear();
  EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
  EXPECT_EQ(families, std::vector<std::string>{"Arial"});
  ReleaseDC(nullptr, dc);
}

}  // namespace
