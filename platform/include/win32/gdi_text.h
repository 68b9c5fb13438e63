// Device contexts, brushes, pens, fonts and text (the gdi32 side of drawing). DCs draw
// into the image of a KelvPaintWindow pass or, outside one, only measure. Fonts are
// resolved through fontconfig and drawn with FreeType; "MS Sans Serif", "MS Shell Dlg"
// and "Arial" resolve to a metric-compatible sans serif (Liberation Sans). The screen
// has 96 dots per inch. Objects live in the table of win32/gdi.h, so DeleteObject and
// GetObjectType work on them.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/gdi.h"
#include "win32/types.h"

#define LF_FACESIZE 32

struct LOGFONTA {
  LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTA = LOGFONTA*;
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using LPTEXTMETRICA = TEXTMETRICA*;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define TRANSPARENT 1
#define OPAQUE 2

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14

#define CLR_INVALID 0xFFFFFFFFu

extern "C" WINBASEAPI HGDIOBJ GetStockObject(int index);
// Selects a brush, pen or font into dc and returns the one it replaces.
extern "C" WINBASEAPI HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
extern "C" WINBASEAPI HBRUSH CreateSolidBrush(COLORREF color);
extern "C" WINBASEAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
extern "C" WINBASEAPI HPEN CreatePen(int style, int width, COLORREF color);
extern "C" WINBASEAPI HFONT CreateFontIndirectA(const LOGFONTA* font);
extern "C" WINBASEAPI HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                        int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                        DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                        DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// Platform addition: the LOGFONTA a font was made from (FALSE for anything else).
extern "C" WINBASEAPI BOOL KelvGetLogFont(HFONT font, LOGFONTA* out);
// Platform addition: the font file fontconfig chose for a font (path and face index).
extern "C" WINBASEAPI BOOL KelvFontFile(HFONT font, char* path, int capacity, int* faceIndex);

extern "C" WINBASEAPI COLORREF SetTextColor(HDC dc, COLORREF color);
extern "C" WINBASEAPI COLORREF GetTextColor(HDC dc);
extern "C" WINBASEAPI COLORREF SetBkColor(HDC dc, COLORREF color);
extern "C" WINBASEAPI COLORREF GetBkColor(HDC dc);
extern "C" WINBASEAPI int SetBkMode(HDC dc, int mode);
extern "C" WINBASEAPI int GetBkMode(HDC dc);
extern "C" WINBASEAPI UINT SetTextAlign(HDC dc, UINT align);
extern "C" WINBASEAPI COLORREF SetDCBrushColor(HDC dc, COLORREF color);
extern "C" WINBASEAPI COLORREF SetDCPenColor(HDC dc, COLORREF color);
extern "C" WINBASEAPI int GetDeviceCaps(HDC dc, int index);
extern "C" WINBASEAPI HDC CreateCompatibleDC(HDC dc);
extern "C" WINBASEAPI BOOL DeleteDC(HDC dc);
extern "C" WINBASEAPI BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);

// Text in code page 1252.
extern "C" WINBASEAPI BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
extern "C" WINBASEAPI BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
extern "C" WINBASEAPI BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
extern "C" WINBASEAPI int GetTextFaceA(HDC dc, int capacity, LPSTR face);

// Glyph outlines and bitmaps, outline metrics, character widths and font families.
struct FIXED {
  WORD fract;
  SHORT value;
};
struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};
struct POINTFX {
  FIXED x;
  FIXED y;
};
struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};
struct TTPOLYGONHEADER {
  DWORD cb;  // bytes of the contour, this header included
  DWORD dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100
#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3
#define GDI_ERROR 0xFFFFFFFFu

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
struct OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;  // y up: top is the largest y, bottom the smallest
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  // Offsets from the start of the structure to the names that follow it.
  LPSTR otmpFamilyName;
  LPSTR otmpFaceName;
  LPSTR otmpStyleName;
  LPSTR otmpFullName;
};
using LPOUTLINETEXTMETRICA = OUTLINETEXTMETRICA*;

#define LF_FULLFACESIZE 64
struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};
struct NEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define TMPF_TRUETYPE 0x04
using FONTENUMPROCA = int(CALLBACK*)(const LOGFONTA* font, const TEXTMETRICA* metrics,
                                     DWORD fontType, LPARAM data);

// The outline (GGO_NATIVE: quadratic contours in 16.16 device units, y up, under the
// matrix), bitmap (GGO_BITMAP: 1 bit, rows of whole DWORDs; GGO_GRAY8_BITMAP: 0..64, rows
// of whole DWORDs) or metrics of one character. Returns the bytes the data needs (with no
// buffer) or wrote, or GDI_ERROR.
extern "C" WINBASEAPI DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format,
                                             GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                                             const MAT2* matrix);
// The advance widths of the characters first..last of code page 1252.
extern "C" WINBASEAPI BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths);
// The outline metrics of the selected font with its names; with no buffer, the size.
extern "C" WINBASEAPI UINT GetOutlineTextMetricsA(HDC dc, UINT size, LPOUTLINETEXTMETRICA metrics);
// Calls proc once per TrueType family and character set that matches font's face name
// (every family for an empty name) and character set (every set for DEFAULT_CHARSET).
extern "C" WINBASEAPI int EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc,
                                              LPARAM data, DWORD flags);

extern "C" WINBASEAPI COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
extern "C" WINBASEAPI COLORREF GetPixel(HDC dc, int x, int y);
extern "C" WINBASEAPI BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// Draws with the selected pen from the current position to (x, y), excluding the end.
extern "C" WINBASEAPI BOOL LineTo(HDC dc, int x, int y);
// Outlines with the pen and fills with the brush (right and bottom exclusive).
extern "C" WINBASEAPI BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
extern "C" WINBASEAPI BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
extern "C" WINBASEAPI BOOL Polygon(HDC dc, const POINT* points, int count);
extern "C" WINBASEAPI BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Copies the pixels of a bitmap into dc (SRCCOPY only; other operations copy too).
extern "C" WINBASEAPI BOOL KelvDrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);

#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define SRCCOPY 0x00CC0020u

#define TextOut TextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define CreateFontIndirect CreateFontIndirectA
#define CreateFont CreateFontA
#define LOGFONT LOGFONTA
#define TEXTMETRIC TEXTMETRICA
#define GetGlyphOutline GetGlyphOutlineA
#define GetCharWidth GetCharWidthA
#define GetOutlineTextMetrics GetOutlineTextMetricsA
#define EnumFontFamiliesEx EnumFontFamiliesExA
#define OUTLINETEXTMETRIC OUTLINETEXTMETRICA

#endif  // _WIN32
