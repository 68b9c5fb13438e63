// The common controls (comctl32): trackbar, up-down control, toolbar, image lists,
// window subclassing and the WM_NOTIFY codes they send.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/user.h"

// The caller sets dwSize to sizeof the record, 8 bytes for its two DWORDs, before passing it to
// InitCommonControlsEx.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight single-bit classes above it; the classes below have bits of their own and
// must be added with OR.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_STANDARD_CLASSES 0x00004000

// The controls are always available; this only checks the record.
extern "C" WINBASEAPI BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
// Takes no record and returns nothing, so a caller that wants a success result uses
// InitCommonControlsEx.
extern "C" WINBASEAPI void InitCommonControls();

// ---- common notifications ------------------------------------------------------------

#define NM_FIRST 0U
// NM_FIRST is unsigned, so these codes wrap to the top of the UINT range: NM_CLICK is 0xFFFFFFFE.
// Compare them for equality; a test for less than zero on an unsigned code is false.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)

#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
// Equals CCS_TOP and CCS_NOMOVEY together, so a plain bit test for it also matches either of
// those. Mask the style with 3 and compare the result.
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

// ---- subclassing ---------------------------------------------------------------------

using SUBCLASSPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR id, DWORD_PTR refData);
// Installs (or updates, for the same proc and id) a subclass procedure that sees every
// message before the window procedure; DefSubclassProc passes a message on.
extern "C" WINBASEAPI BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id,
                                             DWORD_PTR refData);
// An installed entry is identified by proc and id together, so both must match those given to
// SetWindowSubclass.
extern "C" WINBASEAPI BOOL GetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id,
                                             DWORD_PTR* refData);
// Pass the same proc and id as at installation; another id under the same proc is a separate
// entry.
extern "C" WINBASEAPI BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
// For use inside a SUBCLASSPROC. A message the procedure does not pass on here does not reach the
// window procedure.
extern "C" WINBASEAPI LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);

// ---- trackbar ------------------------------------------------------------------------

#define TRACKBAR_CLASSA "msctls_trackbar32"
// Stands for the narrow string, so it belongs with the A forms of the window functions.
#define TRACKBAR_CLASS TRACKBAR_CLASSA

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Zero, like TBS_BOTTOM and TBS_RIGHT, so a bit test cannot find it. A horizontal trackbar is one
// without TBS_VERT.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
// Shares its bit with TBS_TOP; TBS_VERT decides which of the two meanings applies.
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100
#define TBS_REVERSED 0x0200
#define TBS_DOWNISLEFT 0x0400

// Numbers from WM_USER up have a meaning only within one window class: TBM_SETTIC and
// TB_HIDEBUTTON are both WM_USER + 4. Send them only to a window of the right class.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
// The position goes in lParam; wParam is the redraw flag.
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into lParam as 16-bit words, minimum low and maximum high. Wider ranges need
// TBM_SETRANGEMIN and TBM_SETRANGEMAX.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETPTICS (WM_USER + 14)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)
// Unlike TBM_SETPOS, this also notifies the parent, so a parent that answers by setting the
// position again can loop.
#define TBM_SETPOSNOTIFY (WM_USER + 34)

// Scroll codes a trackbar sends in WM_HSCROLL / WM_VSCROLL (low word of wParam).
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
// This code and TB_THUMBTRACK carry the position in the high word of wParam, which limits it to 16
// bits. For the other codes, ask with TBM_GETPOS.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- up-down control -----------------------------------------------------------------

#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
// Takes the previous window in z-order as the buddy, so the order in which the controls are
// created matters.
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

#define UD_MAXVAL 0x7fff
// The range is symmetric, -32767 to 32767, so -32768 is outside it although it fits a 16-bit word.
#define UD_MINVAL (-UD_MAXVAL)

// The words are packed the opposite way to TBM_SETRANGE: maximum low, minimum high. Swapping them
// turns the control's direction around.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// Carries full 32-bit ends, minimum in wParam and maximum in lParam, for ranges beyond UD_MINVAL
// to UD_MAXVAL.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

// One entry of an acceleration table: after nSec seconds of holding the arrow, each step is nInc.
// Entries {0, 1} and {2, 5} step by 1 at first and by 5 after two seconds.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
using LPUDACCEL = UDACCEL*;

// Wraps like the NM_ codes; UDN_DELTAPOS is -722 seen as unsigned, 4294966574.
#define UDN_FIRST (0U - 721)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// Sent with UDN_DELTAPOS before the position changes: iPos is the current position,
// iDelta the proposed change; a nonzero answer refuses it.
struct NMUPDOWN {
  // Must stay the first member, so that the NMHDR pointer arriving in lParam can be cast to this
  // record.
  NMHDR hdr;
  int iPos;
  // Signed: iPos 10 with iDelta -1 proposes position 9.
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- image lists ---------------------------------------------------------------------

DECLARE_HANDLE(HIMAGELIST);

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// From here to ILC_COLOR32 the value is the bit depth itself, 0x18 being 24. Choose one depth and
// OR in ILC_MASK if needed; depths are not flags to combine.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_MASK 0x00000010

// A COLORREF colour has a zero top byte, so neither this value nor CLR_DEFAULT can be mistaken for
// a real colour.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// A list of equal-sized images (cx x cy). Images are copied out of bitmaps; the
// bitmaps stay the caller's.
extern "C" WINBASEAPI HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial,
                                                  int grow);
extern "C" WINBASEAPI BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the images of a bitmap as wide as a multiple of cx (mask: 1-bit mask, white =
// transparent, may be null). Returns the index of the first new image, -1 on failure.
extern "C" WINBASEAPI int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As ImageList_Add, with every pixel of colour mask transparent.
extern "C" WINBASEAPI int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Later images move down by one: after removing index 2, the old image 3 is found at 2. Indices
// stored elsewhere, such as a button's iBitmap, need the same shift.
extern "C" WINBASEAPI BOOL ImageList_Remove(HIMAGELIST list, int index);
extern "C" WINBASEAPI int ImageList_GetImageCount(HIMAGELIST list);
extern "C" WINBASEAPI BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
extern "C" WINBASEAPI BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y,
                                          UINT style);
// Platform addition: the pixels of image index (0xAARRGGBB, cx * cy, alpha 0 where masked).
extern "C" WINBASEAPI const uint32_t* KelvImageListPixels(HIMAGELIST list, int index);

// ---- toolbar -------------------------------------------------------------------------

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// A button with state 0 is disabled, so new buttons normally need this bit. All the states fit the
// single byte of fsState.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTATE_ELLIPSES 0x40
#define TBSTATE_MARKED 0x80

// Button styles up to TBSTYLE_NOPREFIX go into the one-byte fsStyle. In the toolbar's window style
// the same low bits mean CCS_ values: 0x0002 is TBSTYLE_CHECK in one place and CCS_NOMOVEY in the
// other.
#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_GROUP TBSTYLE_GROUP
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN
#define BTNS_AUTOSIZE TBSTYLE_AUTOSIZE

// Window styles of a toolbar.
#define TBSTYLE_TOOLTIPS 0x0100
// The window styles in this group start above the low byte, which leaves room for CCS_ values in
// the same style word.
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_CUSTOMERASE 0x2000
#define TBSTYLE_TRANSPARENT 0x8000

// Two ints, two bytes and six bytes of padding make 16, which puts dwData on an 8-byte boundary;
// the two pointer-sized fields bring the total to 32.
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];  // 64-bit layout
  DWORD_PTR dwData;
  INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;
// Callers report this size through TB_BUTTONSTRUCTSIZE and pass arrays of the record, so a changed
// layout has to stop the build.
static_assert(sizeof(TBBUTTON) == 32);

struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;  // a bitmap resource id of hInst, or an HBITMAP when hInst is null
};
using LPTBADDBITMAP = TBADDBITMAP*;

// A marker with all bits set, not a loaded module: do not hand it to module or resource functions.
// With it, nID names one of the standard bitmap sets.
#define HINST_COMMCTRL (reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(-1)))

// These messages share the TB_ prefix with the trackbar scroll codes above, which are plain small
// numbers and not messages. The messages that change or query one button's state take its command
// id in wParam.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_MARKBUTTON (WM_USER + 6)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_ISBUTTONHIGHLIGHTED (WM_USER + 14)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
// Takes a position, as do TB_GETBUTTON and TB_GETITEMRECT; TB_COMMANDTOINDEX turns a command id
// into one.
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
// Send this before adding any buttons, because the toolbar uses the size to step through the
// caller's array.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETCMDID (WM_USER + 42)
#define TB_CHANGEBITMAP (WM_USER + 43)
#define TB_GETBITMAP (WM_USER + 44)
#define TB_SETINDENT (WM_USER + 47)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETDISABLEDIMAGELIST (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST (WM_USER + 55)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_HITTEST (WM_USER + 69)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA

// Gives -701 and -702 for the two codes below, clear of the up-down control's -722.
#define TBN_FIRST (0U - 700)
#define TBN_BEGINDRAG (TBN_FIRST - 1)
#define TBN_ENDDRAG (TBN_FIRST - 2)

// Sent with TBN_BEGINDRAG / TBN_ENDDRAG.
struct NMTOOLBARA {
  // First member for the same cast from NMHDR as in NMUPDOWN.
  NMHDR hdr;
  // The button's command id, not its position.
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPSTR pszText;
  RECT rcButton;
};
using LPNMTOOLBARA = NMTOOLBARA*;

// Sent with NM_CLICK by a toolbar.
struct NMMOUSE {
  NMHDR hdr;
  // The clicked button's command id; dwItemData carries that button's dwData.
  DWORD_PTR dwItemSpec;
  DWORD_PTR dwItemData;
  POINT pt;
  LPARAM dwHitInfo;
};

#endif  // _WIN32
