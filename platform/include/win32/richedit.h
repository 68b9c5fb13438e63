// The rich-edit control (class "RichEdit20W"): runs of character formats, paragraphs
// with alignment, RTF streamed in and out, and the notifications it sends.
#pragma once

#ifdef _WIN32
#include <richedit.h>

#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/gdi_text.h"
#include "win32/user.h"

#define RICHEDIT_CLASSA "RichEdit20A"

// The character position nearest a client point (lParam: a POINTL).
#ifndef EM_CHARFROMPOS
#define EM_CHARFROMPOS 0x00D7
#endif
// EM_CHARFROMPOS takes this by pointer, so each coordinate keeps its full 32 bits instead of being
// packed into a 16-bit half of lParam.
struct POINTL {
  LONG x;
  LONG y;
};

#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)

// Half-open: cpMax is one past the last character, so 2 and 5 cover three characters and equal
// values are a bare caret; 0 and -1 take in everything.
struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;  // -1: to the end
};

// The sender fills in cbSize, which tells this layout from the wide one, and dwMask, which says
// which other fields count.
struct CHARFORMATA {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  // A twentieth of a point, so 10 pt is 200.
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
};
struct CHARFORMATW {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  WCHAR szFaceName[LF_FACESIZE];
};
// 24 bytes of 32-bit fields, 2 single bytes and the face name make 58 here and 90 in the wide
// form; alignment to 4 pads them to 60 and 92.
static_assert(sizeof(CHARFORMATA) == 60);
static_assert(sizeof(CHARFORMATW) == 92);

// A mask bit without its effect bit switches the effect off: CFM_BOLD | CFM_ITALIC with only
// CFE_BOLD sets bold and clears italic.
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_SIZE 0x80000000
#define CFM_COLOR 0x40000000
#define CFM_FACE 0x20000000
#define CFM_OFFSET 0x10000000
#define CFM_CHARSET 0x08000000
#define CFE_BOLD 0x0001
#define CFE_ITALIC 0x0002
#define CFE_UNDERLINE 0x0004
#define CFE_STRIKEOUT 0x0008
#define CFE_PROTECTED 0x0010
// Shares its bit with CFM_COLOR, the mask that governs it; when set, crTextColor is ignored.
#define CFE_AUTOCOLOR 0x40000000

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

#define MAX_TAB_STOPS 32
struct PARAFORMAT {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  WORD wReserved;
  LONG dxStartIndent;
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  // Number of leading rgxTabs entries in use, at most MAX_TAB_STOPS.
  SHORT cTabCount;
  LONG rgxTabs[MAX_TAB_STOPS];
};
static_assert(sizeof(PARAFORMAT) == 156);
#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

using EDITSTREAMCALLBACK = DWORD(CALLBACK*)(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done);
struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;  // the callback's last nonzero answer
  EDITSTREAMCALLBACK pfnCallback;
};
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_RTFNOOBJS 0x0003
#define SF_TEXTIZED 0x0004
// A flag to combine with one of the SF_ formats, limiting the stream to the selection.
#define SFF_SELECTION 0x8000

#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SELCHANGE 0x00080000

#define EN_SELCHANGE 0x0702
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
// nmhdr must stay first: a WM_NOTIFY handler gets an NMHDR pointer and casts it to this type once
// the code is EN_SELCHANGE.
struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};

#endif  // _WIN32
