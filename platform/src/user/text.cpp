// Text: the font selected into a DC, widths and glyph runs, the text metrics, TextOutA,
// and DrawTextA's layout (prefixes, tabs, line breaks, word wrap, ellipsis).
#include "user/dc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "user/gdi_objects.h"

namespace kelv::user {

namespace {

// Measures, lays out and draws code page 1252 text with the font selected in a device context.
// Bytes are decoded to Unicode, and both TextWidth and DrawTextRun add up the same glyph advances,
// so measured and drawn widths agree. TextOutA places one run by the context's alignment, while
// DrawTextA first has LayoutLines split the text and then aligns, shortens and draws each line.
// SelectedFont supplies the font to all of these and may return null, so it is checked before use.
std::u32string Decode(const char* text, int length) {
  std::u32string out;
  if (!text) return out;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    out.push_back(font::Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace

// Falls back to the stock system font when the context's handle finds no font object. The resolved
// font is kept on the object, so later calls do not resolve it again.
std::shared_ptr<font::Font> SelectedFont(DeviceContext* dc) {
  FontObject* f = FindFont(dc->font);
  if (!f) f = FindFont(Stock().objects[SYSTEM_FONT]);
  if (!f) return nullptr;
  if (!f->resolved) f->resolved = font::Resolve(f->logFont);
  return f->resolved;
}

int TextWidth(DeviceContext* dc, const char* text, int length) {
  auto f = SelectedFont(dc);
  if (!f) return 0;
  int w = 0;
  for (char32_t c : Decode(text, length)) w += f->Advance(c);
  return w;
}

void DrawTextRun(DeviceContext* dc, int x, int y, const char* text, int length, COLORREF color) {
  auto f = SelectedFont(dc);
  if (!f) return;
  // Callers pass the top of the line; glyphs are placed from the baseline, which lies one ascent
  // lower.
  int baseline = y + f->Metrics().tmAscent;
  int pen = x;
  for (char32_t c : Decode(text, length)) {
    const font::Glyph& g = f->GlyphOf(c);
    // Without a pixel buffer the glyphs are not plotted, but the pen still advances so that the
    // underline and strikeout get their full width.
    if (dc->surface.pixels) {
      for (int gy = 0; gy < g.height; ++gy) {
        for (int gx = 0; gx < g.width; ++gx) {
          int cov = g.coverage[static_cast<size_t>(gy) * g.width + gx];
          if (cov) CoverPixel(dc, pen + g.left + gx, baseline - g.top + gy, color, cov);
        }
      }
    }
    pen += g.advance;
  }
  if (f->Underline()) FillSolid(dc, RECT{x, baseline + 1, pen, baseline + 2}, color);
  if (f->StrikeOut()) {
    int sy = baseline - f->Metrics().tmAscent / 3;
    FillSolid(dc, RECT{x, sy, pen, sy + 1}, color);
  }
}

void DrawDisabledText(DeviceContext* dc, int x, int y, const char* text, int length) {
  // The highlight copy goes first, one pixel down and right, so that the shadow copy overlaps it
  // and gives the engraved look.
  DrawTextRun(dc, x + 1, y + 1, text, length, GetSysColor(COLOR_3DHILIGHT));
  DrawTextRun(dc, x, y, text, length, GetSysColor(COLOR_3DSHADOW));
}

}  // namespace kelv::user

using namespace kelv::user;

// ---- text ----------------------------------------------------------------------------

extern "C" WINBASEAPI BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int length, SIZE* size) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !size || (length > 0 && !text)) return FALSE;
  auto f = SelectedFont(dc);
  // The length is tested here because TextWidth takes a negative length to mean a terminated
  // string.
  size->cx = length > 0 ? TextWidth(dc, text, length) : 0;
  size->cy = f ? f->Metrics().tmHeight : 16;
  return TRUE;
}

extern "C" WINBASEAPI BOOL GetTextMetricsA(HDC h, LPTEXTMETRICA metrics) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !metrics) return FALSE;
  auto f = SelectedFont(dc);
  if (!f) return FALSE;
  *metrics = f->Metrics();
  return TRUE;
}

extern "C" WINBASEAPI int GetTextFaceA(HDC h, int capacity, LPSTR face) {
  DeviceContext* dc = AnyDC(h);
  FontObject* f = dc ? FindFont(dc->font) : nullptr;
  if (!f) return 0;
  int n = static_cast<int>(strnlen(f->logFont.lfFaceName, LF_FACESIZE));
  // Without a buffer the answer is the size needed, terminator included.
  if (!face) return n + 1;
  if (capacity <= 0) return 0;
  // Leaves room for the terminator: "Arial" with a capacity of 4 gives "Ari" and returns 3.
  n = std::min(n, capacity - 1);
  std::memcpy(face, f->logFont.lfFaceName, static_cast<size_t>(n));
  face[n] = 0;
  return n;
}

extern "C" WINBASEAPI BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int length) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  auto f = SelectedFont(dc);
  if (!f) return FALSE;
  const TEXTMETRICA& tm = f->Metrics();
  // In this mode the current position replaces the caller's coordinates.
  if (dc->align & TA_UPDATECP) {
    x = dc->position.x;
    y = dc->position.y;
  }
  int width = TextWidth(dc, text, length);
  // The horizontal choice is a two-bit field in which TA_CENTER includes TA_RIGHT's bit, so the
  // whole field is compared instead of single bits.
  UINT horizontal = dc->align & 6;
  if (horizontal == TA_CENTER) {
    x -= width / 2;
  } else if (horizontal == TA_RIGHT) {
    x -= width;
  }
  UINT vertical = dc->align & 24;
  if (vertical == TA_BASELINE) {
    y -= tm.tmAscent;
  } else if (vertical == TA_BOTTOM) {
    y -= tm.tmHeight;
  }
  if (dc->bkMode == OPAQUE) FillSolid(dc, RECT{x, y, x + width, y + tm.tmHeight}, dc->background);
  DrawTextRun(dc, x, y, text, length, dc->text);
  // After right alignment x is already the left edge of the text, and that becomes the new
  // position.
  if (dc->align & TA_UPDATECP) dc->position.x = horizontal == TA_RIGHT ? x : x + width;
  return TRUE;
}

namespace {

struct Line {
  std::string text;
  int underline = -1;  // index of the character after '&', -1 for none
};

// Splits text into lines for DrawTextA: '&' prefixes, tabs, line breaks and word wrap.
std::vector<Line> LayoutLines(DeviceContext* dc, const char* text, int length, UINT format,
                              int width) {
  std::vector<Line> lines;
  Line cur;
  auto push = [&] {
    lines.push_back(cur);
    cur = Line{};
  };
  bool single = format & DT_SINGLELINE;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (!(format & DT_NOPREFIX) && c == '&') {
      if (i + 1 < length && text[i + 1] == '&') {
        cur.text.push_back('&');
        ++i;
      } else if (!(format & DT_HIDEPREFIX)) {
        // The next character appended will have this index. "A&&B &File" becomes "A&B File" with
        // the underline at 4, and a later prefix on the same line replaces an earlier one.
        cur.underline = static_cast<int>(cur.text.size());
      }
      continue;
    }
    if (!single && (c == '\r' || c == '\n')) {
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      push();
      continue;
    }
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      // Tab stops lie eight space widths apart. With 4-pixel spaces and 20 pixels of text the
      // target is 32, so three spaces are added; text already at 32 moves on to 64.
      int tab = TextWidth(dc, " ", 1) * 8;
      int w = TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size()));
      while (TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size())) <
             (w / tab + 1) * tab)
        cur.text.push_back(' ');
      continue;
    }
    cur.text.push_back(c);
    if ((format & DT_WORDBREAK) && !single && width > 0 &&
        TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size())) > width) {
      // Breaks at the last space once the line is too wide. The space itself is dropped and the
      // rest starts the next line, so in "one t" an underline at 4 moves to 4 - 3 - 1 = 0. A word
      // with no space before it is left to overflow.
      size_t space = cur.text.find_last_of(' ');
      if (space != std::string::npos && space > 0) {
        Line next;
        next.text = cur.text.substr(space + 1);
        cur.text.resize(space);
        if (cur.underline > static_cast<int>(space)) {
          next.underline = cur.underline - static_cast<int>(space) - 1;
          cur.underline = -1;
        }
        lines.push_back(cur);
        cur = next;
      }
    }
  }
  // Pushed even when empty, so empty text still counts as one line in the height.
  lines.push_back(cur);
  return lines;
}

}  // namespace

extern "C" WINBASEAPI int DrawTextA(HDC h, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !rect || !text) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  auto f = SelectedFont(dc);
  if (!f) return 0;
  int lineHeight =
      f->Metrics().tmHeight + ((format & DT_EXTERNALLEADING) ? f->Metrics().tmExternalLeading : 0);
  std::vector<Line> lines = LayoutLines(dc, text, length, format, rect->right - rect->left);
  int total = lineHeight * static_cast<int>(lines.size());
  // Measuring only: the rectangle's right and bottom are adjusted and nothing is drawn.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines)
      widest = std::max(widest, TextWidth(dc, l.text.c_str(), static_cast<int>(l.text.size())));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      // A 16-pixel line in a 20-pixel rectangle starts 2 pixels down.
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - lineHeight;
    }
  }
  RECT savedClip = dc->clip;
  if (!(format & DT_NOCLIP)) {
    // The rectangle is moved by the context's origin to match the clip's coordinates. Intersecting
    // can only shrink the existing clip, which is restored after the last line.
    RECT c{rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right + dc->origin.x,
           rect->bottom + dc->origin.y};
    IntersectRect(&dc->clip, &dc->clip, &c);
  }
  for (const Line& l : lines) {
    std::string shown = l.text;
    int w = TextWidth(dc, shown.c_str(), static_cast<int>(shown.size()));
    if ((format & DT_END_ELLIPSIS) && w > rect->right - rect->left) {
      // Drops characters until the rest fits along with the dots; if nothing fits, the dots alone
      // remain.
      while (!shown.empty() &&
             TextWidth(dc, (shown + "...").c_str(), static_cast<int>(shown.size()) + 3) >
                 rect->right - rect->left)
        shown.pop_back();
      shown += "...";
      w = TextWidth(dc, shown.c_str(), static_cast<int>(shown.size()));
    }
    int x = rect->left;
    if (format & DT_CENTER) {
      x = rect->left + (rect->right - rect->left - w) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - w;
    }
    if (dc->bkMode == OPAQUE) FillSolid(dc, RECT{x, y, x + w, y + lineHeight}, dc->background);
    DrawTextRun(dc, x, y, shown.c_str(), static_cast<int>(shown.size()), dc->text);
    // The ellipsis may have shortened the line, so the index is checked against what is actually
    // shown before its width is measured.
    if (l.underline >= 0 && l.underline < static_cast<int>(shown.size())) {
      int ux = x + TextWidth(dc, shown.c_str(), l.underline);
      int uw = TextWidth(dc, shown.c_str() + l.underline, 1);
      int uy = y + f->Metrics().tmAscent + 1;
      FillSolid(dc, RECT{ux, uy, ux + uw, uy + 1}, dc->text);
    }
    y += lineHeight;
  }
  dc->clip = savedClip;
  return total;
}
