// The static control: text with the alignment styles, frames and rectangles
// (SS_BLACKFRAME placeholders), etched lines, bitmaps; SS_NOTIFY clicks.
#include "user/control_util.h"

namespace kelv::user {

namespace {

struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

void Paint(HWND hwnd, StaticState* s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  RECT r = ClientRectOf(hwnd);
  UINT type = style & SS_TYPEMASK;
  switch (type) {
    case SS_BLACKRECT: FillSolid(dc, r, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillSolid(dc, r, GetSysColor(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillSolid(dc, r, GetSysColor(COLOR_3DHILIGHT)); break;
    case SS_BLACKFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ETCHEDHORZ:
      FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_3DSHADOW));
      FillSolid(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, GetSysColor(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDVERT:
      FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, GetSysColor(COLOR_3DSHADOW));
      FillSolid(dc, RECT{r.left + 1, r.top, r.left + 2, r.bottom}, GetSysColor(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDFRAME: DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT); break;
    case SS_BITMAP: {
      FillSolid(dc, r, ControlBackground(hwnd, hdc, WM_CTLCOLORSTATIC));
      if (s->image) KelvDrawBitmap(hdc, 0, 0, static_cast<HBITMAP>(s->image));
      break;
    }
    case SS_ICON:
    case SS_OWNERDRAW:
    case SS_ENHMETAFILE:
      break;
    default: {
      COLORREF back = ControlBackground(hwnd, hdc, WM_CTLCOLORSTATIC);
      FillSolid(dc, r, back);
      char text[1024];
      int n = GetWindowTextA(hwnd, text, sizeof text);
      SelectObject(hdc, s->font ? s->font : GetStockObject(SYSTEM_FONT));
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      if (type == SS_LEFT) format |= DT_WORDBREAK;
      if (type == SS_SIMPLE) format = DT_SINGLELINE;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      SetBkMode(hdc, TRANSPARENT);
      if (style & WS_DISABLED) {
        COLORREF saved = SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
        RECT shifted = r;
        OffsetRect(&shifted, 1, 1);
        DrawTextA(hdc, text, n, &shifted, format);
        SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
        DrawTextA(hdc, text, n, &r, format);
        SetTextColor(hdc, saved);
      } else {
        DrawTextA(hdc, text, n, &r, format);
      }
      break;
    }
  }
  if (style & SS_SUNKEN) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<StaticState>(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetControlData(hwnd, new StaticState);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete s;
      SetControlData(hwnd, nullptr);
      return 0;
    default:
      break;
  }
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParentCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParentCommand(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyParentCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace kelv::user
