// The Win32 names a resource script may use without defining them: window, dialog
// and control styles, extended styles and the standard dialog command ids, plus the
// control statements with the class and default style each one expands to.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvrc {

struct NamedConstant {
  std::string_view name;
  int64_t value;
};

// Every predefined name with its Win32 value (WS_, WS_EX_, DS_, SS_, BS_, ES_, CBS_,
// LBS_, TBS_, UDS_ and the IDOK family). The platform's window system uses the same
// values, so a template built here means the same thing there.
std::span<const NamedConstant> PredefinedConstants();

// The value of a predefined name, or false when the name is not predefined.
bool FindPredefinedConstant(std::string_view name, int64_t* value);

constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kDsSetFont = 0x00000040;
// The style of a dialog without a STYLE statement: WS_POPUP | WS_BORDER | WS_SYSMENU.
constexpr uint32_t kDefaultDialogStyle = 0x80880000;

// One control statement of a dialog body. Statements with text take
// `"text", id, x, y, cx, cy [, style [, exstyle]]`; the others drop the text.
// Every control also gets WS_CHILD | WS_VISIBLE, which NOT WS_VISIBLE can remove.
// A style given in the statement is or-ed into defaultStyle (NOT removes bits),
// except where styleReplacesDefault: the combo box types CBS_SIMPLE, CBS_DROPDOWN
// and CBS_DROPDOWNLIST are values, not flags, so a given style replaces the default.
struct ControlStatement {
  std::string_view keyword;
  std::string_view className;
  uint32_t defaultStyle;
  bool hasText;
  bool styleReplacesDefault = false;
};

// The statement for a keyword (case-insensitive), or null. CONTROL itself is not
// in this table: it names its class and style explicitly.
const ControlStatement* FindControlStatement(std::string_view keyword);

// The canonical spelling of a predefined window class ("button" -> "BUTTON"), or
// null when the name is not one of BUTTON, STATIC, EDIT, COMBOBOX, LISTBOX, SCROLLBAR.
const char* PredefinedClass(std::string_view name);

// The class name a CONTROL statement stores: predefined classes in their canonical
// spelling, any other class as written.
std::string_view CanonicalClassName(std::string_view name);

}  // namespace kelvrc
