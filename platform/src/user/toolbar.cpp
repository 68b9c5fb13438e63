// The toolbar ("ToolbarWindow32"): buttons with image-list or added-bitmap images,
// check buttons and check groups, enabled / checked / indeterminate / pressed / hidden
// states, WM_COMMAND with the button's command on a click.
#include <algorithm>
#include <cstring>
#include <vector>

#include "user/control_common.h"
#include "win32/resources.h"

namespace kelv::user {

namespace {

// Implements the toolbar window procedure over a per-window vector of buttons whose order is their
// order on screen. ToolbarProc fetches the state and hands each message to a helper, and those
// helpers address a button either by index or by command through IndexOf. No button position is
// stored: painting, hit testing and the rectangle queries all derive it from ButtonRect, so they
// agree with each other. A mouse press records an index and takes the capture; the release clears
// both, then sends the notifications and the command to the notify window. The record size must be
// set before buttons are added, and the bitmap size before the first bitmap.
constexpr int kSeparatorWidth = 8;
// Room for the two divider lines, one pixel each, that Paint draws along the top edge.
constexpr int kTopPadding = 2;

struct ToolButton {
  // Image index for a button; for a separator this same field is its width in pixels when
  // positive.
  int bitmap;
  int command;
  BYTE state;
  BYTE style;
  // This and the string value are carried for the caller: painting ignores them and TB_GETBUTTON
  // hands them back.
  DWORD_PTR data;
  INT_PTR string;
};

// One instance belongs to one window. Copying is disabled because the destructor frees the added
// image list, and two copies would destroy the same handle twice.
struct ToolbarState {
  ToolbarState() = default;
  ToolbarState(const ToolbarState&) = delete;
  ToolbarState& operator=(const ToolbarState&) = delete;
  ~ToolbarState() {
    if (added) ImageList_Destroy(added);
  }

  std::vector<ToolButton> buttons;
  // Distance in bytes between the caller's button records; TB_BUTTONSTRUCTSIZE replaces it and
  // AddButtons reads it.
  size_t structSize = sizeof(TBBUTTON);
  HIMAGELIST images = nullptr;  // TB_SETIMAGELIST, not owned
  HIMAGELIST added = nullptr;   // TB_ADDBITMAP images, owned
  HIMAGELIST disabled = nullptr;
  // Size of one image. It centres the image in its button and fixes the cell size when the added
  // list is created.
  SIZE bitmap{16, 15};
  SIZE button{24, 22};
  // Receiver chosen by TB_SETPARENT; null means the window's real parent.
  HWND notify = nullptr;
  // Set by the mouse alone and separate from TBSTATE_PRESSED, so TB_GETSTATE does not report a
  // button that is merely held by the mouse. -1 means none.
  int pressed = -1;  // index of the button held down
  int indent = 0;
  DWORD extended = 0;
};

bool Visible(const ToolButton& b) {
  return !(b.state & TBSTATE_HIDDEN);
}

int Top(HWND hwnd) {
  return (StyleOf(hwnd) & CCS_NODIVIDER) ? 0 : kTopPadding;
}

// Sums the widths of the buttons before the index, starting at the indent. With indent 0, a
// 24-wide button, a separator of bitmap 0 (8 wide) and another button, the third spans x 32 to 56.
// An index outside the vector matches nothing and gives an empty rectangle, which OnGetMaxSize
// relies on for an empty toolbar.
RECT ButtonRect(HWND hwnd, ToolbarState* s, int index) {
  int x = s->indent;
  for (int i = 0; i < static_cast<int>(s->buttons.size()); ++i) {
    const ToolButton& b = s->buttons[static_cast<size_t>(i)];
    int w = (b.style & TBSTYLE_SEP) ? (b.bitmap > 0 ? b.bitmap : kSeparatorWidth) : s->button.cx;
    // A hidden button keeps its index but takes no width, so its neighbours close up and HitTest
    // cannot land on it.
    if (!Visible(b)) w = 0;
    if (i == index) return RECT{x, Top(hwnd), x + w, Top(hwnd) + s->button.cy};
    x += w;
  }
  return RECT{};
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two buttons belongs
// to the right-hand one. Separators are reported too; a caller that wants clickable buttons must
// filter them, as OnLButtonDown does.
int HitTest(HWND hwnd, ToolbarState* s, POINT p) {
  for (int i = 0; i < static_cast<int>(s->buttons.size()); ++i) {
    RECT r = ButtonRect(hwnd, s, i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// The first match wins when several buttons share a command. Separators are passed over, because
// their command may coincide with that of a real button.
int IndexOf(const ToolbarState* s, int command) {
  for (size_t i = 0; i < s->buttons.size(); ++i) {
    if (s->buttons[i].command == command && !(s->buttons[i].style & TBSTYLE_SEP))
      return static_cast<int>(i);
  }
  return -1;
}

HWND NotifyWindow(HWND hwnd, ToolbarState* s) {
  return s->notify ? s->notify : GetParent(hwnd);
}

// The header must be the first member of the larger structure it belongs to, since the receiver
// gets its address as the address of the whole. SendMessageA returns after the receiver has
// finished, so callers can keep the structure on the stack.
void Notify(HWND hwnd, ToolbarState* s, NMHDR* hdr, UINT code) {
  HWND to = NotifyWindow(hwnd, s);
  if (!to) return;
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  SendMessageA(to, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// A check button the user clicked: a group keeps exactly one button checked.
void ToggleCheck(ToolbarState* s, int index) {
  ToolButton& b = s->buttons[static_cast<size_t>(index)];
  b.state &= static_cast<BYTE>(~TBSTATE_INDETERMINATE);
  if (!(b.style & TBSTYLE_GROUP)) {
    b.state ^= TBSTATE_CHECKED;
    return;
  }
  // A grouped button ends up checked whatever it was before, so clicking the checked one again
  // does not clear it. This also lets SetStateBit call here after it has already set the bit.
  b.state |= TBSTATE_CHECKED;
  for (int dir : {-1, 1}) {
    for (int i = index + dir; i >= 0 && i < static_cast<int>(s->buttons.size()); i += dir) {
      ToolButton& o = s->buttons[static_cast<size_t>(i)];
      // A group is a run of adjacent grouped buttons, and the first ungrouped button or separator
      // ends it. With group, group, separator, group, checking index 0 clears index 1 and leaves
      // index 3 alone.
      if (!(o.style & TBSTYLE_GROUP) || (o.style & TBSTYLE_SEP)) break;
      o.state &= static_cast<BYTE>(~TBSTATE_CHECKED);
    }
  }
}

// Runs on creation and on TB_AUTOSIZE; the size setters do not call it. The default button height
// of 22 with the divider gives 22 + 2 + 2 = 26.
void AutoSize(HWND hwnd, ToolbarState* s) {
  DWORD style = StyleOf(hwnd);
  if (style & CCS_NORESIZE) return;
  int height = s->button.cy + Top(hwnd) + 2;
  HWND parent = GetParent(hwnd);
  // Aligned to the parent, the toolbar moves to the top left corner and takes the full client
  // width. Otherwise it keeps its position and width, and just the height changes.
  if (!(style & CCS_NOPARENTALIGN) && parent) {
    RECT pr = ClientRectOf(parent);
    SetWindowPos(hwnd, nullptr, 0, 0, pr.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Pixels are read as rows of cx values with alpha in the top byte. Zero alpha is transparent and
// any other value is drawn opaque, without blending.
void DrawImage(DeviceContext* dc, HIMAGELIST list, int index, int x, int y, bool grey) {
  int cx = 0;
  int cy = 0;
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return;
  const uint32_t* px = KelvImageListPixels(list, index);
  if (!px) return;
  COLORREF face = GetSysColor(COLOR_3DFACE);
  // The face colour is brought into the pixel layout with its alpha removed, so that it compares
  // directly with the low 24 bits of a pixel.
  uint32_t faceArgb = ToArgb(face) & 0xFFFFFF;
  // The grey look takes two passes over the whole image: highlight shifted by one pixel right and
  // down, then shadow in place. In a single pass, a later highlight could overwrite a shadow
  // already drawn. A normal image starts at pass 1 and so is drawn once.
  for (int pass = grey ? 0 : 1; pass < 2; ++pass) {
    for (int yy = 0; yy < cy; ++yy) {
      for (int xx = 0; xx < cx; ++xx) {
        uint32_t p = px[static_cast<size_t>(yy) * cx + xx];
        if (!(p >> 24)) continue;
        if (!grey) {
          PutPixel(dc, x + xx, y + yy, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
          continue;
        }
        // Greyed: every pixel that is not the face colour or white is embossed.
        uint32_t rgb = p & 0xFFFFFF;
        if (rgb == faceArgb || rgb == 0xFFFFFF) continue;
        if (pass == 0) {
          PutPixel(dc, x + xx + 1, y + yy + 1, GetSysColor(COLOR_3DHILIGHT));
        } else {
          PutPixel(dc, x + xx, y + yy, GetSysColor(COLOR_3DSHADOW));
        }
      }
    }
  }
}

void Paint(HWND hwnd, ToolbarState* s) {
  ControlPaint paint(hwnd);
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  RECT r = ClientRectOf(hwnd);
  FillSolid(dc, r, GetSysColor(COLOR_3DFACE));
  if (!(style & CCS_NODIVIDER)) {
    FillSolid(dc, RECT{0, 0, r.right, 1}, GetSysColor(COLOR_3DSHADOW));
    FillSolid(dc, RECT{0, 1, r.right, 2}, GetSysColor(COLOR_3DHILIGHT));
  }
  bool flat = style & TBSTYLE_FLAT;
  for (int i = 0; i < static_cast<int>(s->buttons.size()); ++i) {
    const ToolButton& b = s->buttons[static_cast<size_t>(i)];
    if (!Visible(b)) continue;
    RECT br = ButtonRect(hwnd, s, i);
    // Separators end here, before any button face or image, because their bitmap field is a width
    // and not an image index. The etched line appears on flat toolbars alone; elsewhere the gap
    // stays plain.
    if (b.style & TBSTYLE_SEP) {
      if (flat) {
        int x = (br.left + br.right) / 2 - 1;
        FillSolid(dc, RECT{x, br.top, x + 1, br.bottom}, GetSysColor(COLOR_3DSHADOW));
        FillSolid(dc, RECT{x + 1, br.top, x + 2, br.bottom}, GetSysColor(COLOR_3DHILIGHT));
      }
      continue;
    }
    bool enabled = b.state & TBSTATE_ENABLED;
    bool checked = b.state & TBSTATE_CHECKED;
    bool pressed = (b.state & TBSTATE_PRESSED) || i == s->pressed;
    bool indeterminate = b.state & TBSTATE_INDETERMINATE;
    bool down = checked || pressed;
    // A flat button shows no face until it is checked or pressed.
    if (!flat || down) {
      DrawButtonFace(dc, br, down);
    }
    // A press hides the dither of a checked button, while a mixed one keeps it. The start of each
    // row shifts with the parity of y, giving a checkerboard: with left 0, row 4 begins at x 3 and
    // row 5 at x 2.
    if ((checked && !pressed) || indeterminate) {
      // The checked (or mixed) face is dithered with the highlight colour.
      for (int y = br.top + 2; y < br.bottom - 2; ++y)
        for (int x = br.left + 2 + ((y + 1) & 1); x < br.right - 2; x += 2)
          PutPixel(dc, x, y, GetSysColor(COLOR_3DHILIGHT));
    }
    // A list from TB_SETIMAGELIST takes precedence over the added bitmaps, so image indices refer
    // to one list at a time.
    HIMAGELIST list = s->images ? s->images : s->added;
    // Centred, then moved one pixel right and down while the button is down. The default 16 by 15
    // image in a 24 by 22 button starts 4 pixels in and 3 down.
    int ix = br.left + (s->button.cx - s->bitmap.cx) / 2 + (down ? 1 : 0);
    int iy = br.top + (s->button.cy - s->bitmap.cy) / 2 + (down ? 1 : 0);
    DrawImage(dc, list, b.bitmap, ix, iy, !enabled || indeterminate);
  }
}

// Reads count records of the caller's size into a temporary vector, then inserts them in one step
// so they stay adjacent and in order. The data must cover count times the stride.
LRESULT AddButtons(HWND hwnd, ToolbarState* s, int index, UINT count, const BYTE* data) {
  if (!data) return FALSE;
  // The floor of 16 makes sure the image, command, state and style fields are inside each copied
  // record, even when a smaller size was announced.
  size_t stride = std::max<size_t>(s->structSize, 16);
  std::vector<ToolButton> added;
  for (UINT i = 0; i < count; ++i) {
    const BYTE* p = data + static_cast<size_t>(i) * stride;
    TBBUTTON tb{};
    // Copies no more than either side holds. In a 64-bit build, where TBBUTTON has 32 bytes, a
    // 20-byte record fills its leading fields; the data and string values are then taken as 0
    // instead of being read from a partial copy.
    std::memcpy(&tb, p, std::min(stride, sizeof tb));
    added.push_back(ToolButton{tb.iBitmap, tb.idCommand, tb.fsState, tb.fsStyle,
                               stride >= sizeof tb ? tb.dwData : 0,
                               stride >= sizeof tb ? tb.iString : 0});
  }
  // A negative index or one past the end appends, which is how TB_ADDBUTTONSA uses it with -1.
  size_t at = index < 0 || index > static_cast<int>(s->buttons.size()) ? s->buttons.size()
                                                                       : static_cast<size_t>(index);
  s->buttons.insert(s->buttons.begin() + static_cast<std::ptrdiff_t>(at), added.begin(),
                    added.end());
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT SetStateBit(HWND hwnd, ToolbarState* s, int command, BYTE bit, bool on) {
  int i = IndexOf(s, command);
  if (i < 0) return FALSE;
  ToolButton& b = s->buttons[static_cast<size_t>(i)];
  if (on) {
    b.state |= bit;
  } else {
    b.state &= static_cast<BYTE>(~bit);
  }
  // Checking a grouped button has to clear its neighbours, which ToggleCheck does. Unchecking does
  // not go that way, so a program can leave a group with nothing checked.
  if (bit == TBSTATE_CHECKED && on && (b.style & TBSTYLE_GROUP)) {
    ToggleCheck(s, i);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// An unknown command gives -1, which differs from the 0 of a bit that is clear.
LRESULT StateBit(ToolbarState* s, int command, BYTE bit) {
  int i = IndexOf(s, command);
  if (i < 0) return -1;
  return (s->buttons[static_cast<size_t>(i)].state & bit) ? TRUE : FALSE;
}

// ---- message handlers ---------------------------------------------------------------

// A press on an enabled button holds it down and tells TBN_BEGINDRAG.
void OnLButtonDown(HWND hwnd, ToolbarState* s, POINT p) {
  int i = HitTest(hwnd, s, p);
  if (i < 0) return;
  ToolButton& b = s->buttons[static_cast<size_t>(i)];
  // Separators and disabled buttons swallow the press: no capture is taken and nothing is sent.
  if ((b.style & TBSTYLE_SEP) || !(b.state & TBSTATE_ENABLED)) return;
  s->pressed = i;
  // The capture brings the release here even when the mouse has left the window.
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMTOOLBARA nm{};
  nm.iItem = b.command;
  // Sent last, with the command already copied, because the receiver may change the buttons and
  // leave the reference dangling.
  Notify(hwnd, s, &nm.hdr, TBN_BEGINDRAG);
}

// Released over the button held: a check button toggles, then TBN_ENDDRAG, the
// command (WM_COMMAND, BN_CLICKED) and NM_CLICK. Released elsewhere: TBN_ENDDRAG only.
void OnLButtonUp(HWND hwnd, ToolbarState* s, POINT p) {
  if (s->pressed < 0) return;
  int i = s->pressed;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged then
  // finds nothing held and does not treat the click as cancelled.
  s->pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
  // Buttons may have been deleted while one was held, so the index is checked again.
  if (i >= static_cast<int>(s->buttons.size())) return;
  // Copied now, because the receivers called below may remove or renumber the button.
  int command = s->buttons[static_cast<size_t>(i)].command;
  NMTOOLBARA nm{};
  nm.iItem = command;
  bool inside = HitTest(hwnd, s, p) == i;
  if (inside && (s->buttons[static_cast<size_t>(i)].style & TBSTYLE_CHECK)) ToggleCheck(s, i);
  Notify(hwnd, s, &nm.hdr, TBN_ENDDRAG);
  // Any receiver may destroy the toolbar, so the window is checked after each send before it is
  // used again.
  if (!inside || !IsWindow(hwnd)) return;
  HWND to = NotifyWindow(hwnd, s);
  if (to)
    SendMessageA(to, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
  if (!IsWindow(hwnd)) return;
  NMMOUSE mouse{};
  mouse.dwItemSpec = static_cast<DWORD_PTR>(command);
  mouse.pt = p;
  Notify(hwnd, s, &mouse.hdr, NM_CLICK);
}

// Losing the capture to another window drops the hold without a command or a notification.
void OnCaptureChanged(HWND hwnd, ToolbarState* s, HWND capture) {
  if (s->pressed >= 0 && capture != hwnd) {
    s->pressed = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// Takes an index, not a command, and the buttons after it move down by one. A negative index turns
// into a huge unsigned value and is refused by the same test.
LRESULT OnDeleteButton(HWND hwnd, ToolbarState* s, size_t index) {
  if (index >= s->buttons.size()) return FALSE;
  s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(index));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetButton(const ToolbarState* s, size_t index, TBBUTTON* out) {
  if (index >= s->buttons.size() || !out) return FALSE;
  const ToolButton& b = s->buttons[index];
  *out = TBBUTTON{b.bitmap, b.command, b.state, b.style, {}, b.data, b.string};
  return TRUE;
}

// Works by index and so also reaches separators, which OnGetRect cannot find by command. A hidden
// button yields a rectangle of zero width.
LRESULT OnGetItemRect(HWND hwnd, ToolbarState* s, size_t index, RECT* out) {
  if (index >= s->buttons.size() || !out) return FALSE;
  *out = ButtonRect(hwnd, s, static_cast<int>(index));
  return TRUE;
}

LRESULT OnGetRect(HWND hwnd, ToolbarState* s, int command, RECT* out) {
  int i = IndexOf(s, command);
  if (i < 0 || !out) return FALSE;
  *out = ButtonRect(hwnd, s, i);
  return TRUE;
}

LRESULT OnHitTest(HWND hwnd, ToolbarState* s, const POINT* p) {
  if (!p) return -1;
  int i = HitTest(hwnd, s, *p);
  return i < 0 ? -1 : i;
}

// The buttons grow to hold the list's images with their borders.
LRESULT OnSetImageList(HWND hwnd, ToolbarState* s, HIMAGELIST images) {
  HIMAGELIST old = s->images;
  s->images = images;
  int cx = 0;
  int cy = 0;
  if (s->images && ImageList_GetIconSize(s->images, &cx, &cy)) {
    s->bitmap = SIZE{cx, cy};
    // Each side grows by need and does not shrink. From the default 24 by 22, a 16 by 16 list
    // gives 24 by 23 and a 32 by 32 list gives 39 by 39.
    s->button = SIZE{std::max<LONG>(s->button.cx, cx + 7), std::max<LONG>(s->button.cy, cy + 7)};
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  // The former list goes back to the caller, who still owns it.
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnSetDisabledImageList(ToolbarState* s, HIMAGELIST images) {
  HIMAGELIST old = s->disabled;
  s->disabled = images;
  return reinterpret_cast<LRESULT>(old);
}

// A bitmap resource of a module (loaded, mapped to the 3-D colours) or a bitmap handle,
// cut into images of the bitmap size; answers the index of its first image. The images
// of the common controls' own module are not kept here.
LRESULT OnAddBitmap(HWND hwnd, ToolbarState* s, const TBADDBITMAP* ab) {
  if (!ab || ab->hInst == HINST_COMMCTRL) return -1;
  HBITMAP bitmap = nullptr;
  bool owned = false;
  if (ab->hInst) {
    bitmap = static_cast<HBITMAP>(
        LoadImageA(ab->hInst, MAKEINTRESOURCEA(ab->nID), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    owned = true;
  } else {
    // Without a module the id field is itself a bitmap handle. It stays the caller's, so it is not
    // deleted below.
    bitmap = reinterpret_cast<HBITMAP>(ab->nID);
  }
  if (!bitmap) return -1;
  // Created once, with the bitmap size in force at that moment; a later TB_SETBITMAPSIZE does not
  // change the cells of this list.
  if (!s->added) s->added = ImageList_Create(s->bitmap.cx, s->bitmap.cy, ILC_COLOR32, 4, 4);
  int first = ImageList_Add(s->added, bitmap, nullptr);
  // ImageList_Add copies the pixels, so the loaded bitmap is no longer needed.
  if (owned) DeleteObject(bitmap);
  InvalidateRect(hwnd, nullptr, TRUE);
  return first;
}

// The button size follows: the bitmap with its border.
LRESULT OnSetBitmapSize(ToolbarState* s, SIZE size) {
  s->bitmap = size;
  // Replaces an explicit button size, so TB_SETBUTTONSIZE has to come after this message to have
  // effect. A 16 by 15 bitmap gives the default 24 by 22.
  s->button = SIZE{s->bitmap.cx + 8, s->bitmap.cy + 7};
  return TRUE;
}

LRESULT OnSetButtonSize(ToolbarState* s, SIZE size) {
  s->button = size;
  return TRUE;
}

LRESULT OnGetButtonSize(const ToolbarState* s) {
  // Width in the low word and height in the high word: 24 by 22 packs to 0x00160018.
  return MAKELONG(s->button.cx, s->button.cy);
}

// The width up to the right edge of the last button, the height of a button.
LRESULT OnGetMaxSize(HWND hwnd, ToolbarState* s, SIZE* size) {
  if (!size) return FALSE;
  RECT last = ButtonRect(hwnd, s, static_cast<int>(s->buttons.size()) - 1);
  size->cx = s->buttons.empty() ? 0 : last.right;
  size->cy = s->button.cy;
  return TRUE;
}

LRESULT OnSetIndent(ToolbarState* s, int indent) {
  s->indent = indent;
  return TRUE;
}

// Redirects notifications without reparenting the window. The answer is the receiver in effect
// before, which is the real parent if none had been set.
LRESULT OnSetParent(HWND hwnd, ToolbarState* s, HWND notify) {
  HWND old = NotifyWindow(hwnd, s);
  s->notify = notify;
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnSetExtendedStyle(ToolbarState* s, DWORD extended) {
  DWORD old = s->extended;
  s->extended = extended;
  return old;
}

// Overwrites the whole state byte, so bits left out are cleared. Unlike SetStateBit it does not
// touch the other buttons of a group.
LRESULT OnSetState(HWND hwnd, ToolbarState* s, int command, BYTE state) {
  int i = IndexOf(s, command);
  if (i < 0) return FALSE;
  s->buttons[static_cast<size_t>(i)].state = state;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetState(const ToolbarState* s, int command) {
  int i = IndexOf(s, command);
  return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].state;
}

// Takes an index; later lookups by command use the new value.
LRESULT OnSetCmdId(ToolbarState* s, size_t index, int command) {
  if (index >= s->buttons.size()) return FALSE;
  s->buttons[index].command = command;
  return TRUE;
}

LRESULT OnChangeBitmap(HWND hwnd, ToolbarState* s, int command, int bitmap) {
  int i = IndexOf(s, command);
  if (i < 0) return FALSE;
  s->buttons[static_cast<size_t>(i)].bitmap = bitmap;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetBitmap(const ToolbarState* s, int command) {
  int i = IndexOf(s, command);
  return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].bitmap;
}

}  // namespace

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This helper sees every message first, and when it returns true its result is final.
  if (LRESULT r; ControlStateMessage<ToolbarState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ToolbarState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Decoded once for the messages that carry a command here; others read wParam as an index, a
  // count or a handle.
  const int command = static_cast<int>(wParam);
  // Just the low word counts, so an lParam of 0x10000 means off.
  const bool on = LOWORD(lParam) != 0;
  switch (msg) {
    case WM_CREATE:
      AutoSize(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick double click arrives as this message, and treating it as a press
    // keeps fast clicking from losing every other click.
    case WM_LBUTTONDBLCLK:
      OnLButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(hwnd, s, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(hwnd, s, reinterpret_cast<HWND>(lParam));
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      s->structSize = static_cast<size_t>(wParam);
      return 0;
    case TB_ADDBUTTONSA:
      return AddButtons(hwnd, s, -1, static_cast<UINT>(wParam),
                        reinterpret_cast<const BYTE*>(lParam));
    case TB_INSERTBUTTONA:
      return AddButtons(hwnd, s, static_cast<int>(wParam), 1,
                        reinterpret_cast<const BYTE*>(lParam));
    case TB_DELETEBUTTON:
      return OnDeleteButton(hwnd, s, static_cast<size_t>(wParam));
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(s->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(s, command);
    case TB_GETBUTTON:
      return OnGetButton(s, static_cast<size_t>(wParam), reinterpret_cast<TBBUTTON*>(lParam));
    case TB_GETITEMRECT:
      return OnGetItemRect(hwnd, s, static_cast<size_t>(wParam), reinterpret_cast<RECT*>(lParam));
    case TB_GETRECT:
      return OnGetRect(hwnd, s, command, reinterpret_cast<RECT*>(lParam));
    case TB_HITTEST:
      return OnHitTest(hwnd, s, reinterpret_cast<const POINT*>(lParam));
    case TB_SETIMAGELIST:
      return OnSetImageList(hwnd, s, reinterpret_cast<HIMAGELIST>(lParam));
    case TB_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    case TB_SETDISABLEDIMAGELIST:
      return OnSetDisabledImageList(s, reinterpret_cast<HIMAGELIST>(lParam));
    case TB_GETDISABLEDIMAGELIST:
      return reinterpret_cast<LRESULT>(s->disabled);
    case TB_ADDBITMAP:
      return OnAddBitmap(hwnd, s, reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_SETBITMAPSIZE:
      return OnSetBitmapSize(s, SIZE{LOWORD(lParam), HIWORD(lParam)});
    case TB_SETBUTTONSIZE:
      return OnSetButtonSize(s, SIZE{LOWORD(lParam), HIWORD(lParam)});
    case TB_GETBUTTONSIZE:
      return OnGetButtonSize(s);
    case TB_AUTOSIZE:
      AutoSize(hwnd, s);
      return 0;
    case TB_GETMAXSIZE:
      return OnGetMaxSize(hwnd, s, reinterpret_cast<SIZE*>(lParam));
    case TB_SETINDENT:
      return OnSetIndent(s, static_cast<int>(wParam));
    case TB_SETPARENT:
      return OnSetParent(hwnd, s, reinterpret_cast<HWND>(wParam));
    case TB_SETSTYLE:
      // Replaces the entire window style, so callers must include the bits they want to keep.
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(lParam));
      return 0;
    case TB_GETSTYLE:
      return static_cast<LRESULT>(StyleOf(hwnd));
    case TB_SETEXTENDEDSTYLE:
      return OnSetExtendedStyle(s, static_cast<DWORD>(lParam));
    case TB_GETEXTENDEDSTYLE:
      return s->extended;
    case TB_ENABLEBUTTON:
      return SetStateBit(hwnd, s, command, TBSTATE_ENABLED, on);
    case TB_CHECKBUTTON:
      return SetStateBit(hwnd, s, command, TBSTATE_CHECKED, on);
    case TB_PRESSBUTTON:
      return SetStateBit(hwnd, s, command, TBSTATE_PRESSED, on);
    case TB_HIDEBUTTON:
      return SetStateBit(hwnd, s, command, TBSTATE_HIDDEN, on);
    case TB_INDETERMINATE:
      return SetStateBit(hwnd, s, command, TBSTATE_INDETERMINATE, on);
    case TB_MARKBUTTON:
      return SetStateBit(hwnd, s, command, TBSTATE_MARKED, on);
    case TB_ISBUTTONENABLED:
      return StateBit(s, command, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return StateBit(s, command, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
      return StateBit(s, command, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return StateBit(s, command, TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
      return StateBit(s, command, TBSTATE_INDETERMINATE);
    case TB_ISBUTTONHIGHLIGHTED:
      return StateBit(s, command, TBSTATE_MARKED);
    case TB_SETSTATE:
      return OnSetState(hwnd, s, command, static_cast<BYTE>(LOWORD(lParam)));
    case TB_GETSTATE:
      return OnGetState(s, command);
    case TB_SETCMDID:
      return OnSetCmdId(s, static_cast<size_t>(wParam), static_cast<int>(lParam));
    case TB_CHANGEBITMAP:
      return OnChangeBitmap(hwnd, s, command, static_cast<int>(lParam));
    case TB_GETBITMAP:
      return OnGetBitmap(s, command);
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
