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

#endif  // _WIN32
