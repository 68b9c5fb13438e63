// The static control: text with the alignment styles, frames and rectangles
// (SS_BLACKFRAME placeholders), etched lines, bitmaps; SS_NOTIFY clicks.
#include "user/control_common.h"

namespace kelv::user {

namespace {

// Implements a static control that shows a rectangle, frame, etched line, bitmap or text, as its
// style bits choose. StaticProc routes messages to small handlers and hands the remaining ones,
// together with Paint, to the shared default procedure. The state holds just the font and image
// handles, while the style and text are read from the window at each paint. Mouse hits and parent
// notifications both depend on SS_NOTIFY.
struct StaticState {
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

void Paint(HWND hwnd, StaticState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  RECT r = ClientRectOf(hwnd);
  UINT type = style & SS_TYPEMASK;
  switch (type) {
    case SS_BLACKRECT:
      FillSolid(dc, r, GetSysColor(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYRECT:
      FillSolid(dc, r, GetSysColor(COLOR_3DSHADOW));
      break;
    case SS_WHITERECT:
      FillSolid(dc, r, GetSysColor(COLOR_3DHILIGHT));
      break;
    case SS_BLACKFRAME:
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYFRAME:
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DSHADOW));
      break;
    case SS_WHITEFRAME:
      FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDHORZ:
      // The etched look is a one-pixel shadow line with a highlight line directly below it, both
      // at the top of the client area whatever its height.
      FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_3DSHADOW));
      FillSolid(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, GetSysColor(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDVERT:
      FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, GetSysColor(COLOR_3DSHADOW));
      FillSolid(dc, RECT{r.left + 1, r.top, r.left + 2, r.bottom}, GetSysColor(COLOR_3DHILIGHT));
      break;
    case SS_ETCHEDFRAME:
      DrawEdge(hdc, &r, EDGE_ETCHED, BF_RECT);
      break;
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
      // Bounds what is shown: GetWindowTextA cuts longer text to 1023 characters and a terminator.
      char text[1024];
      int n = GetWindowTextA(hwnd, text, sizeof text);
      SelectControlFont(hdc, s->font);
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      if (type == SS_LEFT) format |= DT_WORDBREAK;
      // Assigns instead of adding, so simple text loses tab expansion; the style options below can
      // still add their flags.
      if (type == SS_SIMPLE) format = DT_SINGLELINE;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // DT_VCENTER works only together with DT_SINGLELINE, so centring vertically also turns off
      // line breaks and wrapping.
      if (style & SS_CENTERIMAGE) format |= DT_VCENTER | DT_SINGLELINE;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      // The background has already been filled, so the text needs no box of its own behind it.
      SetBkMode(hdc, TRANSPARENT);
      DrawControlText(hdc, text, n, r, format, style & WS_DISABLED, GetTextColor(hdc));
      break;
    }
  }
  // Drawn after the switch so that the edge lies on top of the content, whatever the type.
  if (style & SS_SUNKEN) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
}

// ---- message handlers ---------------------------------------------------------------

LRESULT OnSetText(HWND hwnd, const char* text) {
  LRESULT r = DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  // Paint reads the text from the window, so a change shows only after a repaint.
  InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

// Without SS_NOTIFY the mouse goes through to the window underneath.
LRESULT OnNcHitTest(HWND hwnd) {
  return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
}

// Clicks, double clicks and enabling are told to the parent under SS_NOTIFY only.
void NotifyIfAsked(HWND hwnd, UINT code) {
  if (StyleOf(hwnd) & SS_NOTIFY) NotifyParentCommand(hwnd, code);
}

void OnEnable(HWND hwnd, bool enabled) {
  NotifyIfAsked(hwnd, enabled ? STN_ENABLE : STN_DISABLE);
  // Paint draws text differently under WS_DISABLED, so the control must be redrawn whether or not
  // the parent was told.
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Runs before the state is looked up; a message it handles ends here with its result.
  if (LRESULT r; ControlStateMessage<StaticState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<StaticState>(hwnd);
  // The cases below dereference s, so messages that arrive while there is no state get default
  // handling.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETFONT:
      return SetControlFont(hwnd, &s->font, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      return OnSetText(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return OnNcHitTest(hwnd);
    case WM_LBUTTONDOWN:
      NotifyIfAsked(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      NotifyIfAsked(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd, wParam != 0);
      return 0;
    case STM_SETIMAGE:
      return SetControlImage(hwnd, &s->image, lParam);
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
