// The rich-text page: its controls, the button bar, the layout and the editor's
// formats in both directions.
#include "ui/rich_text_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "resources/resource_ids.h"
#include "server/module.h"
#include "ui/number_format.h"
#include "win32/commctrl.h"
#include "win32/gdi_text.h"
#include "win32/richedit.h"

namespace kelv {
namespace {

// Runs an embedded dialog page that edits rich text and keeps its font list, size field and button
// bar in step with the editor's selection. Create makes the window, whose WM_INITDIALOG builds the
// bar and fills the lists, then measures the template and applies the layout. From then on
// WM_COMMAND carries the user's choices to the editor through SetSelectionFormat or
// ApplyAlignment, and EN_SELCHANGE carries the selection's formats back through UpdateControls.
// The updating_ flag keeps the second path from setting off the first. Changes are reported to the
// parent through NotifyParent.
constexpr int kImageSize = 16;
constexpr LONG kTwipsPerPoint = 20;
// In points, in the order shown. FillSizeList selects the first, 8, which agrees with
// kDefaultTwips: 160 / 20 = 8.
constexpr int32_t kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr const char* kDefaultFace = "Arial";
constexpr LONG kDefaultTwips = 160;

// A command of 0 marks a separator; BuildToolbar then ignores the image.
struct ButtonRow {
  int command;
  int image;
};
// The bar: bold, italic, a separator, align left, centre, right (image 2, underline,
// has no button).
constexpr ButtonRow kButtons[] = {
    {IDM_RICH_TEXT_BOLD, 0},       {IDM_RICH_TEXT_ITALIC, 1},       {0, -1},
    {IDM_RICH_TEXT_ALIGN_LEFT, 3}, {IDM_RICH_TEXT_ALIGN_CENTER, 4}, {IDM_RICH_TEXT_ALIGN_RIGHT, 5},
};
// Runs parallel to kAlignments. Both are indexed by the alignment number 0 to 2, so a change of
// order must be made in both.
constexpr int kAlignCommands[] = {IDM_RICH_TEXT_ALIGN_LEFT, IDM_RICH_TEXT_ALIGN_CENTER,
                                  IDM_RICH_TEXT_ALIGN_RIGHT};
constexpr WORD kAlignments[] = {PFA_LEFT, PFA_CENTER, PFA_RIGHT};

// In kLayout the edge opposite to one of these is attached, so the control has an anchor in that
// direction.
constexpr LayoutEdge Extent() {
  return LayoutEdge{kEdgeExtent, kFromTemplate, 0, 0};
}
constexpr LayoutEdge ToPage() {
  return LayoutEdge{kEdgeAttached, kReferencePage, kFromTemplate, 0};
}
// Attaches an edge to another control. The rows of kLayout refer only to controls of earlier rows.
constexpr LayoutEdge Facing(int32_t id) {
  return LayoutEdge{kEdgeAttached, id, kFromTemplate, 0};
}
constexpr LayoutRule Rule(int32_t id, LayoutEdge left, LayoutEdge top, LayoutEdge right,
                          LayoutEdge bottom, int32_t flags) {
  return LayoutRule{id, 0, kFromTemplate, kFromTemplate, left, top, right, bottom, flags, {}, {},
                    0,  0};
}

// The size field at the top right; the font list from the left edge to it; the bar
// under the font list; the editor filling the rest.
constexpr LayoutRule kLayout[] = {
    Rule(IDC_RICH_TEXT_SIZE, Extent(), ToPage(), ToPage(), Extent(), kCountWidth),
    Rule(IDC_RICH_TEXT_FONT, ToPage(), ToPage(), Facing(IDC_RICH_TEXT_SIZE), Extent(),
         kCountWidth | kCountHeight),
    Rule(IDC_RICH_TEXT_TOOLBAR, ToPage(), Facing(IDC_RICH_TEXT_FONT), Extent(), Extent(),
         kCountHeight),
    Rule(IDC_RICH_TEXT_EDITOR, ToPage(), Facing(IDC_RICH_TEXT_TOOLBAR), ToPage(), ToPage(),
         kCountHeight),
};

// Handles no message, so the copy made by TemplateSize keeps the template's controls and never
// runs InitDialog.
INT_PTR CALLBACK MeasureProcedure(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// The extra byte holds the terminator. The buffer starts zeroed, so a window without text gives an
// empty string.
std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// An index that is not in the list makes the length CB_ERR, which is negative, and gives an empty
// string.
std::string ListText(HWND list, LRESULT index) {
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1, 0);
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

// Selects the entry named exactly face (a prefix would pick "Arial Black" for "Arial");
// none when the list has no such entry.
void SelectFace(HWND list, const char* face) {
  // A start of -1 searches from the top of the list. A failed search returns CB_ERR, also -1,
  // which CB_SETCURSEL takes as the order to clear the selection.
  const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(face));
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

struct FontFamilies {
  HWND list;
};

// Called by EnumFontFamiliesExA for each font found. Returning 1 keeps the enumeration going, so
// it is the answer for a font that is passed over as well. The character set is kept as item data,
// where OnFontChosen reads it.
int CALLBACK AddFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  auto* families = reinterpret_cast<FontFamilies*>(data);
  const bool trueType =
      (type & TRUETYPE_FONTTYPE) || (metrics && (metrics->tmPitchAndFamily & TMPF_TRUETYPE));
  // Names starting with '@' are the variants for vertical writing, which would double the list.
  if (!font || !trueType || font->lfFaceName[0] == '@') return 1;
  // One entry per family: the first character set met is the family's.
  if (SendMessageA(families->list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(font->lfFaceName)) != CB_ERR)
    return 1;
  const LRESULT index =
      SendMessageA(families->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  // CB_ADDSTRING reports failure with a negative value, which is no entry to attach data to.
  if (index >= 0)
    SendMessageA(families->list, CB_SETITEMDATA, static_cast<WPARAM>(index), font->lfCharSet);
  return 1;
}

}  // namespace

RichTextPage::RichTextPage() : layout_(kLayout) {}

RichTextPage::~RichTextPage() {
  if (HWND window = CutLooseWindow(window_)) DestroyWindow(window);
}

bool RichTextPage::Create(HWND parent, int controlId, const RECT& rect) {
  // Set before the window exists, because creation already sends messages and NotifyParent puts
  // this id in its header.
  controlId_ = controlId;
  HWND window = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_RICH_TEXT), parent,
                                   FrameworkDialog::Procedure, reinterpret_cast<LPARAM>(this));
  if (!window) return false;
  // CreateDialogParamA takes no control id, so it is given afterwards; the parent can then find
  // the page by that id.
  SetWindowLongPtrA(window, GWLP_ID, controlId);
  MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  // The window already has its final size here, so the size the template was designed for has to
  // come from TemplateSize. WM_SIZE is passed over until this first Apply has measured the
  // controls.
  if (!layout_.measured()) layout_.Apply(window, TemplateSize());
  ShowWindow(window, SW_SHOW);
  return true;
}

HWND RichTextPage::editor() const {
  return window_ ? GetDlgItem(window_, IDC_RICH_TEXT_EDITOR) : nullptr;
}

bool RichTextPage::SetAlignment(int32_t alignment) {
  // The value becomes an index into kAlignments, so the range is checked before ApplyAlignment
  // uses it.
  if (alignment < 0 || alignment > 2) return false;
  ApplyAlignment(alignment);
  return true;
}

// Makes a second window from the same template, reads its client area in pixels and destroys it
// again. The result is 0 by 0 when the copy cannot be made.
SIZE RichTextPage::TemplateSize() const {
  HWND parent = window_ ? GetParent(window_) : nullptr;
  HWND copy = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_RICH_TEXT), parent,
                                 MeasureProcedure, 0);
  SIZE size{0, 0};
  if (copy) {
    RECT client{};
    GetClientRect(copy, &client);
    size = SIZE{client.right - client.left, client.bottom - client.top};
    DestroyWindow(copy);
  }
  return size;
}

// --- set-up ---------------------------------------------------------------------------

void RichTextPage::InitDialog() {
  // The bar and the lists come first: the steps below select the default face in the filled list
  // and check a button on the finished bar.
  BuildToolbar();
  FillFontList();
  FillSizeList();
  HWND edit = editor();
  if (edit) {
    // A rich-edit control sends these notifications only when asked. Without ENM_CHANGE the parent
    // would not hear of typing, and without ENM_SELCHANGE the controls would not follow the
    // selection.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE;
    format.yHeight = kDefaultTwips;
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated.
    std::strncpy(format.szFaceName, kDefaultFace, LF_FACESIZE - 1);
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  }
  // Replaces the first entry, which FillFontList selected. When the default face is not installed,
  // the list shows no selection.
  SelectFace(GetDlgItem(window_, IDC_RICH_TEXT_FONT), kDefaultFace);
  // Agrees with the initial alignment_ of 0.
  if (toolbar_) SendMessageA(toolbar_, TB_CHECKBUTTON, IDM_RICH_TEXT_ALIGN_LEFT, TRUE);
}

// The template holds a placeholder that only marks where the bar goes. Without it the bar starts
// at the page's top-left corner.
void RichTextPage::BuildToolbar() {
  HWND placeholder = GetDlgItem(window_, IDC_RICH_TEXT_TOOLBAR);
  const RECT at = placeholder ? ChildRect(placeholder) : RECT{};
  // The CCS_ styles keep the control from sizing itself and docking to the parent's edge, which
  // would work against the layout.
  toolbar_ = CreateWindowExA(
      0, TOOLBARCLASSNAMEA, "",
      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
      at.left, at.top, 0, 0, window_,
      reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_RICH_TEXT_TOOLBAR)), ModuleInstance(),
      nullptr);
  if (placeholder) {
    // The bar takes the placeholder's place in the tab order.
    if (toolbar_)
      SetWindowPos(toolbar_, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Both windows carry the same id until this point. With the placeholder gone, the id leads to
    // the bar, which is what the bar's row in kLayout needs.
    DestroyWindow(placeholder);
  }
  if (!toolbar_) return;
  // The structure size must be sent before any buttons are added, and the image size before the
  // bitmap.
  SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(kImageSize, kImageSize));
  TBADDBITMAP bitmap{ModuleInstance(), IDB_RICH_TEXT_TOOLBAR};
  // The strip holds six images, 0 to 5, of which the buttons use five.
  SendMessageA(toolbar_, TB_ADDBITMAP, 6, reinterpret_cast<LPARAM>(&bitmap));
  TBBUTTON buttons[std::size(kButtons)] = {};
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const bool separator = kButtons[i].command == 0;
    buttons[i].iBitmap = separator ? 0 : kButtons[i].image;
    buttons[i].idCommand = kButtons[i].command;
    buttons[i].fsState = separator ? 0 : TBSTATE_ENABLED;
    // A check button toggles itself on a click before its command is sent, so OnStyleCommand reads
    // the new state.
    buttons[i].fsStyle = separator ? TBSTYLE_SEP : TBSTYLE_CHECK;
  }
  SendMessageA(toolbar_, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
  // The bar takes its own size at the placeholder's top-left corner.
  SIZE size{};
  // Asked after the buttons are added, since they determine the size.
  SendMessageA(toolbar_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  SetWindowPos(toolbar_, nullptr, at.left, at.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void RichTextPage::FillFontList() {
  HWND list = GetDlgItem(window_, IDC_RICH_TEXT_FONT);
  if (!list) return;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  LOGFONTA probe{};
  // With this character set and no face name, the enumeration reports families once per character
  // set they support. AddFamily therefore looks for a name before adding it.
  probe.lfCharSet = DEFAULT_CHARSET;
  FontFamilies families{list};
  EnumFontFamiliesExA(dc, &probe, AddFamily, reinterpret_cast<LPARAM>(&families), 0);
  ReleaseDC(nullptr, dc);
  SendMessageA(list, CB_SETCURSEL, 0, 0);
}

void RichTextPage::FillSizeList() {
  HWND list = GetDlgItem(window_, IDC_RICH_TEXT_SIZE);
  if (!list) return;
  for (int32_t points : kSizes) {
    const std::string text = FormatNumberGrouped(points, NumberFormat{}, false);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageA(list, CB_SETCURSEL, 0, 0);
}

// --- the selection's formats ----------------------------------------------------------

void RichTextPage::UpdateControls() {
  HWND edit = editor();
  if (!edit) return;
  // OnCommand ignores change notifications from the two lists while this is set, so a format that
  // is merely displayed is not applied back to the selection.
  updating_ = true;
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  // The editor leaves a bit set in dwMask only when that format is the same throughout the
  // selection. A missing bit below therefore means mixed formats.
  SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  HWND fonts = GetDlgItem(window_, IDC_RICH_TEXT_FONT);
  HWND sizes = GetDlgItem(window_, IDC_RICH_TEXT_SIZE);
  if (format.dwMask & CFM_FACE) {
    char face[LF_FACESIZE] = {};
    // The last byte of face is not written, which keeps the name terminated.
    std::memcpy(face, format.szFaceName, LF_FACESIZE - 1);
    SelectFace(fonts, face);
  } else {
    SendMessageA(fonts, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  if (format.dwMask & CFM_SIZE) {
    // Whole points only: 10.5 points are 210 twips, and 210 / 20 shows as 10.
    const std::string text = std::to_string(format.yHeight / kTwipsPerPoint);
    SetWindowTextA(sizes, text.c_str());
    // An end of -1 selects the whole text of the field, so typing replaces it.
    SendMessageA(sizes, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  } else {
    SendMessageA(sizes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  if (toolbar_) {
    const struct {
      int command;
      DWORD mask;
    } styles[] = {{IDM_RICH_TEXT_BOLD, CFM_BOLD}, {IDM_RICH_TEXT_ITALIC, CFM_ITALIC}};
    for (const auto& style : styles) {
      LRESULT state = SendMessageA(toolbar_, TB_GETSTATE, static_cast<WPARAM>(style.command), 0);
      // A negative state means the bar has no button for this command.
      if (state < 0) continue;
      // TB_SETSTATE replaces the whole state, so the other bits, such as TBSTATE_ENABLED, are
      // carried over.
      state &= ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE);
      if (!(format.dwMask & style.mask))
        state |= TBSTATE_INDETERMINATE;
      else if (format.dwEffects & style.mask)  // CFE_ bits equal the CFM_ bits
        state |= TBSTATE_CHECKED;
      SendMessageA(toolbar_, TB_SETSTATE, static_cast<WPARAM>(style.command), MAKELPARAM(state, 0));
    }
    PARAFORMAT paragraph{};
    paragraph.cbSize = sizeof paragraph;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    const bool same = (paragraph.dwMask & PFM_ALIGNMENT) != 0;
    for (int i = 0; i < 3; ++i) {
      if (same && paragraph.wAlignment != PFA_LEFT && paragraph.wAlignment != PFA_CENTER &&
          paragraph.wAlignment != PFA_RIGHT)
        break;  // another alignment leaves the buttons as they are
      // Paragraphs with differing alignments clear all three buttons; a centred selection checks
      // just the second.
      SendMessageA(toolbar_, TB_CHECKBUTTON, static_cast<WPARAM>(kAlignCommands[i]),
                   same && paragraph.wAlignment == kAlignments[i]);
    }
  }
  updating_ = false;
}

void RichTextPage::SetSelectionFormat(DWORD mask, DWORD effects, LONG twips, const char* face,
                                      BYTE charSet) {
  // Only the values named by mask take effect, so callers pass 0 or null for the rest. With an
  // empty selection the format applies to what is typed next at the caret.
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  format.dwMask = mask;
  format.dwEffects = effects;
  format.yHeight = twips;
  format.bCharSet = charSet;
  if (face) std::strncpy(format.szFaceName, face, LF_FACESIZE - 1);
  SendMessageA(editor(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void RichTextPage::ShowSelection(bool show) {
  // The message takes TRUE for hiding, hence the reversed value.
  if (HWND edit = editor()) SendMessageA(edit, EM_HIDESELECTION, show ? FALSE : TRUE, 0);
}

void RichTextPage::NotifyParent() {
  HWND parent = window_ ? GetParent(window_) : nullptr;
  if (!parent) return;
  NMHDR header{};
  header.hwndFrom = window_;
  header.idFrom = static_cast<UINT_PTR>(controlId_);
  header.code = kRichTextChanged;
  // Sent, not posted: the parent has dealt with the change when this returns, and the header can
  // live on the stack.
  SendMessageA(parent, WM_NOTIFY, static_cast<WPARAM>(controlId_),
               reinterpret_cast<LPARAM>(&header));
}

// --- commands -------------------------------------------------------------------------

void RichTextPage::OnFontChosen() {
  HWND fonts = GetDlgItem(window_, IDC_RICH_TEXT_FONT);
  const LRESULT index = SendMessageA(fonts, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  const std::string face = ListText(fonts, index);
  const auto charSet =
      static_cast<BYTE>(SendMessageA(fonts, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  // The character set recorded by AddFamily goes with the face, so that a symbol font, for one, is
  // not requested under the previous font's set.
  SetSelectionFormat(CFM_FACE | CFM_CHARSET, 0, 0, face.c_str(), charSet);
  NotifyParent();
}

// CBN_SELCHANGE arrives before the field shows the new entry, so the size is read from the list by
// index and not from the field's text.
void RichTextPage::OnSizeChosen() {
  HWND sizes = GetDlgItem(window_, IDC_RICH_TEXT_SIZE);
  LRESULT index = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
  if (index < 0) {
    index = 0;
    SendMessageA(sizes, CB_SETCURSEL, 0, 0);
  }
  const std::optional<double> points = ReadTypedNumber(ListText(sizes, index));
  if (points && std::trunc(*points) > 0) {
    SetSelectionFormat(CFM_SIZE, 0, static_cast<LONG>(std::trunc(*points)) * kTwipsPerPoint,
                       nullptr, 0);
  }
  NotifyParent();
}

void RichTextPage::OnSizeEdited() {
  HWND sizes = GetDlgItem(window_, IDC_RICH_TEXT_SIZE);
  const std::optional<double> points = ReadTypedNumber(TextOf(sizes));
  // Sizes past the editor's largest are held to it.
  if (points && std::trunc(*points) > 0) {
    // Held to the limit while still a double, so a huge number cannot overflow LONG. An entry of
    // 12.7 becomes 12 points, 240 twips; 5000 becomes 1638 points, 32760 twips.
    const double whole = std::min(std::trunc(*points), 1638.0);
    SetSelectionFormat(CFM_SIZE, 0, static_cast<LONG>(whole) * kTwipsPerPoint, nullptr, 0);
  } else {
    // Text that is no number, or that truncates to zero or less as 0.5 does, gives way to the text
    // saved when the field got the focus.
    SetWindowTextA(sizes, sizeText_.c_str());
  }
  ShowSelection(false);
  NotifyParent();
}

void RichTextPage::OnStyleCommand(int id) {
  const DWORD mask = id == IDM_RICH_TEXT_BOLD     ? CFM_BOLD
                     : id == IDM_RICH_TEXT_ITALIC ? CFM_ITALIC
                                                  : CFM_UNDERLINE;
  const bool checked =
      toolbar_ && SendMessageA(toolbar_, TB_ISBUTTONCHECKED, static_cast<WPARAM>(id), 0) != 0;
  // The mask names the style either way; effects of 0 take it off the selection.
  SetSelectionFormat(mask, checked ? mask : 0, 0, nullptr, 0);
  NotifyParent();
  // The focus returns to the editor so that the user can go on typing.
  if (HWND edit = editor()) SetFocus(edit);
}

// Expects 0 to 2. SetAlignment checks this, and OnCommand derives the value from one of three
// command ids.
void RichTextPage::ApplyAlignment(int32_t alignment) {
  HWND edit = editor();
  if (edit) {
    // Every paragraph, then the user's selection back.
    CHARRANGE kept{};
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    CHARRANGE all{0, -1};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    PARAFORMAT paragraph{};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_ALIGNMENT;
    paragraph.wAlignment = kAlignments[alignment];
    SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  }
  if (toolbar_) {
    // Clicking a button that is already checked unchecks it. Setting all three here brings its
    // check back and clears the others.
    for (int i = 0; i < 3; ++i)
      SendMessageA(toolbar_, TB_CHECKBUTTON, static_cast<WPARAM>(kAlignCommands[i]),
                   i == alignment);
  }
  // Stored before the notification, so a parent that calls alignment() in its handler gets the new
  // value.
  alignment_ = alignment;
  NotifyParent();
}

// True means the command ends here, even when its notification code was of no interest. False lets
// HandleMessage pass it to DefaultHandling.
bool RichTextPage::OnCommand(int id, UINT code) {
  switch (id) {
    case IDC_RICH_TEXT_EDITOR:
      if (code == EN_CHANGE) NotifyParent();
      if (code == EN_SETFOCUS || code == EN_KILLFOCUS) ShowSelection(code == EN_SETFOCUS);
      return true;
    case IDC_RICH_TEXT_FONT:
      if (code == CBN_SELCHANGE && !updating_) OnFontChosen();
      // Moving from the editor to this list hides the selection and then shows it again, so the
      // user sees what a new font will affect.
      if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) ShowSelection(code == CBN_SETFOCUS);
      return true;
    case IDC_RICH_TEXT_SIZE:
      if (code == CBN_SELCHANGE && !updating_) OnSizeChosen();
      if (code == CBN_SETFOCUS) {
        // Kept so that OnSizeEdited can restore it after an unusable entry.
        sizeText_ = TextOf(GetDlgItem(window_, IDC_RICH_TEXT_SIZE));
        ShowSelection(true);
      }
      if (code == CBN_EDITCHANGE && !updating_) OnSizeEdited();
      return true;
    case IDM_RICH_TEXT_BOLD:
    case IDM_RICH_TEXT_ITALIC:
    case IDM_RICH_TEXT_UNDERLINE:
      OnStyleCommand(id);
      return true;
    case IDM_RICH_TEXT_ALIGN_LEFT:
    case IDM_RICH_TEXT_ALIGN_CENTER:
    case IDM_RICH_TEXT_ALIGN_RIGHT:
      // Relies on the three ids being consecutive in the order left, centre, right: the centre id
      // minus the left id gives 1.
      ApplyAlignment(id - IDM_RICH_TEXT_ALIGN_LEFT);
      return true;
    case IDCANCEL:
      return true;  // absorbed
    default:
      return false;
  }
}

// --- messages -------------------------------------------------------------------------

INT_PTR RichTextPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The template size matters only to the first Apply, made in Create, so an empty size is passed
  // here. The message then continues to the default handling.
  if (message == WM_SIZE && layout_.measured()) layout_.Apply(window, SIZE{});
  switch (message) {
    case WM_INITDIALOG:
      InitDialog();
      return TRUE;
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == IDC_RICH_TEXT_EDITOR && header->code == EN_SELCHANGE) {
        UpdateControls();
        return TRUE;
      }
      break;
    }
    case WM_CLOSE:
      // The page does not close on its own. The request goes to the parent as a Cancel command,
      // and the parent decides.
      if (HWND parent = GetParent(window))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return TRUE;
    default:
      break;
  }
  return DefaultHandling(window, message, wParam, lParam);
}

void RichTextPage::OnDestroy() {
  // The bar is destroyed along with the page's window. A null handle makes the methods that test
  // it leave the bar alone.
  toolbar_ = nullptr;
}

}  // namespace kelv
