// FreeType faces and fontconfig matching behind the platform's fonts.
#include "font/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace kelv::font {

namespace {

// Turns a LOGFONTA into a shared font. Resolve maps the face name to a family, asks fontconfig for
// a file, opens it with FreeType and keeps the result in a cache keyed by the request. Size and
// metrics are worked out once at construction, while glyphs are rendered on first use and then
// kept. One mutex covers the library, the font cache and the glyph maps; Resolve holds it through
// its whole lookup, so the helpers it calls from there must not lock it again.
std::mutex& FontLock() {
  // Allocated and never freed, so code that runs during process exit can still lock it.
  static std::mutex& m = *new std::mutex;
  return m;
}

FT_Library Library() {
  // The initialiser runs once. A failure is remembered as null, and Resolve then returns null
  // whenever a font is not already cached.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
    return lib;
  }();
  return library;
}

// What fontconfig found, which may differ from the request. The style flags describe the file, so
// Resolve can tell which styles still have to be synthesised.
struct Match {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;    // the file itself is bold
  bool italic = false;  // the file itself is slanted
};

std::string Lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) {
    // Only ASCII letters change, whatever the locale; bytes of multibyte names pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Fontconfig picks the nearest font, not an exact one, so success does not mean that the family or
// style was honoured. On failure the output is left as it was.
bool FindFile(const std::string& family, bool bold, bool italic, Match* out) {
  static bool initialised = FcInit() == FcTrue;
  if (!initialised) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution calls have to come before FcFontMatch: they add the configured aliases and
  // the defaults that matching relies on.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
      out->family = reinterpret_cast<const char*>(fam);
    // The strings belong to the match pattern, so they are copied before it is destroyed.
    out->file = reinterpret_cast<const char*>(file);
    out->index = index;
    out->bold = weight >= FC_WEIGHT_DEMIBOLD;
    // An oblique face counts as italic too, which keeps it from being slanted a second time.
    out->italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

class FreeTypeFont final : public Font {
 public:
  // Takes over the face, which the destructor releases. The two style flags ask for synthetic bold
  // and slant.
  FreeTypeFont(FT_Face face, const Match& match, const LOGFONTA& lf, bool emboldenBold,
               bool slantItalic)
      : face_(face),
        file_(match.file),
        index_(match.index),
        family_(match.family),
        embolden_(emboldenBold),
        slant_(slantItalic),
        underline_(lf.lfUnderline != 0),
        strike_(lf.lfStrikeOut != 0) {
    // A face without scalable units reports 0; the fallback keeps the divisions below valid.
    int upem = face->units_per_EM ? face->units_per_EM : 2048;
    int winAscent = face->ascender;
    // FreeType gives the descender as negative below the baseline, whereas the text metrics want a
    // positive depth.
    int winDescent = -face->descender;
    int avgWidth = upem / 2;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
      }
      if (os2->xAvgCharWidth > 0) avgWidth = os2->xAvgCharWidth;
    }
    int ppem = PixelsPerEm(lf, upem, winAscent, winDescent);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
    std::memset(&tm_, 0, sizeof tm_);
    // Both parts round up so that no glyph row is cut off. With ascent 1854, descent 434, 2048
    // units and 14 pixels per em, 12.67 becomes 13 and 2.97 becomes 3: height 16, internal leading
    // 2.
    tm_.tmAscent = static_cast<LONG>(std::ceil(static_cast<double>(winAscent) * ppem / upem));
    tm_.tmDescent = static_cast<LONG>(std::ceil(static_cast<double>(winDescent) * ppem / upem));
    tm_.tmHeight = tm_.tmAscent + tm_.tmDescent;
    tm_.tmInternalLeading = tm_.tmHeight - ppem;
    tm_.tmExternalLeading = 0;
    tm_.tmAveCharWidth =
        static_cast<LONG>(std::lround(static_cast<double>(avgWidth) * ppem / upem));
    tm_.tmMaxCharWidth =
        static_cast<LONG>(std::lround(static_cast<double>(face->max_advance_width) * ppem / upem));
    tm_.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;
    tm_.tmFirstChar = 0x20;
    tm_.tmLastChar = 0xFF;
    tm_.tmDefaultChar = 0x1F;
    tm_.tmBreakChar = 0x20;
    tm_.tmItalic = lf.lfItalic;
    tm_.tmUnderlined = lf.lfUnderline;
    tm_.tmStruckOut = lf.lfStrikeOut;
    // TMPF_VECTOR | TMPF_TRUETYPE, variable pitch (the bit set means variable).
    tm_.tmPitchAndFamily = 0x02 | 0x04 | 0x01 | FF_SWISS;
    tm_.tmCharSet = ANSI_CHARSET;
  }
  ~FreeTypeFont() override { FT_Done_Face(face_); }

  const TEXTMETRICA& Metrics() const override { return tm_; }
  int Advance(uint32_t cp) override { return GlyphOf(cp).advance; }
  const Glyph& GlyphOf(uint32_t cp) override {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    // A glyph that fails to load stays empty with zero advance and is cached that way, so it is
    // not tried again.
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      // Emboldening also widens the advance, so it has to precede the reading of the advance
      // below.
      if (embolden_) FT_GlyphSlot_Embolden(slot);
      if (slant_) FT_GlyphSlot_Oblique(slot);
      // The advance is in 1/64 pixel; adding 32 rounds to nearest. 429 (6.7 pixels) gives 461 >> 6
      // = 7.
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.height = static_cast<int>(b.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
          // FreeType rows may be padded, so the source steps by pitch while the copy is packed at
          // exactly the glyph width.
          const unsigned char* row = b.buffer + y * b.pitch;
          std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.width, row,
                      static_cast<size_t>(g.width));
        }
      }
    }
    // References into an unordered_map survive rehashing and no entry is erased, so the returned
    // glyph stays valid as long as the font.
    return glyphs_.emplace(cp, std::move(g)).first->second;
  }
  const std::string& File() const override { return file_; }
  int FaceIndex() const override { return index_; }
  const std::string& Family() const override { return family_; }
  bool Underline() const override { return underline_; }
  bool StrikeOut() const override { return strike_; }

 private:
  FT_Face face_;
  std::string file_;
  int index_;
  std::string family_;
  bool embolden_;
  bool slant_;
  bool underline_;
  bool strike_;
  TEXTMETRICA tm_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
};

// Glyph access goes through the font lock as well: a locking wrapper over the face.
class LockedFont final : public Font {
 public:
  explicit LockedFont(std::unique_ptr<FreeTypeFont> f) : f_(std::move(f)) {}
  // Needs no lock, like the other plain getters: these values do not change after construction.
  const TEXTMETRICA& Metrics() const override { return f_->Metrics(); }
  int Advance(uint32_t cp) override {
    std::lock_guard<std::mutex> l(FontLock());
    return f_->Advance(cp);
  }
  const Glyph& GlyphOf(uint32_t cp) override {
    // The lock covers the lookup and rendering only; the caller reads the returned glyph after it
    // is released.
    std::lock_guard<std::mutex> l(FontLock());
    return f_->GlyphOf(cp);
  }
  const std::string& File() const override { return f_->File(); }
  int FaceIndex() const override { return f_->FaceIndex(); }
  const std::string& Family() const override { return f_->Family(); }
  bool Underline() const override { return f_->Underline(); }
  bool StrikeOut() const override { return f_->StrikeOut(); }

 private:
  std::unique_ptr<FreeTypeFont> f_;
};

using Key = std::tuple<std::string, LONG, LONG, bool, bool, bool>;

// Callers must hold the font lock. Entries are never removed, so each distinct request keeps its
// face open until the process ends.
std::map<Key, std::shared_ptr<Font>>& Cache() {
  static auto& cache = *new std::map<Key, std::shared_ptr<Font>>;
  return cache;
}

}  // namespace

int PixelsPerEm(const LOGFONTA& lf, int unitsPerEm, int winAscent, int winDescent) {
  // A height of 0 asks for the default size, a 16-pixel cell.
  LONG h = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  int ppem;
  if (h < 0) {
    // A negative height is already the em size: -13 gives 13.
    ppem = static_cast<int>(-h);
  } else {
    // A positive height covers the whole cell, so it is scaled by em over cell. Height 16 with
    // 2048 units and a cell of 2288 gives 14.32, rounded to 14.
    int cell = winAscent + winDescent > 0 ? winAscent + winDescent : unitsPerEm;
    ppem = static_cast<int>(std::lround(static_cast<double>(h) * unitsPerEm / cell));
  }
  if (ppem < 1) ppem = 1;
  // The text tool lays out vector glyphs at a 2048-pixel em.
  if (ppem > 4096) ppem = 4096;
  return ppem;
}

std::string SubstituteFamily(const char* faceName) {
  static const char* const kSans[] = {
      "",        "ms sans serif", "ms shell dlg", "ms shell dlg 2", "microsoft sans serif",
      "arial",   "helvetica",     "tahoma",       "system",         "segoe ui",
      "verdana", "ms ui gothic"};
  static const char* const kSerif[] = {"times new roman", "times", "ms serif", "georgia"};
  static const char* const kMono[] = {"courier new", "courier",        "fixedsys",
                                      "terminal",    "lucida console", "consolas"};
  // Names are compared whole and without regard to ASCII case; a name in none of the lists is
  // returned as given.
  std::string name = Lower(faceName);
  for (const char* s : kSans) {
    if (name == s) return "Liberation Sans";
  }
  for (const char* s : kSerif) {
    if (name == s) return "Liberation Serif";
  }
  for (const char* s : kMono) {
    if (name == s) return "Liberation Mono";
  }
  return faceName;
}

uint32_t Cp1252ToUnicode(unsigned char c) {
  // 0x80..0x9F are the only bytes of code page 1252 that differ from Latin-1; the five
  // undefined ones map to themselves.
  static const uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

std::shared_ptr<Font> Resolve(const LOGFONTA& lf) {
  // A face name may fill all LF_FACESIZE bytes without a terminator; the extra zero byte supplies
  // one.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  std::string family = SubstituteFamily(face);
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  // The key uses the substituted family, so Arial and Helvetica share an entry, and only two
  // weights, the same split the file lookup makes.
  Key key{Lower(family.c_str()), lf.lfHeight,        lf.lfWeight >= FW_SEMIBOLD ? 700 : 400, italic,
          lf.lfUnderline != 0,   lf.lfStrikeOut != 0};
  // Held until return, so two threads asking for the same font cannot both open it.
  std::lock_guard<std::mutex> l(FontLock());
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FT_Library lib = Library();
  if (!lib) return nullptr;
  Match m;
  if (!FindFile(family, bold, italic, &m) && !FindFile("Liberation Sans", bold, italic, &m) &&
      !FindFile("sans-serif", bold, italic, &m))
    return nullptr;
  FT_Face ftFace = nullptr;
  // A file that fontconfig lists may still fail to open; the generic family gets one more try.
  if (FT_New_Face(lib, m.file.c_str(), m.index, &ftFace) != 0) {
    if (!FindFile("sans-serif", bold, italic, &m) ||
        FT_New_Face(lib, m.file.c_str(), m.index, &ftFace) != 0)
      return nullptr;
  }
  // A style is synthesised only if it was asked for and the file lacks it: bold from a regular
  // file is emboldened, bold from a bold file is left alone.
  auto font = std::make_shared<LockedFont>(
      std::make_unique<FreeTypeFont>(ftFace, m, lf, bold && !m.bold, italic && !m.italic));
  cache.emplace(key, font);
  return font;
}

}  // namespace kelv::font
