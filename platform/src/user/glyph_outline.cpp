// Glyph outlines and bitmaps (GetGlyphOutlineA), outline metrics, character widths and
// the TrueType families, read with FreeType from the file fontconfig chose for a font.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "user/gdi_objects.h"

namespace kelv::user {

namespace {

// Answers glyph outline, width and metric queries by loading the selected font's file into
// FreeType, and lists TrueType families through fontconfig. The three glyph and metric calls take
// this lock first, then SelectFace finds the DC's font, opens or reuses its face and sets the
// size. The lock must stay held until the results are copied out, because faces are shared and
// each call changes their size and glyph slot. Font enumeration does not take it, so a callback
// may call the glyph functions.
std::mutex& OutlineLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

// Faces opened here, one per file and index, at whatever size was asked last.
FT_Face FaceFor(const std::string& file, int index) {
  // Runs once. If FreeType fails to start, the null stays and every later call returns null.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
  }();
  // The map owns the faces and never closes them, so a returned pointer stays good. The caller
  // must hold OutlineLock, which also guards the map.
  static auto& faces = *new std::map<std::pair<std::string, int>, FT_Face>;
  if (!library) return nullptr;
  auto key = std::make_pair(file, index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) face = nullptr;
  // A failed open is stored as null too, so a bad file is not opened again on each call.
  faces.emplace(key, face);
  return face;
}

// The face of the font selected into a DC, sized as the font's pixel height asks.
struct SizedFace {
  // Borrowed from the map in FaceFor, so it must not be freed. Its size holds only until the next
  // SelectFace on the same face.
  FT_Face face = nullptr;
  int ppem = 0;
  LOGFONTA logFont{};
};

// Fails when the DC is unknown, no font file can be resolved, or FreeType refuses the file or the
// size. The output may be partly filled on failure.
bool SelectFace(HDC h, SizedFace* out) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return false;
  FontObject* f = FindFont(dc->font);
  // A DC whose font handle no longer finds a font falls back to the stock system font.
  if (!f) f = FindFont(Stock().objects[SYSTEM_FONT]);
  if (!f) return false;
  if (!f->resolved) f->resolved = font::Resolve(f->logFont);
  if (!f->resolved) return false;
  FT_Face face = FaceFor(f->resolved->File(), f->resolved->FaceIndex());
  if (!face) return false;
  // A face that is not scalable reports 0 units per em, so 2048 stands in to keep the scaling
  // defined.
  int upem = face->units_per_EM ? face->units_per_EM : 2048;
  int winAscent = face->ascender;
  // FreeType gives the descender as a negative number below the baseline, while usWinDescent is
  // positive, so the sign is turned to match.
  int winDescent = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    // Fonts with both Windows metrics at zero keep the FreeType ascender and descender, which
    // avoids a cell height of 0.
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
  }
  out->ppem = font::PixelsPerEm(f->logFont, upem, winAscent, winDescent);
  out->face = face;
  out->logFont = f->logFont;
  // A width of 0 tells FreeType to use the height for both directions.
  return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(out->ppem)) == 0;
}

// Joins the signed whole part and the unsigned fraction into one 16.16 number. For value -1 and
// fract 0x8000 the result is -32768, which is -0.5. The casts through unsigned types stop the sign
// from spreading into other bits and avoid shifting a negative number.
int32_t FixedToInt(FIXED f) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.value)) << 16 |
                              f.fract);
}

FIXED IntToFixed(int32_t v) {
  FIXED f;
  f.fract = static_cast<WORD>(v & 0xFFFF);
  // The shift rounds down, which matches the always positive fraction: -32768 becomes value -1
  // with fract 0x8000.
  f.value = static_cast<SHORT>(v >> 16);
  return f;
}

// A 26.6 point under the matrix, as 16.16.
struct Matrix {
  int64_t m11, m12, m21, m22;  // 16.16
  POINTFX Apply(FT_Vector p) const {
    // One pixel is 64 in 26.6, so under the identity this gives 64 * 65536 * 1024 = 2^32. Adding
    // 32768 and shifting by 16 rounds it to 65536, which is 1.0 in 16.16. The work is in 64 bits
    // and the result is clamped, so large matrices saturate instead of wrapping.
    int64_t x = (m11 * p.x + m21 * p.y) * 1024;  // 26.6 * 16.16 -> 16.16 at 2^16 more
    int64_t y = (m12 * p.x + m22 * p.y) * 1024;
    POINTFX out;
    out.x = IntToFixed(
        static_cast<int32_t>(std::clamp<int64_t>((x + 32768) >> 16, INT32_MIN, INT32_MAX)));
    out.y = IntToFixed(
        static_cast<int32_t>(std::clamp<int64_t>((y + 32768) >> 16, INT32_MIN, INT32_MAX)));
    return out;
  }
  bool Identity() const { return m11 == 65536 && m22 == 65536 && m12 == 0 && m21 == 0; }
};

void Put(std::vector<uint8_t>* out, const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  out->insert(out->end(), b, b + size);
}

struct Record {
  WORD type;
  std::vector<POINTFX> points;
};

// One contour of on- and off-curve points as the platform's contour records: line
// records for runs of on-curve points, quadratic spline records whose points are the
// off-curve controls followed by one on-curve end. The contour closes on its start.
void AppendContour(const FT_Outline& outline, int first, int last, const Matrix& m,
                   std::vector<uint8_t>* out) {
  // Both ends are inclusive, as in FreeType's contour table. An empty contour writes nothing.
  int n = last - first + 1;
  if (n <= 0) return;
  auto on = [&](int i) {
    // Cubic control points do not occur in TrueType outlines; they are taken as on-curve.
    return FT_CURVE_TAG(outline.tags[first + (i % n)]) != FT_CURVE_TAG_CONIC;
  };
  auto at = [&](int i) { return outline.points[first + (i % n)]; };
  FT_Vector start;
  int begin, end;  // the points walked after the start, as indices before wrapping
  bool closeOnStart;
  // The header needs an on-curve start. If point 0 is off the curve the last point is used, and is
  // then left out of the walk. If both are off the curve, the start is the midpoint between them,
  // which TrueType implies there, and all n points are walked.
  if (on(0)) {
    start = at(0);
    begin = 1;
    end = n;
    closeOnStart = true;
  } else if (on(n - 1)) {
    start = at(n - 1);
    begin = 0;
    end = n - 1;
    closeOnStart = true;
  } else {
    FT_Vector a = at(n - 1), b = at(0);
    start = FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2};
    begin = 0;
    end = n;
    closeOnStart = true;
  }
  std::vector<Record> records;
  for (int i = begin; i < end; ++i) {
    if (on(i)) {
      // Neighbouring on-curve points share one line record. A spline in between ends the run, so
      // the next on-curve point opens a new record.
      if (records.empty() || records.back().type != TT_PRIM_LINE)
        records.push_back({TT_PRIM_LINE, {}});
      records.back().points.push_back(m.Apply(at(i)));
      continue;
    }
    records.push_back({TT_PRIM_QSPLINE, {}});
    while (i < end && !on(i)) {
      records.back().points.push_back(m.Apply(at(i)));
      ++i;
    }
    // The on-curve point that ended the run becomes the spline's end, and the outer loop's
    // increment then steps past it so that it is not also drawn as a line. When the run reaches
    // the end of the contour, the spline closes on the start point.
    records.back().points.push_back(m.Apply(i < end ? at(i) : start));
  }
  (void)closeOnStart;
  TTPOLYGONHEADER header;
  std::memset(&header, 0, sizeof header);
  // An offset is kept rather than a pointer, because the appends below may move the vector's
  // storage.
  size_t headerAt = out->size();
  header.dwType = TT_POLYGON_TYPE;
  header.pfxStart = m.Apply(start);
  Put(out, &header, sizeof header);
  for (const Record& r : records) {
    WORD head[2] = {r.type, static_cast<WORD>(r.points.size())};
    Put(out, head, sizeof head);
    Put(out, r.points.data(), r.points.size() * sizeof(POINTFX));
  }
  // The byte count covers the header and all records, so it can be filled in only now. A square of
  // four on-curve points takes 16 bytes of header, 4 of record head and 3 points of 8 bytes, 44 in
  // all. Readers use it to step to the next contour.
  DWORD cb = static_cast<DWORD>(out->size() - headerAt);
  std::memcpy(out->data() + headerAt, &cb, sizeof cb);
}

// With no buffer or a size of 0 this returns the size needed, so callers can ask first and fetch
// later. A buffer that is too small gets GDI_ERROR and is not written.
DWORD CopyOut(const std::vector<uint8_t>& data, DWORD size, LPVOID buffer) {
  if (!buffer || size == 0) return static_cast<DWORD>(data.size());
  if (size < data.size()) return GDI_ERROR;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return static_cast<DWORD>(data.size());
}

// Floor and ceiling go through floating point so that negative coordinates round the right way:
// -10/64 of a pixel floors to -1, not 0.
int Floor64(FT_Pos v) {
  return static_cast<int>(std::floor(v / 64.0));
}
int Ceil64(FT_Pos v) {
  return static_cast<int>(std::ceil(v / 64.0));
}

}  // namespace

}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format,
                                             GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                                             const MAT2* matrix) {
  if (!metrics || !matrix) return GDI_ERROR;
  std::lock_guard<std::mutex> lock(OutlineLock());
  SizedFace sized;
  if (!SelectFace(dc, &sized)) return GDI_ERROR;
  FT_Face face = sized.face;
  // The two flags are removed to leave the bare format. GGO_UNHINTED changes nothing further, as
  // glyphs are loaded unhinted in every case.
  UINT kind = format & ~static_cast<UINT>(GGO_GLYPH_INDEX | GGO_UNHINTED);
  // Without GGO_GLYPH_INDEX only the low byte counts, read as a Windows-1252 character. A
  // character the font lacks gives index 0, the font's missing-glyph shape.
  FT_UInt index =
      (format & GGO_GLYPH_INDEX)
          ? character
          : FT_Get_Char_Index(
                face, kelv::font::Cp1252ToUnicode(static_cast<unsigned char>(character & 0xFF)));
  // Outlines are the font's own, unhinted; bitmaps are rendered from them.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return GDI_ERROR;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return GDI_ERROR;
  Matrix m{FixedToInt(matrix->eM11), FixedToInt(matrix->eM12), FixedToInt(matrix->eM21),
           FixedToInt(matrix->eM22)};
  FT_Outline& outline = slot->outline;
  // FT_Matrix lists xx, xy, yx, yy, and its xy is the share of y in the new x. That is m21 here,
  // so the two middle terms swap places to agree with Matrix::Apply.
  FT_Matrix ftMatrix{static_cast<FT_Fixed>(m.m11), static_cast<FT_Fixed>(m.m21),
                     static_cast<FT_Fixed>(m.m12), static_cast<FT_Fixed>(m.m22)};
  // The advance goes through the same matrix, so rotated text gets a cell step in both x and y.
  FT_Vector advance{slot->advance.x, 0};
  FT_Vector_Transform(&advance, &ftMatrix);

  if (kind == GGO_NATIVE) {
    std::vector<uint8_t> data;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
      AppendContour(outline, first, outline.contours[c], m, &data);
      // The contour table holds the index of each contour's last point, so the next one begins
      // just after it.
      first = outline.contours[c] + 1;
    }
    // The box is measured on a copy, since FT_Outline_Transform works in place. If the copy can't
    // be made, the box stays at zero and the sizes below become 1.
    FT_Outline copy;
    FT_BBox box{0, 0, 0, 0};
    if (FT_Outline_New(slot->library, static_cast<FT_UInt>(outline.n_points), outline.n_contours,
                       &copy) == 0) {
      FT_Outline_Copy(&outline, &copy);
      FT_Outline_Transform(&copy, &ftMatrix);
      // The control box also covers off-curve control points, so it can be larger than the curve
      // itself.
      FT_Outline_Get_CBox(&copy, &box);
      FT_Outline_Done(slot->library, &copy);
    }
    // The box is widened to whole pixels. With xMin -10 and xMax 500 in 26.6 units it runs from -1
    // to 8, so the width is 9 and the origin x is -1. An empty outline still reports 1.
    metrics->gmBlackBoxX = static_cast<UINT>(std::max(1, Ceil64(box.xMax) - Floor64(box.xMin)));
    metrics->gmBlackBoxY = static_cast<UINT>(std::max(1, Ceil64(box.yMax) - Floor64(box.yMin)));
    metrics->gmptGlyphOrigin = POINT{Floor64(box.xMin), Ceil64(box.yMax)};
    // Adding 32 before the shift rounds 26.6 to the nearest pixel, and the clamp keeps the result
    // within a SHORT.
    metrics->gmCellIncX =
        static_cast<SHORT>(std::clamp<FT_Pos>((advance.x + 32) >> 6, -32768, 32767));
    metrics->gmCellIncY =
        static_cast<SHORT>(std::clamp<FT_Pos>((advance.y + 32) >> 6, -32768, 32767));
    return CopyOut(data, size, buffer);
  }

  if (kind != GGO_METRICS && kind != GGO_BITMAP && kind != GGO_GRAY8_BITMAP) return GDI_ERROR;
  // This changes the glyph slot itself, which is fine because the next query loads its glyph
  // afresh. It must come before rendering, which replaces the outline with a bitmap.
  if (!m.Identity()) FT_Outline_Transform(&outline, &ftMatrix);
  bool mono = kind == GGO_BITMAP;
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return GDI_ERROR;
  const FT_Bitmap& b = slot->bitmap;
  metrics->gmCellIncX =
      static_cast<SHORT>(std::clamp<FT_Pos>((advance.x + 32) >> 6, -32768, 32767));
  metrics->gmCellIncY =
      static_cast<SHORT>(std::clamp<FT_Pos>((advance.y + 32) >> 6, -32768, 32767));
  if (b.width == 0 || b.rows == 0) {
    // A blank glyph (a space) has a one-pixel box and no data.
    metrics->gmBlackBoxX = metrics->gmBlackBoxY = 1;
    metrics->gmptGlyphOrigin = POINT{0, 0};
    return kind == GGO_METRICS ? 1 : 0;
  }
  metrics->gmBlackBoxX = b.width;
  metrics->gmBlackBoxY = b.rows;
  metrics->gmptGlyphOrigin = POINT{slot->bitmap_left, slot->bitmap_top};
  if (kind == GGO_METRICS) return 1;
  // Rows are padded to a multiple of 4 bytes. A glyph 13 pixels wide needs 2 bytes in the one-bit
  // format and so takes 4, and takes 16 in the gray format.
  size_t stride = mono ? ((((b.width + 7) >> 3) + 3) & ~3u) : ((b.width + 3) & ~3u);
  std::vector<uint8_t> data(stride * b.rows, 0);
  for (unsigned y = 0; y < b.rows; ++y) {
    // FreeType's pitch can differ from the stride used here, so rows are copied one by one.
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    uint8_t* dst = data.data() + y * stride;
    if (mono) {
      std::memcpy(dst, row, (b.width + 7) >> 3);
    } else {
      // 256 levels to the 65 of the gray format.
      for (unsigned x = 0; x < b.width; ++x)
        dst[x] = static_cast<uint8_t>((row[x] * 64 + 127) / 255);
    }
  }
  return CopyOut(data, size, buffer);
}

extern "C" WINBASEAPI BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths) {
  // The limit of 0xFF keeps each character a single byte. The array must have room for last -
  // first + 1 widths.
  if (!widths || last < first || last > 0xFF) return FALSE;
  std::lock_guard<std::mutex> lock(OutlineLock());
  SizedFace sized;
  if (!SelectFace(dc, &sized)) return FALSE;
  // The advances text measurement uses (hinted, rounded), without rendering the glyphs.
  for (UINT c = first; c <= last; ++c) {
    FT_UInt index =
        FT_Get_Char_Index(sized.face, kelv::font::Cp1252ToUnicode(static_cast<unsigned char>(c)));
    // A glyph that fails to load gets width 0 and the rest of the range is still filled.
    int width = 0;
    if (FT_Load_Glyph(sized.face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
      width = static_cast<int>((sized.face->glyph->advance.x + 32) >> 6);
    widths[c - first] = width;
  }
  return TRUE;
}

extern "C" WINBASEAPI UINT GetOutlineTextMetricsA(HDC dc, UINT size, LPOUTLINETEXTMETRICA out) {
  std::lock_guard<std::mutex> lock(OutlineLock());
  SizedFace sized;
  if (!SelectFace(dc, &sized)) return 0;
  FT_Face face = sized.face;
  std::string family = face->family_name ? face->family_name : "";
  std::string style = face->style_name ? face->style_name : "";
  // The word Regular is left out of the full name, so a regular Arial is just Arial and a bold one
  // is Arial Bold.
  std::string full = style.empty() || style == "Regular" ? family : family + " " + style;
  std::string names[4] = {family, family, style, full};
  // The names follow the struct in the same block, each with its terminator. For a bold Arial they
  // add 6 + 6 + 5 + 11 = 28 bytes.
  UINT total = sizeof(OUTLINETEXTMETRICA);
  for (const std::string& n : names) total += static_cast<UINT>(n.size() + 1);
  if (!out) return total;
  if (size < total) return 0;
  // The whole block is built here and copied in one go, so the caller's buffer is written only
  // when everything fits.
  std::vector<uint8_t> data(total, 0);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(data.data());
  otm->otmSize = total;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  otm->otmTextMetrics = tm;
  // Font units become pixels through this factor. At 16 pixels per em and 2048 units, 1024 units
  // make 8 pixels.
  double scale = static_cast<double>(sized.ppem) / (face->units_per_EM ? face->units_per_EM : 2048);
  auto px = [&](double units) { return static_cast<int>(std::lround(units * scale)); };
  otm->otmEMSquare = face->units_per_EM;
  otm->otmAscent = px(face->ascender);
  otm->otmDescent = px(face->descender);
  // The descender is negative, so adding it takes its depth off the line height. A height of 2355
  // with 1854 and -434 leaves 67 units, and a negative gap is reported as 0.
  otm->otmLineGap =
      static_cast<UINT>(std::max(0, px(face->height - face->ascender + face->descender)));
  otm->otmsCharSlopeRise = 1;
  otm->otmrcFontBox =
      RECT{px(face->bbox.xMin), px(face->bbox.yMax), px(face->bbox.xMax), px(face->bbox.yMin)};
  otm->otmMacAscent = otm->otmAscent;
  otm->otmMacDescent = otm->otmDescent;
  otm->otmsUnderscoreSize = px(face->underline_thickness);
  otm->otmsUnderscorePosition = px(face->underline_position);
  // These fields come from the font's OS/2 table and stay zero when it has none.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    otm->otmfsSelection = os2->fsSelection;
    otm->otmfsType = os2->fsType;
    otm->otmsCapEmHeight = static_cast<UINT>(px(os2->sCapHeight));
    otm->otmsXHeight = static_cast<UINT>(px(os2->sxHeight));
    otm->otmsStrikeoutSize = static_cast<UINT>(px(os2->yStrikeoutSize));
    otm->otmsStrikeoutPosition = px(os2->yStrikeoutPosition);
    std::memcpy(&otm->otmPanoseNumber, os2->panose, sizeof otm->otmPanoseNumber);
  }
  size_t at = sizeof(OUTLINETEXTMETRICA);
  // The name fields hold byte offsets from the start of the struct, stored in pointer-typed
  // members, so a caller adds the struct's address to read them. The slots follow the order of
  // names.
  LPSTR* slots[4] = {&otm->otmpFamilyName, &otm->otmpFaceName, &otm->otmpStyleName,
                     &otm->otmpFullName};
  for (int i = 0; i < 4; ++i) {
    std::memcpy(data.data() + at, names[i].c_str(), names[i].size() + 1);
    *slots[i] = reinterpret_cast<LPSTR>(at);
    at += names[i].size() + 1;
  }
  std::memcpy(out, data.data(), total);
  return total;
}

namespace {

// The family names of the scalable TrueType fonts fontconfig knows, and the Windows faces
// that resolve to one of them.
std::vector<std::string> TrueTypeFamilies() {
  // A set, because fontconfig lists a family once for each of its styles. It also gives the
  // callback a sorted order.
  std::set<std::string> families;
  if (FcInit() == FcTrue) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* format = nullptr;
        // Scalable fonts of other formats, such as Type 1, are skipped. A pattern with no format
        // is skipped as well.
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
          continue;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
          families.insert(reinterpret_cast<const char*>(family));
      }
      // The strings read above belong to the font set, so they must be copied into families before
      // this point.
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  for (const char* alias : {"Arial", "Times New Roman", "Courier New"}) {
    // A Windows face is added only when the family standing in for it was found above.
    if (families.count(kelv::font::SubstituteFamily(alias))) families.insert(alias);
  }
  return {families.begin(), families.end()};
}

bool SameName(const char* a, const std::string& b) {
  return strcasecmp(a, b.c_str()) == 0;
}

}  // namespace

extern "C" WINBASEAPI int EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc,
                                              LPARAM data, DWORD) {
  if (!font || !proc || !AnyDC(dc)) return 0;
  // Every family is reported as ANSI, so a request for another character set ends without calling
  // the callback.
  if (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != ANSI_CHARSET) return 1;
  // The extra byte keeps the name terminated even when lfFaceName is filled to its last character.
  // An empty name matches every family.
  char wanted[LF_FACESIZE + 1] = {};
  std::memcpy(wanted, font->lfFaceName, LF_FACESIZE);
  int result = 1;
  for (const std::string& family : TrueTypeFamilies()) {
    if (wanted[0] && !SameName(wanted, family)) continue;
    ENUMLOGFONTEXA elf;
    std::memset(&elf, 0, sizeof elf);
    std::strncpy(elf.elfLogFont.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    elf.elfLogFont.lfHeight = -16;
    elf.elfLogFont.lfWeight = FW_NORMAL;
    elf.elfLogFont.lfCharSet = ANSI_CHARSET;
    elf.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
    std::strncpy(reinterpret_cast<char*>(elf.elfFullName), family.c_str(), LF_FULLFACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfStyle), "Regular", LF_FACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfScript), "Western", LF_FACESIZE - 1);
    HFONT made = CreateFontIndirectA(&elf.elfLogFont);
    NEWTEXTMETRICA ntm;
    std::memset(&ntm, 0, sizeof ntm);
    HDC screen = GetDC(nullptr);
    // A temporary font is selected into a screen DC just to measure it. The old font goes back
    // before the temporary one is deleted, so the DC is never left with a dead handle.
    HGDIOBJ old = SelectObject(screen, made);
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(made);
    // NEWTEXTMETRICA begins with the same fields as TEXTMETRICA, so the measured values can be
    // copied over its front.
    std::memcpy(&ntm, &tm, sizeof tm);
    ntm.tmPitchAndFamily |= TMPF_TRUETYPE;
    ntm.ntmSizeEM = 2048;
    result =
        proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ntm), TRUETYPE_FONTTYPE, data);
    // A callback that returns 0 stops the listing, and its last value is what the caller gets. If
    // no family matches, the result stays 1.
    if (result == 0) break;
  }
  return result;
}
