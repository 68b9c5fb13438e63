// The text tool: settings, layout of runs into aligned lines, glyph paths and glyph
// bitmaps, and the gesture that drags the outlines.
#include "tools/text_tool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "win32/gdi_text.h"
#include "win32/richedit.h"
#include "win32/user.h"

namespace kelv {
namespace {

// The tool looks rows up by setting, as in kRows[kX] or kRows[kAlignment], so each row must stand
// at the position its index names. Reordering the enum means reordering this table.
constexpr SettingRow kRows[] = {
    {.index = TextTool::kX,
     .name = "x",
     .meaning = "text origin, x in pixels",
     .type = kSettingInteger,
     .minimum = -32768,
     .maximum = 32767,
     .unit = "px"},
    {.index = TextTool::kY,
     .name = "y",
     .meaning = "text origin, y in pixels",
     .type = kSettingInteger,
     .minimum = -32768,
     .maximum = 32767,
     .unit = "px"},
    {.index = TextTool::kText,
     .name = "text",
     .meaning = "the text as RTF",
     .type = kSettingText,
     .control = {.kind = kControlCustom, .id = IDC_TEXT_RICH_TEXT}},
    {.index = TextTool::kAlignment,
     .name = "alignment",
     .meaning = "0 left, 1 centre, 2 right",
     .type = kSettingInteger,
     .minimum = 0,
     .maximum = 2,
     .control = {.kind = kControlCustom, .id = IDC_TEXT_RICH_TEXT}},
    {.index = TextTool::kVector,
     .name = "vector",
     .meaning = "1 vector glyph paths, 0 glyph bitmaps",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = {.kind = kControlCheck, .id = IDC_TEXT_VECTOR}},
};

// The page: the rich-text page fills the top and follows the page's size; the box sits
// at the bottom left.
constexpr LayoutEdge kToPage = {kEdgeAttached, kReferencePage, kFromTemplate, 0};
constexpr LayoutEdge kExtent = {kEdgeExtent, kFromTemplate, 0, 0};
// The left edge is tied to the page for both controls; the callers choose the other three edges.
// With kExtent the edge follows the control's own size instead of the page.
constexpr LayoutRule PageRule(int32_t id, LayoutEdge top, LayoutEdge right, LayoutEdge bottom) {
  return LayoutRule{id, 0, kFromTemplate, kFromTemplate, kToPage, top, right, bottom, 0, {}, {},
                    0,  0};
}
constexpr LayoutRule kPageLayout[] = {
    PageRule(IDC_TEXT_VECTOR, kExtent, kExtent, kToPage),
    PageRule(IDC_TEXT_RICH_TEXT, kToPage, kToPage,
             LayoutEdge{kEdgeAttached, IDC_TEXT_VECTOR, kFromTemplate, 0}),
};

// Sizes outside this range are pulled in before scaling. At 96 dpi the upper limit of 1638 points
// is 2184 pixels.
constexpr int32_t kMinPoints = 1;
constexpr int32_t kMaxPoints = 1638;
// Vector fonts are made at this em and scaled afterwards, so the widths and font box of a vector
// run are counted in 1/2048 em whatever its point size.
constexpr LONG kVectorEm = 2048;
// One pixel in the 18.14 fixed point of the vector form.
constexpr int64_t kFixedOne = 16384;

// Positions are computed in 64 bits and pinned to the 32-bit range here, so a far-off coordinate
// sticks at the limit instead of wrapping to the other side.
int32_t Saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A CR LF pair makes two breaks. The line between them is empty and has height 0, so for "A\r\nB"
// the pen moves down by the height of B's line once, not twice.
bool IsBreak(unsigned char c) {
  return c == '\n' || c == '\r';
}
bool IsPrintable(unsigned char c) {
  return c >= 32;
}

// A screen DC with one font selected while it lives.
class ScreenDC {
 public:
  // Either step can fail: dc() is then null, or the DC keeps its default font. A null font also
  // leaves the default font selected.
  explicit ScreenDC(HFONT font) : dc_(GetDC(nullptr)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~ScreenDC() {
    // The old font goes back first, because GDI does not delete a font that is still selected.
    // Callers therefore end the ScreenDC before they call DeleteObject on their font.
    if (dc_ && old_) SelectObject(dc_, old_);
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  // A copy would release the same DC twice.
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The measures of one run's font in a form's units.
struct RunMetrics {
  // Owned by LayOutText, which deletes it at its end even when the measuring failed after the font
  // was made.
  HFONT font = nullptr;
  int64_t h = 0;           // the run's pixel height
  // Negative because y grows upward: adding it to the pen moves the pen down.
  int64_t lineHeight = 0;  // <= 0
  // Indexed by character code: 1/2048 em in vector form, pixels in bitmap form.
  int widths[256] = {};
};

// On false the run is left out of both passes of LayOutText. out->font may be set all the same and
// still has to be deleted.
bool MeasureRun(const TextRun& run, TextForm form, RunMetrics* out) {
  out->font = CreateRunFont(run, form);
  if (!out->font) return false;
  out->h = RunPixelHeight(run.size);
  ScreenDC screen(out->font);
  if (!screen.dc() || !GetCharWidthA(screen.dc(), 0, 255, out->widths)) return false;
  OUTLINETEXTMETRICA otm;
  std::memset(&otm, 0, sizeof otm);
  // The first call asks for the size, since name strings follow the structure and make the block
  // longer than sizeof otm.
  UINT size = GetOutlineTextMetricsA(screen.dc(), 0, nullptr);
  // At least a whole structure is allocated, so the copy into otm below stays inside the buffer
  // even if a smaller size is reported.
  std::vector<uint8_t> buffer(std::max<UINT>(size, sizeof otm));
  if (size == 0 ||
      GetOutlineTextMetricsA(screen.dc(), size,
                             reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data())) == 0)
    return false;
  std::memcpy(&otm, buffer.data(), sizeof otm);
  // The font box has its top above its bottom in upward y, so bottom minus top is zero or
  // negative.
  int64_t box = int64_t{otm.otmrcFontBox.bottom} - otm.otmrcFontBox.top;
  // A box of -2560 with h = 16 gives -2560 * 16384 / 2048 = -20480, times 16 = -327680, which is
  // -20 pixels in fixed point.
  out->lineHeight = form == TextForm::kVector ? (box * kFixedOne / kVectorEm) * out->h : box;
  return true;
}

// The factor 8 is 16384 / 2048. A width of 1024, half an em, at h = 16 gives 1024 * 16 * 8 =
// 131072, which is 8 pixels.
int64_t FormWidth(const RunMetrics& m, unsigned char c, TextForm form) {
  return form == TextForm::kVector ? int64_t{m.widths[c]} * m.h * 8 : m.widths[c];
}

// The origin is the left end, the middle or the right end of the line, depending on the alignment.
// Values other than 1 and 2 count as left.
int64_t LineStart(int64_t originX, int64_t width, int32_t alignment) {
  return alignment == 1 ? originX - width / 2 : alignment == 2 ? originX - width : originX;
}

// Used for both the advances and the outlines of the vector form. The factors h * 128 in
// LayOutText and h / 512 in AddOutline rest on this 1/16 and must change with it.
MAT2 VectorMatrix() {
  MAT2 m{};
  m.eM11.fract = 4096;  // 1/16: one em is 128 units
  m.eM22.fract = 4096;
  return m;
}

MAT2 IdentityMatrix() {
  MAT2 m{};
  m.eM11.value = 1;
  m.eM22.value = 1;
  return m;
}

// Joins the signed whole part and the unsigned fraction into one 16.16 number. -0.5 is stored as
// value -1 and fract 32768 and comes out as -32768. Going through unsigned types avoids shifting a
// negative value.
int32_t FixedValue(FIXED f) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.value)) << 16 |
                              f.fract);
}

// Appends one glyph outline (native contour records) to a path at pen, scaled by h/512.
HRESULT AddOutline(ICanvasServices* services, int32_t* path, const std::vector<uint8_t>& data,
                   const int64_t pen[2], int64_t h) {
  // An em is 128 units in 16.16, or 8388608. With h = 16, 8388608 * 16 / 512 = 262144, which is 16
  // pixels in 18.14. Glyph y and pen y both grow upward, so no sign changes.
  auto map = [&](POINTFX p, int32_t out[2]) {
    out[0] = Saturate(pen[0] + int64_t{FixedValue(p.x)} * h / 512);
    out[1] = Saturate(pen[1] + int64_t{FixedValue(p.y)} * h / 512);
  };
  size_t at = 0;
  // One pass per contour: a header with the start point and the byte length of the whole contour,
  // then curve records up to that length.
  while (at + sizeof(TTPOLYGONHEADER) <= data.size()) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, data.data() + at, sizeof header);
    // A length shorter than the header could keep the loop from advancing, and one longer than the
    // remaining data would read past its end.
    if (header.cb < sizeof header || header.cb > data.size() - at) return E_FAIL;
    size_t end = at + header.cb;
    int32_t start[2], previous[2];
    map(header.pfxStart, start);
    previous[0] = start[0], previous[1] = start[1];
    size_t p = at + sizeof header;
    // A curve record opens with two words, its type and its point count, and the points follow
    // directly.
    while (p + 4 <= end) {
      WORD head[2];
      std::memcpy(head, data.data() + p, sizeof head);
      p += 4;
      const size_t count = head[1];
      // Checked before the points are copied, so a record cannot reach beyond its own contour.
      if (count * sizeof(POINTFX) > end - p) return E_FAIL;
      std::vector<std::array<int32_t, 2>> q(count);
      for (size_t i = 0; i < count; ++i) {
        POINTFX f;
        std::memcpy(&f, data.data() + p + i * sizeof f, sizeof f);
        map(f, q[i].data());
      }
      p += count * sizeof(POINTFX);
      // In a quadratic record every point but the last is a control point, and the curve points
      // between two neighbouring controls are implied. Controls A and B with end C make two
      // curves: one to the midpoint of A and B, then one to C.
      if (head[0] == TT_PRIM_QSPLINE) {
        for (size_t i = 1; i < count; ++i) {
          const int64_t c[2] = {q[i - 1][0], q[i - 1][1]};
          int32_t e[2];
          if (i < count - 1) {
            e[0] = Saturate((c[0] + q[i][0]) / 2);
            e[1] = Saturate((c[1] + q[i][1]) / 2);
          } else {
            e[0] = q[i][0], e[1] = q[i][1];
          }
          // Raises the quadratic curve to the same cubic: each cubic control lies two thirds of
          // the way from an end point to the quadratic control. From 0 with control 30 to end 30,
          // the controls are 20 and 30.
          const int32_t c1[2] = {Saturate((previous[0] + 2 * c[0]) / 3),
                                 Saturate((previous[1] + 2 * c[1]) / 3)};
          const int32_t c2[2] = {Saturate((e[0] + 2 * c[0]) / 3), Saturate((e[1] + 2 * c[1]) / 3)};
          services->AddBezier(path, previous, c1, c2, e);
          previous[0] = e[0], previous[1] = e[1];
        }
      } else {
        // GGO_NATIVE yields lines and quadratic curves, so what remains here is a polyline
        // continuing from the previous point.
        for (size_t i = 0; i < count; ++i) {
          services->AddLine(path, previous, q[i].data());
          previous[0] = q[i][0], previous[1] = q[i][1];
        }
      }
    }
    // The outline data leaves the closing edge implicit, so the contour is joined back to its
    // start here.
    services->AddLine(path, previous, start);
    at = end;
  }
  // Empty data, as for a space, also ends here: the path stays without segments and counts as a
  // success.
  return S_OK;
}

// The glyph data of one character, or false when it cannot be read.
bool GlyphData(HDC dc, unsigned char c, UINT format, const MAT2& matrix, GLYPHMETRICS* gm,
               std::vector<uint8_t>* data) {
  // The first call asks for the size and the second fetches the data. Size 0 is a success with
  // empty data, which is how a blank glyph differs from an unreadable one.
  DWORD size = GetGlyphOutlineA(dc, c, format, gm, 0, nullptr, &matrix);
  if (size == GDI_ERROR) return false;
  data->assign(size, 0);
  if (size == 0) return true;
  return GetGlyphOutlineA(dc, c, format, gm, size, data->data(), &matrix) != GDI_ERROR;
}

// The cookie is the string paired with the offset already handed over. Each call copies the next
// piece, and once nothing is left it reports 0 bytes, which ends the stream.
DWORD CALLBACK ReadString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* source = reinterpret_cast<std::pair<const std::string*, size_t>*>(cookie);
  const size_t left = source->first->size() - source->second;
  const size_t n = std::min(left, static_cast<size_t>(size > 0 ? size : 0));
  std::memcpy(buffer, source->first->data() + source->second, n);
  source->second += n;
  *done = static_cast<LONG>(n);
  return 0;
}

// The cookie is the receiving string, which grows by one piece per call. Returning 0 tells the
// editor to go on.
DWORD CALLBACK WriteString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer),
                                                 static_cast<size_t>(size > 0 ? size : 0));
  *done = size;
  return 0;
}

// RTF is handled as 8-bit text, so a character above 0xFF becomes '?'. A null record, one of
// another type or one without characters gives an empty string.
std::string Narrow(const SettingValue* record) {
  if (!record || record->type != kSettingText || !record->text.chars) return {};
  std::string out;
  out.reserve(record->text.count);
  for (uint32_t i = 0; i < record->text.count; ++i) {
    WCHAR c = record->text.chars[i];
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return out;
}

}  // namespace

int32_t RunPixelHeight(int32_t points) {
  // MulDiv(size, LOGPIXELSY, 72), rounded, at the screen's 96 dpi.
  const int64_t size = std::clamp(points, kMinPoints, kMaxPoints);
  HDC screen = GetDC(nullptr);
  // Without a screen DC the height is computed at 96 dpi.
  const int64_t dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // Adding 36, half of 72, rounds to the nearest pixel. 11 points at 96 dpi give (1056 + 36) / 72
  // = 15, where plain division would give 14.
  return static_cast<int32_t>((size * dpi + 36) / 72);
}

// The caller owns the font and deletes it once it is no longer selected in a DC.
HFONT CreateRunFont(const TextRun& run, TextForm form) {
  LOGFONTA lf{};
  // A negative height asks GDI for that character height, the em, rather than for the height of
  // the whole cell. The vector scaling depends on this.
  lf.lfHeight = form == TextForm::kVector ? -kVectorEm : -RunPixelHeight(run.size);
  lf.lfWeight = run.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = run.italic ? 1 : 0;
  lf.lfUnderline = run.underline ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = 32;  // CLIP_TT_ALWAYS
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  std::memcpy(lf.lfFaceName, run.face, sizeof run.face);
  // The copied name may fill the array, so its last byte is forced to zero.
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return CreateFontIndirectA(&lf);
}

std::vector<TextRun> ReadTextRuns(const std::string& rtf) {
  RtfReader reader;
  reader.OpenText(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
  reader.Parse();  // the runs before an error are used
  std::vector<TextRun> runs;
  int32_t restart = 1;
  TextRun run;
  while (reader.NextRun(&restart, &run) == 0) runs.push_back(run);
  return runs;
}

// Works in two passes because a centred or right-aligned line needs its full width before its
// first glyph can be placed. Both passes must skip the same runs and characters, or the line index
// of the second would no longer match the lines of the first.
TextLayout LayOutText(const std::vector<TextRun>& runs, TextForm form, const int64_t origin[2],
                      int32_t alignment) {
  TextLayout layout;
  std::vector<RunMetrics> metrics(runs.size());
  std::vector<bool> usable(runs.size());
  // Unusable runs keep their index, so PlacedGlyph::run can be used directly on the caller's runs.
  for (size_t r = 0; r < runs.size(); ++r) usable[r] = MeasureRun(runs[r], form, &metrics[r]);
  // Measure: line feeds and carriage returns each close a line.
  int64_t width = 0, height = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (!usable[r]) continue;
    for (unsigned char c : runs[r].text) {
      if (IsBreak(c)) {
        // An empty line is recorded too, with width and height 0, so that every break has its
        // entry.
        layout.lines.emplace_back(width, height);
        width = height = 0;
      } else if (IsPrintable(c)) {
        width += FormWidth(metrics[r], c, form);
        // Heights are zero or negative, so the minimum is the tallest run on the line. Lines of
        // -20 and -32 mixed together take -32.
        height = std::min(height, metrics[r].lineHeight);
      }
    }
  }
  // The last line has no break after it. Adding it here gives one more line than there are breaks,
  // so lines[0] exists even for empty text and lines[line] stays in range below.
  layout.lines.emplace_back(width, height);
  // Place: each line starts at its own aligned x; y moves by the entered line's height.
  size_t line = 0;
  // The first line sits at the origin itself; its own height is not applied.
  int64_t pen[2] = {LineStart(origin[0], layout.lines[0].first, alignment), origin[1]};
  const MAT2 matrix = form == TextForm::kVector ? VectorMatrix() : IdentityMatrix();
  for (size_t r = 0; r < runs.size(); ++r) {
    if (!usable[r]) continue;
    ScreenDC screen(metrics[r].font);
    for (unsigned char c : runs[r].text) {
      if (IsBreak(c)) {
        ++line;
        pen[0] = LineStart(origin[0], layout.lines[line].first, alignment);
        pen[1] += layout.lines[line].second;
        continue;
      }
      if (!IsPrintable(c)) continue;
      // Recorded before its metrics are read, so a glyph whose metrics fail is still handed to the
      // drawing code, which reports the failure.
      layout.glyphs.push_back({c, r, {pen[0], pen[1]}});
      GLYPHMETRICS gm{};
      if (GetGlyphOutlineA(screen.dc(), c, GGO_METRICS, &gm, 0, nullptr, &matrix) == GDI_ERROR) {
        // The measured width stands in for the missing advance, so the following glyphs keep their
        // places.
        pen[0] += FormWidth(metrics[r], c, form);
        continue;
      }
      // An em advance is 128 units after the matrix, and 128 * h * 128 = h * 16384, which is h
      // pixels in fixed point. Bitmap advances are already pixels.
      const int64_t scale = form == TextForm::kVector ? metrics[r].h * 128 : 1;
      pen[0] += gm.gmCellIncX * scale;
      pen[1] += gm.gmCellIncY * scale;
    }
  }
  // Includes the fonts of runs that failed to measure. The DCs that had them selected are gone by
  // now.
  for (RunMetrics& m : metrics) {
    if (m.font) DeleteObject(m.font);
  }
  return layout;
}

TextTool::TextTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {
  DeclareSettings(kRows);
  // The text starts as the editor's initial text, so that it is a text record from the
  // first and hosts can store into it.
  const std::string initial = LoadModuleString(IDS_TEXT_DEFAULT_RTF);
  std::basic_string<WCHAR> wide(initial.begin(), initial.end());
  SetTextSetting(settings_[kText], wide.data(), static_cast<uint32_t>(wide.size()), 0, false);
}

// The canvas that made the preview paths may be gone by now: the handles are dropped.
TextTool::~TextTool() = default;

std::string TextTool::StoredText() const {
  // An empty or mistyped record reads as the editor's initial text.
  std::string text = Narrow(&settings_[kText]);
  if (text.empty()) text = LoadModuleString(IDS_TEXT_DEFAULT_RTF);
  return text;
}

// With null services the handles are dropped without being destroyed.
void TextTool::DestroyPaths(ICanvasServices* services) {
  // Last first.
  while (!paths_.empty()) {
    if (services) services->DestroyPath(&paths_.back());
    paths_.pop_back();
  }
}

HRESULT TextTool::MakeGlyphPaths(ICanvasServices* services, const int32_t originPixel[2]) {
  // The old paths go back to the services that made them, so this has to come before pathOwner_ is
  // replaced.
  DestroyPaths(pathOwner_);
  pathOwner_ = services;
  const std::vector<TextRun> runs = ReadTextRuns(StoredText());
  // Half a pixel (8192) is added so that the origin lies in the middle of its pixel: pixel 10
  // becomes 172032, or 10.5.
  const int64_t origin[2] = {int64_t{originPixel[0]} * kFixedOne + 8192,
                             int64_t{originPixel[1]} * kFixedOne + 8192};
  const TextLayout layout = LayOutText(runs, TextForm::kVector, origin, Integer(kRows[kAlignment]));
  HRESULT status = S_OK;
  const MAT2 matrix = VectorMatrix();
  // Matches no run, so the first glyph makes its font. Glyphs come in run order, so a font is made
  // once per run that has glyphs.
  size_t currentRun = SIZE_MAX;
  HFONT font = nullptr;
  std::unique_ptr<ScreenDC> screen;
  for (const PlacedGlyph& g : layout.glyphs) {
    if (g.run != currentRun) {
      // The DC must let go of the font before the font can be deleted.
      screen.reset();
      if (font) DeleteObject(font);
      font = CreateRunFont(runs[g.run], TextForm::kVector);
      screen = std::make_unique<ScreenDC>(font);
      currentRun = g.run;
    }
    int32_t path = 0;
    // Failing to make a path ends the loop, while a glyph that cannot be read is noted and the
    // rest go on. The paths made so far stay in paths_ in both cases.
    if (FAILED(services->CreatePath(&path))) {
      status = E_OUTOFMEMORY;
      break;
    }
    // Stored before the outline is added, so that DestroyPaths also reaches a path whose outline
    // failed halfway.
    paths_.push_back(path);
    GLYPHMETRICS gm{};
    std::vector<uint8_t> data;
    if (!GlyphData(screen->dc(), g.ch, GGO_NATIVE, matrix, &gm, &data) ||
        FAILED(
            AddOutline(services, &paths_.back(), data, g.pen, RunPixelHeight(runs[g.run].size)))) {
      if (status == S_OK) status = E_FAIL;
    }
  }
  screen.reset();
  if (font) DeleteObject(font);
  return status;
}

HRESULT TextTool::DrawBitmapGlyphs(IBitmapCanvas* canvas, const int32_t originPixel[2]) {
  CanvasInfo info{};
  // When the canvas cannot describe itself, the glyphs are drawn without grey levels.
  const bool grey = SUCCEEDED(canvas->GetCanvasInfo(&info)) && info.antialias != 0;
  const std::vector<TextRun> runs = ReadTextRuns(StoredText());
  const int64_t origin[2] = {originPixel[0], originPixel[1]};
  const TextLayout layout = LayOutText(runs, TextForm::kBitmap, origin, Integer(kRows[kAlignment]));
  const MAT2 matrix = IdentityMatrix();
  HRESULT status = S_OK;
  size_t currentRun = SIZE_MAX;
  HFONT font = nullptr;
  std::unique_ptr<ScreenDC> screen;
  std::vector<Pixel64> mask;
  for (const PlacedGlyph& g : layout.glyphs) {
    if (g.run != currentRun) {
      screen.reset();
      if (font) DeleteObject(font);
      font = CreateRunFont(runs[g.run], TextForm::kBitmap);
      screen = std::make_unique<ScreenDC>(font);
      currentRun = g.run;
    }
    GLYPHMETRICS gm{};
    std::vector<uint8_t> data;
    if (!GlyphData(screen->dc(), g.ch, grey ? GGO_GRAY8_BITMAP : GGO_BITMAP, matrix, &gm, &data)) {
      status = E_FAIL;
      continue;
    }
    if (data.empty()) continue;  // a blank glyph only advances
    const size_t w = gm.gmBlackBoxX, h = gm.gmBlackBoxY;
    // GDI pads each bitmap row to four bytes. A glyph 9 pixels wide takes 12 bytes a row in grey
    // and 4 in one-bit form.
    const size_t stride = grey ? ((w + 3) & ~size_t{3}) : ((((w + 7) >> 3) + 3) & ~size_t{3});
    if (stride * h > data.size()) {
      status = E_FAIL;
      continue;
    }
    mask.assign(w * h, Pixel64{0, 0, 0, 0});
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* row = data.data() + y * stride;
      // The glyph's top row is the mask's last: rows run upward.
      Pixel64* out = mask.data() + (h - 1 - y) * w;
      for (size_t x = 0; x < w; ++x) {
        // Grey cells run from 0 to 64, so the fullest becomes 64 * 1020 = 65280. One-bit rows hold
        // the leftmost pixel in the highest bit, and a set bit becomes 65535.
        out[x].alpha = grey ? static_cast<uint16_t>(std::min<int>(row[x], 64) * 1020)
                            : ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 65535 : 0);
      }
    }
    FilterRegion region{};
    region.left = Saturate(g.pen[0] + gm.gmptGlyphOrigin.x);
    // The glyph origin is the upper left corner of its box relative to the pen, and y grows
    // upward, so bottom is the larger value. Pen y 100, origin y 12 and 15 rows give bottom 112
    // and top 97.
    region.bottom = Saturate(g.pen[1] + gm.gmptGlyphOrigin.y);
    region.top = Saturate(int64_t{region.bottom} - static_cast<int64_t>(h));
    region.right = Saturate(int64_t{region.left} + static_cast<int64_t>(w));
    region.format = 1;
    region.pixels = mask.data();
    region.scale = 1.0;
    region.resultCode = kResultPaint;
    canvas->CompositeRegion(&region);
  }
  screen.reset();
  if (font) DeleteObject(font);
  return status;
}

HRESULT TextTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  ICanvasServices* services = ServicesOf(canvas);
  last_[0] = startPoint().pixel[0];
  last_[1] = startPoint().pixel[1];
  lastDelta_[0] = lastDelta_[1] = 0;
  HRESULT status = S_OK;
  if (services) {
    // The outlines are built at the pressed pixel, not at the stored x and y, which change on
    // release.
    status = MakeGlyphPaths(services, last_);
    if (site) {
      for (int32_t& path : paths_) site->ShowPreview(&path);
    }
  }
  UpdateStatus(services, site, point, point2, flags);
  return status;
}

HRESULT TextTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  ICanvasServices* services = ServicesOf(canvas);
  if (buttonDown() && services) {
    const int32_t* p = currentPoint().pixel;
    // The step since the previous event, not since the press, because the paths have already been
    // moved by the earlier steps. Three pixels to the right give 3 * 16384 = 49152.
    lastDelta_[0] = Saturate((int64_t{p[0]} - last_[0]) * kFixedOne);
    lastDelta_[1] = Saturate((int64_t{p[1]} - last_[1]) * kFixedOne);
    last_[0] = p[0], last_[1] = p[1];
    for (int32_t& path : paths_) {
      services->TranslatePath(&path, lastDelta_);
      if (site) site->ShowPreview(&path);
    }
  }
  return UpdateStatus(services, site, point, point2, flags);
}

HRESULT TextTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                           int32_t point2[2], int32_t flags) {
  // Read before the base class handles the release, so that it still tells whether a drag was
  // under way.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  ICanvasServices* services = ServicesOf(canvas);
  const bool cancelled = (flags & kFlagCancel) != 0;
  if (!cancelled && services) {
    for (int32_t& path : paths_) {
      services->TranslatePath(&path, lastDelta_);
      if (site) site->HidePreview();
    }
  }
  DestroyPaths(pathOwner_);
  pathOwner_ = nullptr;
  // A cancelled drag leaves x and y as they were and commits nothing.
  if (cancelled) {
    if (site) site->HidePreview();
  } else if (wasDown) {
    if (site) site->HidePreview();
    const int32_t* p = endPoint().pixel;
    // Draw takes its origin from these two settings, so they are stored before the canvas renders.
    SetIntegerSetting(settings_[kX], p[0], -32768, 32767, 0, true);
    SetIntegerSetting(settings_[kY], p[1], -32768, 32767, 0, true);
    if (canvas && site) {
      site->PrepareCommit();
      RECT changed{};
      canvas->RenderTool(&changed);
      site->Commit(&changed);
    }
  }
  return UpdateStatus(services, site, point, point2, flags);
}

HRESULT TextTool::Draw(IBitmapCanvas* canvas, int32_t arg) {
  if (!canvas) return E_POINTER;
  const int32_t origin[2] = {IntegerUnclamped(kRows[kX]), IntegerUnclamped(kRows[kY])};
  if (Integer(kRows[kVector]) == 0) {
    DrawBitmapGlyphs(canvas, origin);
    return S_OK;
  }
  // Needed for the vector form alone; the bitmap form above composites straight to the canvas.
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return E_POINTER;
  // Draw shares paths_ with the drag: preview outlines still held are destroyed here, and none are
  // left when it returns.
  HRESULT status = MakeGlyphPaths(services, origin);
  const size_t n = paths_.size();
  for (size_t i = 0; i < n; ++i) {
    canvas->SetCanvasState(0);
    canvas->StrokePath(&paths_[i], 1, arg);
    canvas->SetCanvasState(1);
    // Reports the finished share of the glyphs: after the first of four, 0.25. A negative answer
    // stops the drawing and becomes the result.
    const HRESULT progress = canvas->Progress(static_cast<float>(i + 1) / static_cast<float>(n));
    if (progress < 0) {
      status = progress;
      break;
    }
  }
  DestroyPaths(services);
  pathOwner_ = nullptr;
  // A glyph that failed earlier makes the result a failure, although the paths that were made have
  // been stroked.
  return status == E_OUTOFMEMORY || status < 0 ? status : S_OK;
}

// The outlines reach the screen through the site's ShowPreview during the drag instead.
HRESULT TextTool::DrawPreview(ICanvasServices*, int32_t, int32_t*) {
  return E_NOTIMPL;
}

OptionPage* TextTool::NewOptionPage(IOptionPageSite* site) {
  return new (std::nothrow) TextPage(PageRequestFor(site));
}

// --- the page ---------------------------------------------------------------------------

TextPage::TextPage(const PageRequest& request)
    : OptionPage(request, PageControls{{}, {}, {}, kPageLayout}), own_(request.settings) {}

TextPage::~TextPage() = default;

void TextPage::InitControls() {
  // The editor page takes over the placeholder's rectangle and id, so the layout rule for that id
  // applies to it. The placeholder has to live until its place in the tab order has been copied.
  HWND placeholder = GetDlgItem(window(), IDC_TEXT_RICH_TEXT);
  const RECT at = placeholder ? ChildRect(placeholder) : RECT{};
  std::unique_ptr<RichTextPage> page(new (std::nothrow) RichTextPage());
  if (page && page->Create(window(), IDC_TEXT_RICH_TEXT, at)) {
    // In the placeholder's place in the tab order.
    if (placeholder)
      SetWindowPos(page->window(), placeholder, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Kept only once its window exists. Otherwise richText_ stays null, and the streaming and
    // storing code passes over the text and alignment.
    richText_ = std::move(page);
  }
  if (placeholder) DestroyWindow(placeholder);
  StreamIn(LoadModuleString(IDS_TEXT_DEFAULT_RTF));
  CheckDlgButton(window(), IDC_TEXT_VECTOR, BST_CHECKED);
}

void TextPage::AttachHostControls() {
  if (own_) LoadControls(own_);
}

void TextPage::StreamIn(const std::string& rtf) {
  HWND editor = richText_ ? richText_->editor() : nullptr;
  if (!editor) return;
  // The source lives on the stack, which is enough because EM_STREAMIN returns after the last
  // callback.
  std::pair<const std::string*, size_t> source{&rtf, 0};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadString};
  SendMessageA(editor, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

std::string TextPage::StreamOut() const {
  HWND editor = richText_ ? richText_->editor() : nullptr;
  std::string rtf;
  if (!editor) return rtf;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, WriteString};
  // SF_RTFNOOBJS writes RTF with spaces in place of embedded objects.
  SendMessageA(editor, EM_STREAMOUT, SF_RTFNOOBJS, reinterpret_cast<LPARAM>(&stream));
  return rtf;
}

HRESULT TextPage::StoreControls(SettingValue* values) {
  HRESULT result = OptionPage::StoreControls(values);
  if (FAILED(result) || settingCount_ <= TextTool::kVector) return result;
  // The page has no controls for x and y. They are set to 0 when they are not integers yet, so a
  // position stored by a drag survives.
  for (uint32_t i : {TextTool::kX, TextTool::kY}) {
    if (values[i].type != kSettingInteger) SetIntegerSetting(values[i], 0, -32768, 32767, 0, true);
  }
  // Without an editor the stored text and alignment are left alone rather than overwritten with
  // nothing.
  if (richText_) {
    const std::string rtf = StreamOut();
    const std::basic_string<WCHAR> wide(rtf.begin(), rtf.end());
    SetTextSetting(values[TextTool::kText], wide.data(), static_cast<uint32_t>(wide.size()), 0,
                   false);
    SetIntegerSetting(values[TextTool::kAlignment], richText_->alignment(), 0, 2, 0, false);
  }
  HWND box = GetDlgItem(window(), IDC_TEXT_VECTOR);
  SetIntegerSetting(values[TextTool::kVector],
                    IsDlgButtonChecked(window(), IDC_TEXT_VECTOR) == BST_CHECKED ? 1 : 0, 0, 1, 0,
                    !box || IsWindowEnabled(box));
  return S_OK;
}

HRESULT TextPage::LoadControls(const SettingValue* values) {
  HRESULT result = OptionPage::LoadControls(values);
  if (settingCount_ <= TextTool::kVector) return result;
  const SettingValue& text = values[TextTool::kText];
  // An empty record leaves the text already in the editor.
  if (text.type == kSettingText && text.text.count > 0) StreamIn(Narrow(&text));
  const SettingValue& alignment = values[TextTool::kAlignment];
  if (richText_ && alignment.type == kSettingInteger)
    richText_->SetAlignment(std::clamp(alignment.integer.value, 0, 2));
  const SettingValue& vector = values[TextTool::kVector];
  if (vector.type == kSettingInteger) {
    CheckDlgButton(window(), IDC_TEXT_VECTOR,
                   vector.integer.value != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableFromRecord(GetDlgItem(window(), IDC_TEXT_VECTOR), vector);
  }
  return result;
}

INT_PTR TextPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_TEXT_RICH_TEXT && header->code == kRichTextChanged) {
      // Filling the controls changes the editor as well; those changes are not reported as the
      // user's.
      if (!loading()) NotifyChanged();
      return TRUE;
    }
  }
  // IDCANCEL, which the dialog manager sends for Escape, is passed to the parent, so the page
  // itself does not act on it.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    if (HWND parent = GetParent(window)) SendMessageA(parent, WM_COMMAND, wParam, lParam);
    return TRUE;
  }
  return OptionPage::HandleMessage(window, message, wParam, lParam);
}

}  // namespace kelv
