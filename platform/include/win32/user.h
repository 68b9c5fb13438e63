// Windows, messages, dialogs and the standard controls (user32), headless and in memory.
// Windows live in one process-wide table; each belongs to the thread that created it.
// Nothing is shown on a screen: KelvPaintWindow (win32/kelv_paint.h) draws a window tree
// into an image, and the helpers of win32/kelv_input.h act as a user would.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/gdi.h"
#include "win32/resource_data.h"
#include "win32/types.h"

// ---- procedures and records ----------------------------------------------------------

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
using LPWNDCLASSA = WNDCLASSA*;

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
using LPWNDCLASSEXA = WNDCLASSEXA*;

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

// ---- messages ------------------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_CAPTURECHANGED 0x0215
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_ACTIVATE wParam, WM_MOUSEACTIVATE results, WM_NCHITTEST results.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2

// Mouse key flags (wParam of mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Scroll codes of WM_HSCROLL / WM_VSCROLL.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- styles --------------------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// ---- placement -----------------------------------------------------------------------

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

#define HWND_DESKTOP (static_cast<HWND>(nullptr))
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xffff)))

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
// Set by the system in WM_WINDOWPOSCHANGED when the client area kept its size / origin;
// DefWindowProcA then sends no WM_SIZE / WM_MOVE.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// ---- window longs --------------------------------------------------------------------

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_USERDATA (-21)

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)

// Dialog window extra bytes: the message result, the dialog procedure and a word for
// the application, each pointer-sized.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DLGWINDOWEXTRA 48

// ---- dialogs -------------------------------------------------------------------------

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// The dialog window class, "#32770".
#define WC_DIALOG (MAKEINTATOM(0x8002))
#define MAKEINTATOM(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// ---- virtual keys --------------------------------------------------------------------

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PACKET 0xE7

// ---- buttons -------------------------------------------------------------------------

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BM_SETDONTCLICK 0x00F8

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_PUSHED BN_HILITE
#define BN_UNHILITE 3
#define BN_UNPUSHED BN_UNHILITE
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---- static controls -----------------------------------------------------------------

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_SUNKEN 0x00001000L
#define SS_ENDELLIPSIS 0x00004000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// ---- edit controls -------------------------------------------------------------------

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---- list boxes ----------------------------------------------------------------------

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- combo boxes ---------------------------------------------------------------------

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- system metrics ------------------------------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84

// ---- drawing helpers of user32 -------------------------------------------------------

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000

#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_WINDOW_OF_OTHER_THREAD
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#endif
#ifndef ERROR_INVALID_DWP_HANDLE
#define ERROR_INVALID_DWP_HANDLE 1405L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_INVALID_MESSAGE
#define ERROR_INVALID_MESSAGE 1002L
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8L
#endif

// ---- window classes ------------------------------------------------------------------

// Registers a class for instance (classes are found by name, case-insensitive, and
// instance; CS_GLOBALCLASS makes one visible to every instance). Returns the class atom
// (0xC000..0xFFFF, shared with RegisterWindowMessageA), 0 + ERROR_CLASS_ALREADY_EXISTS
// for a duplicate or ERROR_INVALID_PARAMETER for a bad record.
extern "C" WINBASEAPI ATOM RegisterClassA(const WNDCLASSA* wndClass);
extern "C" WINBASEAPI ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
// Removes a class; FALSE + ERROR_CLASS_HAS_WINDOWS while windows of it exist, or
// ERROR_CLASS_DOES_NOT_EXIST.
extern "C" WINBASEAPI BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
extern "C" WINBASEAPI BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
extern "C" WINBASEAPI BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* out);
extern "C" WINBASEAPI int GetClassNameA(HWND window, LPSTR buffer, int capacity);
extern "C" WINBASEAPI ULONG_PTR GetClassLongPtrA(HWND window, int index);
extern "C" WINBASEAPI DWORD GetClassLongA(HWND window, int index);

// ---- windows -------------------------------------------------------------------------

// Creates a window: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, then
// WM_PARENTNOTIFY to the parent (unless WS_EX_NOPARENTNOTIFY) and, with WS_VISIBLE,
// WM_SHOWWINDOW and the position messages. Returns null when the class is unknown
// (ERROR_CANNOT_FIND_WND_CLASS), the parent invalid, or WM_NCCREATE / WM_CREATE refused.
extern "C" WINBASEAPI HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                           DWORD style, int x, int y, int width, int height,
                                           HWND parent, HMENU menuOrId, HINSTANCE instance,
                                           LPVOID param);
// Destroys a window and its children: WM_DESTROY to the window and then to each
// descendant (parents before children), WM_NCDESTROY to each descendant after its own
// children, and last to the window. FALSE + ERROR_INVALID_WINDOW_HANDLE for a stale or
// foreign handle, ERROR_ACCESS_DENIED from a thread that does not own the window.
extern "C" WINBASEAPI BOOL DestroyWindow(HWND window);
// TRUE when window names a live window (stale and foreign values give FALSE).
extern "C" WINBASEAPI BOOL IsWindow(HWND window);
extern "C" WINBASEAPI BOOL IsChild(HWND parent, HWND window);
extern "C" WINBASEAPI HWND GetParent(HWND window);
extern "C" WINBASEAPI HWND SetParent(HWND window, HWND newParent);
extern "C" WINBASEAPI HWND GetAncestor(HWND window, UINT flags);
extern "C" WINBASEAPI HWND GetWindow(HWND window, UINT relation);
extern "C" WINBASEAPI HWND GetTopWindow(HWND window);
extern "C" WINBASEAPI HWND GetDesktopWindow();
extern "C" WINBASEAPI BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
extern "C" WINBASEAPI DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

extern "C" WINBASEAPI LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Sets a window long and returns the previous value; GWL_STYLE and GWL_EXSTYLE send
// WM_STYLECHANGING / WM_STYLECHANGED. 0 + ERROR_INVALID_INDEX for an offset outside the
// window's extra bytes.
extern "C" WINBASEAPI LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
extern "C" WINBASEAPI LONG GetWindowLongA(HWND window, int index);
extern "C" WINBASEAPI LONG SetWindowLongA(HWND window, int index, LONG value);

extern "C" WINBASEAPI BOOL SetWindowTextA(HWND window, LPCSTR text);
extern "C" WINBASEAPI int GetWindowTextA(HWND window, LPSTR buffer, int capacity);
extern "C" WINBASEAPI int GetWindowTextLengthA(HWND window);

// Enables or disables a window (WM_ENABLE); returns nonzero when it was disabled before.
extern "C" WINBASEAPI BOOL EnableWindow(HWND window, BOOL enable);
extern "C" WINBASEAPI BOOL IsWindowEnabled(HWND window);
// Shows or hides a window (WM_SHOWWINDOW, then the position messages); returns nonzero
// when it was visible before.
extern "C" WINBASEAPI BOOL ShowWindow(HWND window, int command);
// TRUE when the window and all its ancestors have WS_VISIBLE.
extern "C" WINBASEAPI BOOL IsWindowVisible(HWND window);

extern "C" WINBASEAPI BOOL MoveWindow(HWND window, int x, int y, int width, int height,
                                      BOOL repaint);
// Moves, sizes, re-stacks, shows or hides a window: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE
// when the size changes, WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE and
// WM_SIZE with the client size).
extern "C" WINBASEAPI BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                                        int height, UINT flags);
extern "C" WINBASEAPI HDWP BeginDeferWindowPos(int count);
// Adds one window to the batch; null (and the batch is freed) on a bad handle.
extern "C" WINBASEAPI HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int x, int y,
                                          int width, int height, UINT flags);
// Applies the batch in the order the windows were added, and frees it.
extern "C" WINBASEAPI BOOL EndDeferWindowPos(HDWP batch);

extern "C" WINBASEAPI BOOL GetWindowRect(HWND window, LPRECT rect);
extern "C" WINBASEAPI BOOL GetClientRect(HWND window, LPRECT rect);
extern "C" WINBASEAPI BOOL ScreenToClient(HWND window, LPPOINT point);
extern "C" WINBASEAPI BOOL ClientToScreen(HWND window, LPPOINT point);
extern "C" WINBASEAPI int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
extern "C" WINBASEAPI BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
extern "C" WINBASEAPI HWND WindowFromPoint(POINT point);
extern "C" WINBASEAPI HWND ChildWindowFromPoint(HWND parent, POINT point);

extern "C" WINBASEAPI BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
extern "C" WINBASEAPI BOOL ValidateRect(HWND window, LPCRECT rect);
extern "C" WINBASEAPI BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window has something to repaint.
extern "C" WINBASEAPI BOOL UpdateWindow(HWND window);
extern "C" WINBASEAPI BOOL RedrawWindow(HWND window, LPCRECT rect, HRGN region, UINT flags);

// Keyboard focus of the calling thread: WM_KILLFOCUS to the old window, then
// WM_SETFOCUS to the new one. Returns the previous focus; null for a disabled window.
extern "C" WINBASEAPI HWND SetFocus(HWND window);
extern "C" WINBASEAPI HWND GetFocus();
extern "C" WINBASEAPI HWND GetActiveWindow();
extern "C" WINBASEAPI HWND SetActiveWindow(HWND window);
extern "C" WINBASEAPI HWND GetForegroundWindow();
extern "C" WINBASEAPI HWND SetCapture(HWND window);
extern "C" WINBASEAPI BOOL ReleaseCapture();
extern "C" WINBASEAPI HWND GetCapture();
// State of a key as the input helpers left it: bit 15 down, bit 0 toggled.
extern "C" WINBASEAPI SHORT GetKeyState(int virtualKey);
extern "C" WINBASEAPI SHORT GetAsyncKeyState(int virtualKey);
extern "C" WINBASEAPI BOOL MessageBeep(UINT type);

// Window properties.
extern "C" WINBASEAPI BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
extern "C" WINBASEAPI HANDLE GetPropA(HWND window, LPCSTR name);
extern "C" WINBASEAPI HANDLE RemovePropA(HWND window, LPCSTR name);

// ---- messages ------------------------------------------------------------------------

// Calls the window procedure of window and returns its result; a window of another
// thread gets the message through that thread's queue while the caller waits. 0 +
// ERROR_INVALID_WINDOW_HANDLE for a stale or foreign handle.
extern "C" WINBASEAPI LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the thread that owns window (null: the calling thread).
extern "C" WINBASEAPI BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" WINBASEAPI BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam,
                                              LPARAM lParam);
extern "C" WINBASEAPI void PostQuitMessage(int exitCode);
// Takes the next message of the calling thread: sent messages from other threads are
// handled first, then posted messages, then WM_PAINT for windows that need painting,
// then due WM_TIMER messages. PeekMessageA returns FALSE when there is none.
extern "C" WINBASEAPI BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message; FALSE for WM_QUIT, -1 for a bad window filter.
extern "C" WINBASEAPI BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
extern "C" WINBASEAPI BOOL TranslateMessage(const MSG* msg);
extern "C" WINBASEAPI LRESULT DispatchMessageA(const MSG* msg);
extern "C" WINBASEAPI LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam);
// The default handling of every message a window procedure does not handle itself.
extern "C" WINBASEAPI LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);
// One id per name for the whole process, names compared without case, 0xC000..0xFFFF.
extern "C" WINBASEAPI UINT RegisterWindowMessageA(LPCSTR name);
extern "C" WINBASEAPI UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
extern "C" WINBASEAPI BOOL KillTimer(HWND window, UINT_PTR id);

extern "C" WINBASEAPI int GetSystemMetrics(int index);
extern "C" WINBASEAPI HBRUSH GetSysColorBrush(int index);

// ---- dialogs -------------------------------------------------------------------------

// Creates a modeless dialog from template id (MAKEINTRESOURCE) of instance's resources:
// the dialog window, WM_SETFONT to it and to each control (DS_SETFONT), then
// WM_INITDIALOG with param. Null when the template or a control cannot be created.
extern "C" WINBASEAPI HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                              DLGPROC dialogProc, LPARAM param);
// A dialog template in memory: here the parsed form the resource compiler writes.
using LPCDLGTEMPLATEA = const kelv::res::DialogTemplate*;
// The same from a template in memory.
extern "C" WINBASEAPI HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog,
                                                      HWND parent, DLGPROC dialogProc,
                                                      LPARAM param);
// The default window procedure of dialogs: calls the dialog procedure, then does the
// default handling of what it did not handle.
extern "C" WINBASEAPI LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" WINBASEAPI BOOL EndDialog(HWND dialog, INT_PTR result);
// Dialog units to pixels with the fixed base units 6 x 13: x * 6 / 4, y * 13 / 8, rounded.
extern "C" WINBASEAPI BOOL MapDialogRect(HWND dialog, LPRECT rect);
extern "C" WINBASEAPI LONG GetDialogBaseUnits();
// Keyboard handling of a dialog: Tab / Shift+Tab through WS_TABSTOP controls, arrow keys
// inside groups, Enter and Escape; every other message of the dialog's windows is
// translated and dispatched. FALSE when msg is not for dialog or one of its descendants.
extern "C" WINBASEAPI BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
extern "C" WINBASEAPI HWND GetDlgItem(HWND dialog, int id);
extern "C" WINBASEAPI int GetDlgCtrlID(HWND window);
extern "C" WINBASEAPI LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                                  LPARAM lParam);
extern "C" WINBASEAPI BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
extern "C" WINBASEAPI UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int capacity);
extern "C" WINBASEAPI BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Reads a control's text as a decimal number (leading blanks, optional sign when
// isSigned); *translated (may be null) tells whether it read as one.
extern "C" WINBASEAPI UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
extern "C" WINBASEAPI BOOL CheckDlgButton(HWND dialog, int id, UINT check);
extern "C" WINBASEAPI UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks button check and unchecks every other button with an id from first to last.
extern "C" WINBASEAPI BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
extern "C" WINBASEAPI HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
extern "C" WINBASEAPI HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// ---- painting (user32 side) ----------------------------------------------------------

extern "C" WINBASEAPI HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
extern "C" WINBASEAPI BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A DC for the client area (null window: the screen). While KelvPaintWindow paints the
// window's tree the DC draws into that image; otherwise it measures but draws nowhere.
extern "C" WINBASEAPI HDC GetDC(HWND window);
extern "C" WINBASEAPI HDC GetWindowDC(HWND window);
extern "C" WINBASEAPI int ReleaseDC(HWND window, HDC dc);
// brush may be a brush handle or a system colour index + 1 (COLOR_BTNFACE + 1).
extern "C" WINBASEAPI int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
extern "C" WINBASEAPI int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
extern "C" WINBASEAPI BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
extern "C" WINBASEAPI BOOL DrawFocusRect(HDC dc, const RECT* rect);
extern "C" WINBASEAPI int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);

// ---- rectangles ----------------------------------------------------------------------

extern "C" WINBASEAPI BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
extern "C" WINBASEAPI BOOL SetRectEmpty(LPRECT rect);
extern "C" WINBASEAPI BOOL CopyRect(LPRECT to, const RECT* from);
extern "C" WINBASEAPI BOOL OffsetRect(LPRECT rect, int dx, int dy);
extern "C" WINBASEAPI BOOL InflateRect(LPRECT rect, int dx, int dy);
extern "C" WINBASEAPI BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
extern "C" WINBASEAPI BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
extern "C" WINBASEAPI BOOL IsRectEmpty(const RECT* rect);
extern "C" WINBASEAPI BOOL EqualRect(const RECT* a, const RECT* b);
extern "C" WINBASEAPI BOOL PtInRect(const RECT* rect, POINT point);

// ---- the usual names without the A --------------------------------------------------

#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassName GetClassNameA
#define CreateWindowEx CreateWindowExA
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, l) \
  CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, l)
#define CreateWindow CreateWindowA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SendMessage SendMessageA
#define PostMessage PostMessageA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
#define CallWindowProc CallWindowProcA
#define DefWindowProc DefWindowProcA
#define DefDlgProc DefDlgProcA
#define RegisterWindowMessage RegisterWindowMessageA
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define IsDialogMessage IsDialogMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define DrawText DrawTextA
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA

#endif  // _WIN32
