// Values of the predefined Win32 names and the control statement defaults.
#include "resources/compiler/win32_constants.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvrc {
namespace {

// Answers lookups of built-in Win32 names from three constexpr tables: numeric constants, control
// statements and window classes. The tables never change at run time, so the lookups need no setup
// and may run in any order. Each lookup is a linear scan that stops at the first match. Constant
// names must match exactly, while statement keywords and class names share one case-blind compare.
// That compare checks sizes first, since std::equal would otherwise read past a shorter second
// string, and casts to unsigned char because toupper is undefined for other negative values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Rows are grouped by family, not sorted by name or value, so a bisection over them would fail.
// Values repeat across names: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000, so a number cannot
// be turned back into one name. Combined styles are stored as finished numbers: LBS_STANDARD
// 0x00A00003 is WS_BORDER 0x00800000, WS_VSCROLL 0x00200000, LBS_SORT 2 and LBS_NOTIFY 1 or-ed
// together. The int64_t value keeps WS_POPUP positive, at 2147483648, while still letting
// IDC_STATIC be -1.
constexpr NamedConstant kConstants[] = {
    // Window styles.
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_CHILDWINDOW", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_ICONIC", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_SIZEBOX", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_TILED", 0x00000000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_TILEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000},
    // Extended window styles.
    {"WS_EX_DLGMODALFRAME", 0x00000001},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004},
    {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_MDICHILD", 0x00000040},
    {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100},
    {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_RIGHT", 0x00001000},
    {"WS_EX_LEFT", 0x00000000},
    {"WS_EX_RTLREADING", 0x00002000},
    {"WS_EX_LTRREADING", 0x00000000},
    {"WS_EX_LEFTSCROLLBAR", 0x00004000},
    {"WS_EX_RIGHTSCROLLBAR", 0x00000000},
    {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
    {"WS_EX_NOACTIVATE", 0x08000000},
    // Dialog styles.
    {"DS_ABSALIGN", 0x0001},
    {"DS_SYSMODAL", 0x0002},
    {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008},
    {"DS_NOFAILCREATE", 0x0010},
    {"DS_LOCALEDIT", 0x0020},
    {"DS_SETFONT", 0x0040},
    {"DS_MODALFRAME", 0x0080},
    {"DS_NOIDLEMSG", 0x0100},
    {"DS_SETFOREGROUND", 0x0200},
    {"DS_CONTROL", 0x0400},
    {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000},
    {"DS_SHELLFONT", 0x0048},
    // Static control styles.
    {"SS_LEFT", 0x0000},
    {"SS_CENTER", 0x0001},
    {"SS_RIGHT", 0x0002},
    {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004},
    {"SS_GRAYRECT", 0x0005},
    {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007},
    {"SS_GRAYFRAME", 0x0008},
    {"SS_WHITEFRAME", 0x0009},
    {"SS_USERITEM", 0x000A},
    {"SS_SIMPLE", 0x000B},
    {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_OWNERDRAW", 0x000D},
    {"SS_BITMAP", 0x000E},
    {"SS_ENHMETAFILE", 0x000F},
    {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011},
    {"SS_ETCHEDFRAME", 0x0012},
    {"SS_TYPEMASK", 0x001F},
    {"SS_REALSIZECONTROL", 0x0040},
    {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100},
    {"SS_CENTERIMAGE", 0x0200},
    {"SS_RIGHTJUST", 0x0400},
    {"SS_REALSIZEIMAGE", 0x0800},
    {"SS_SUNKEN", 0x1000},
    {"SS_EDITCONTROL", 0x2000},
    {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
    // Button styles.
    {"BS_PUSHBUTTON", 0x0000},
    {"BS_DEFPUSHBUTTON", 0x0001},
    {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_RADIOBUTTON", 0x0004},
    {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006},
    {"BS_GROUPBOX", 0x0007},
    {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009},
    {"BS_PUSHBOX", 0x000A},
    {"BS_OWNERDRAW", 0x000B},
    {"BS_TYPEMASK", 0x000F},
    {"BS_LEFTTEXT", 0x0020},
    {"BS_RIGHTBUTTON", 0x0020},
    {"BS_TEXT", 0x0000},
    {"BS_ICON", 0x0040},
    {"BS_BITMAP", 0x0080},
    {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},
    {"BS_TOP", 0x0400},
    {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00},
    {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    // Edit control styles.
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008},
    {"ES_LOWERCASE", 0x0010},
    {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800},
    {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // Combo box styles.
    {"CBS_SIMPLE", 0x0001},
    {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080},
    {"CBS_SORT", 0x0100},
    {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400},
    {"CBS_DISABLENOSCROLL", 0x0800},
    {"CBS_UPPERCASE", 0x2000},
    {"CBS_LOWERCASE", 0x4000},
    // List box styles.
    {"LBS_NOTIFY", 0x0001},
    {"LBS_SORT", 0x0002},
    {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400},
    {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000},
    {"LBS_NOSEL", 0x4000},
    {"LBS_COMBOBOX", 0x8000},
    {"LBS_STANDARD", 0x00A00003},
    // Trackbar styles.
    {"TBS_AUTOTICKS", 0x0001},
    {"TBS_VERT", 0x0002},
    {"TBS_HORZ", 0x0000},
    {"TBS_TOP", 0x0004},
    {"TBS_BOTTOM", 0x0000},
    {"TBS_LEFT", 0x0004},
    {"TBS_RIGHT", 0x0000},
    {"TBS_BOTH", 0x0008},
    {"TBS_NOTICKS", 0x0010},
    {"TBS_ENABLESELRANGE", 0x0020},
    {"TBS_FIXEDLENGTH", 0x0040},
    {"TBS_NOTHUMB", 0x0080},
    {"TBS_TOOLTIPS", 0x0100},
    {"TBS_REVERSED", 0x0200},
    {"TBS_DOWNISLEFT", 0x0400},
    // Up-down control styles.
    {"UDS_WRAP", 0x0001},
    {"UDS_SETBUDDYINT", 0x0002},
    {"UDS_ALIGNRIGHT", 0x0004},
    {"UDS_ALIGNLEFT", 0x0008},
    {"UDS_AUTOBUDDY", 0x0010},
    {"UDS_ARROWKEYS", 0x0020},
    {"UDS_HORZ", 0x0040},
    {"UDS_NOTHOUSANDS", 0x0080},
    {"UDS_HOTTRACK", 0x0100},
    // Standard dialog command ids; IDC_STATIC marks controls nobody addresses.
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
    {"IDCLOSE", 8},
    {"IDHELP", 9},
    {"IDC_STATIC", -1},
};

// Defaults as the resource compiler documents them for each statement.
constexpr ControlStatement kControlStatements[] = {
    {"LTEXT", "STATIC", 0x00020000 /* SS_LEFT | WS_GROUP */, true},
    {"RTEXT", "STATIC", 0x00020002 /* SS_RIGHT | WS_GROUP */, true},
    {"CTEXT", "STATIC", 0x00020001 /* SS_CENTER | WS_GROUP */, true},
    {"PUSHBUTTON", "BUTTON", 0x00010000 /* BS_PUSHBUTTON | WS_TABSTOP */, true},
    {"DEFPUSHBUTTON", "BUTTON", 0x00010001 /* BS_DEFPUSHBUTTON | WS_TABSTOP */, true},
    {"PUSHBOX", "BUTTON", 0x0001000A /* BS_PUSHBOX | WS_TABSTOP */, true},
    {"CHECKBOX", "BUTTON", 0x00010002 /* BS_CHECKBOX | WS_TABSTOP */, true},
    {"AUTOCHECKBOX", "BUTTON", 0x00010003 /* BS_AUTOCHECKBOX | WS_TABSTOP */, true},
    {"STATE3", "BUTTON", 0x00010005 /* BS_3STATE | WS_TABSTOP */, true},
    {"AUTO3STATE", "BUTTON", 0x00010006 /* BS_AUTO3STATE | WS_TABSTOP */, true},
    {"RADIOBUTTON", "BUTTON", 0x00010004 /* BS_RADIOBUTTON | WS_TABSTOP */, true},
    {"AUTORADIOBUTTON", "BUTTON", 0x00010009 /* BS_AUTORADIOBUTTON | WS_TABSTOP */, true},
    {"GROUPBOX", "BUTTON", 0x00000007 /* BS_GROUPBOX */, true},
    {"EDITTEXT", "EDIT", 0x00810000 /* ES_LEFT | WS_BORDER | WS_TABSTOP */, false},
    {"COMBOBOX", "COMBOBOX", 0x00010001 /* CBS_SIMPLE | WS_TABSTOP */, false, true},
    {"LISTBOX", "LISTBOX", 0x00800001 /* LBS_NOTIFY | WS_BORDER */, false},
};

// These spellings are the canonical ones handed back to callers, so changing the case here changes
// the lookup results. SCROLLBAR appears here although no row of kControlStatements uses it, so the
// two tables cannot be derived from each other.
constexpr const char* kPredefinedClasses[] = {"BUTTON",   "STATIC",  "EDIT",
                                              "COMBOBOX", "LISTBOX", "SCROLLBAR"};

}  // namespace

// The span views the static table itself, with its length taken from the array, so it stays valid
// for the whole run and picks up added rows without a separate count.
std::span<const NamedConstant> PredefinedConstants() {
  return kConstants;
}

// Success is reported apart from the value because 0 is a real result, as for SS_LEFT. The value
// pointer is written only on a match, and must then be non-null.
bool FindPredefinedConstant(std::string_view name, int64_t* value) {
  for (const NamedConstant& c : kConstants) {
    // This comparison is case-sensitive, unlike the keyword and class lookups: "WS_CHILD" gives
    // 0x40000000, but "ws_child" is not found.
    if (c.name == name) {
      *value = c.value;
      return true;
    }
  }
  // On a miss *value keeps whatever the caller had in it, so it must not be read without checking
  // the result.
  return false;
}

// The result points into the constexpr table, so the caller neither frees nor modifies it, and it
// stays valid for the whole run. For example, "ltext" finds the LTEXT row, with class STATIC and
// default style 0x00020000.
const ControlStatement* FindControlStatement(std::string_view keyword) {
  for (const ControlStatement& s : kControlStatements) {
    // The loop variable has to stay a reference: with a copy, the returned address would refer to
    // a local that is gone after the return.
    if (EqualsIgnoreCase(s.keyword, keyword)) return &s;
  }
  return nullptr;
}

// An empty name gives null, since no table entry has length zero and the compare rejects unequal
// sizes. A mere prefix such as "COMBO" fails for the same reason.
const char* PredefinedClass(std::string_view name) {
  for (const char* c : kPredefinedClasses) {
    // Returns the table's literal instead of the caller's text, which gives the canonical case and
    // a null-terminated string that outlives the argument.
    if (EqualsIgnoreCase(c, name)) return c;
  }
  return nullptr;
}

// The lifetime of the result depends on the branch taken: a predefined class yields a view of a
// static literal, any other name a view of the caller's own characters. A caller that keeps the
// result must therefore keep the input alive too.
std::string_view CanonicalClassName(std::string_view name) {
  const char* predefined = PredefinedClass(name);
  // The null test must come before the conversion, because building a string_view from a null
  // pointer is undefined. So "edit" becomes "EDIT", while "MyClass" passes through with its case
  // unchanged.
  return predefined ? std::string_view(predefined) : name;
}

}  // namespace kelvrc
