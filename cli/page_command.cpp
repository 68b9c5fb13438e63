// kelvane page: builds a plug-in's option page as a host would, operates it as a user
// would, writes it as PNG and prints the settings it gives; and the demo step that
// renders every plug-in's page.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/plugin_commands.h"
#include "host/com_ptr.h"
#include "host/format_page.h"
#include "host/json_writer.h"
#include "host/output_file.h"
#include "host/page_frame.h"
#include "host/page_site.h"
#include "host/plugin_catalog.h"
#include "host/setting_text.h"
#include "win32/commctrl.h"
#include "win32/crt.h"
#include "win32/kelv_input.h"
#include "win32/kelv_paint.h"
#include "win32/kernel.h"

namespace kelv::cli {
namespace {

// A page's template is 106 x 151 dialog units: 159 x 245 pixels at 6 x 13 base units.
constexpr int kDefaultWidth = 159;
// A dialog unit is a quarter of the base width and an eighth of the base height: 106 * 6 / 4 =
// 159, and 151 * 13 / 8 = 245.375, kept as 245.
constexpr int kDefaultHeight = 245;

constexpr const char* kUsage =
    "usage: kelvane page PLUGIN [--png FILE] [--size WxH] [--set NAME=VALUE]... [ACTION]... "
    "[--json]";

// Fills page step by step: the plug-in, the export interface where there is one, then the host
// window. On failure error holds the message and page may be half filled, so both callers give it
// up.
bool OpenPages(const host::PluginDescription& description, int width, int height,
               host::PageFrame& page, std::string& error) {
  HRESULT hr = host::CreatePlugin(description.registration.clsid, IID_IPluginOptions,
                                  page.plugin.put_void());
  // A success code is not enough: the pointer is tested as well, because later code calls through
  // page.plugin without asking again.
  if (FAILED(hr) || !page.plugin) {
    error = "cannot create " + description.registration.progId;
    return false;
  }
  // Only plug-ins of the export kind are asked for this second interface; for the others
  // page.exporter is left as it was.
  if (description.kind == host::PluginKindName::kExport) {
    page.plugin.As(IID_IBitmapExportFilter, page.exporter);
  }
  if (!page.Open(width, height)) {
    error = "cannot create the host window";
    return false;
  }
  return true;
}

// The page is painted into memory first, so one that cannot be painted fails before WriteOutput is
// called.
bool WritePagePng(const host::PageFrame& page, const std::string& path, std::string& error) {
  std::vector<uint32_t> pixels;
  if (!page.Paint(pixels)) {
    error = "cannot write " + path;
    return false;
  }
  return host::WriteOutput(
      path,
      [&](const std::string& temporary, std::string&) {
        // The picture goes to the temporary path that WriteOutput passes in, not to path itself.
        // The callback reports only success or failure and leaves its message parameter unused.
        return KelvWritePng(temporary.c_str(), pixels.data(), page.width, page.height) != FALSE;
      },
      error);
}

// --- finding controls -------------------------------------------------------------------

struct FindState {
  // id goes in and found comes out, both through the LPARAM of EnumChildWindows. The state can
  // live on the caller's stack because the enumeration is over when that call returns.
  int id;
  HWND found;
};

BOOL CALLBACK FindById(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  if (GetDlgCtrlID(window) == state->id) {
    // FALSE ends the enumeration, so the first window with the id wins.
    state->found = window;
    return FALSE;
  }
  return TRUE;
}

// The option page is searched before the format page, so an id present on both means the option
// page's control. GetDlgItem sees direct children only; the enumeration then reaches windows
// nested deeper, such as those inside a framework control.
HWND FindControl(const host::PageFrame& page, int id) {
  for (HWND root : {page.OptionPage(), page.FormatPage()}) {
    if (!root) continue;
    if (HWND direct = GetDlgItem(root, id)) return direct;
    FindState state{id, nullptr};
    EnumChildWindows(root, FindById, reinterpret_cast<LPARAM>(&state));
    if (state.found) return state.found;
  }
  return nullptr;
}

bool HasClass(HWND window, const char* name) {
  // Zeroed, so that the comparison sees an empty name if no class name is written. Case is
  // ignored, as window class names have none: "EDIT" matches "Edit".
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  return strcasecmp(className, name) == 0;
}

// The window of a control, or the first descendant of the given class (framework
// controls hold their trackbar, edit or list inside a window of their own).
HWND Inner(HWND control, const char* className) {
  // A null control comes straight back as null, so the caller needs one test for both "no control"
  // and "no such window inside".
  if (!control || HasClass(control, className)) return control;
  // Depth first: everything below one child is searched before its next sibling.
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HWND found = Inner(child, className)) {
      if (HasClass(found, className)) return found;
    }
  }
  return nullptr;
}

// --- arguments --------------------------------------------------------------------------

bool ParseInt(const std::string& text, long long& out) {
  // strtoll reads an empty text as 0 and reports no error, so it has to be refused here.
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success; an old value would make a
  // good number fail.
  errno = 0;
  out = std::strtoll(begin, &end, 10);
  // The whole text must be used up: "12px" stops at the 'p' and fails. out has been written by
  // then even on failure, so callers must look at the result first.
  return errno == 0 && end && *end == '\0';
}

bool ParseKey(std::string name, UINT& key) {
  // The name is taken by value because it is lowered in place, which makes "PgUp" match "pgup".
  // The cast matters: tolower is undefined for a negative char.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    UINT key;
  };
  static constexpr Named kKeys[] = {
      {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},         {"down", VK_DOWN},
      {"pgup", VK_PRIOR},   {"prior", VK_PRIOR},   {"pgdn", VK_NEXT},     {"next", VK_NEXT},
      {"home", VK_HOME},    {"end", VK_END},       {"tab", VK_TAB},       {"space", VK_SPACE},
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE},
  };
  for (const Named& entry : kKeys) {
    if (name == entry.name) {
      key = entry.key;
      return true;
    }
  }
  long long number = 0;
  // A number is a virtual key code from 1 to 255, not a digit to type: "13" is VK_RETURN. The
  // names are tried first.
  if (ParseInt(name, number) && number > 0 && number < 256) {
    key = static_cast<UINT>(number);
    return true;
  }
  return false;
}

// One operation on the page. ParseArgs collects them in command-line order and PageCommand runs
// them in that order, each on the page as the one before left it. value stays empty for a click.
struct Action {
  std::string kind;    // click, type, slide, pick, key, color
  std::string target;  // a control id, or the name of the setting whose control it is
  std::string value;
};

// The parsed command line. Settings and actions are kept in separate lists, so every --set is
// applied before the first action, wherever it stood among the arguments.
struct PageArgs {
  std::string plugin;
  std::string png;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::vector<std::string> sets;  // NAME=VALUE or INDEX=VALUE
  std::vector<Action> actions;
  bool json = false;
};

bool ParseArgs(const Args& args, PageArgs& out, std::string& error) {
  auto needs = [&](size_t i, size_t count) {
    // The last value needed, at i + count, must still be inside args. With "--png" as the last of
    // three arguments, 2 + 1 < 3 is false and the error is set.
    if (i + count < args.size()) return true;
    error = args[i] + " needs " + (count == 1 ? "a value" : std::to_string(count) + " values");
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      out.json = true;
    } else if (arg == "--png") {
      if (!needs(i, 1)) return false;
      // The value is taken as it stands and skipped by the increment, so one that begins with "--"
      // is not read as an option.
      out.png = args[++i];
    } else if (arg == "--size") {
      if (!needs(i, 1)) return false;
      const std::string& size = args[++i];
      // Split at the first 'x': "320x200" gives 320 and 200, while "10x20x30" leaves "20x30" as
      // the height, which ParseInt refuses. The range is checked as long long, so the casts to int
      // below cannot lose anything.
      size_t x = size.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(size.substr(0, x), w) ||
          !ParseInt(size.substr(x + 1), h) || w < 1 || h < 1 || w > 4096 || h > 4096) {
        error = "--size wants WIDTHxHEIGHT in pixels (1 to 4096), not '" + size + "'";
        return false;
      }
      out.width = static_cast<int>(w);
      out.height = static_cast<int>(h);
    } else if (arg == "--set") {
      if (!needs(i, 1)) return false;
      out.sets.push_back(args[++i]);
    } else if (arg == "--click" || arg == "--type" || arg == "--slide" || arg == "--pick" ||
               arg == "--key" || arg == "--color") {
      // A click names only its target; the other actions also carry a value. For "--slide 1001 40"
      // the target is at i + 1 and the value at i + 2, and i then moves on by 2 so that neither is
      // parsed again.
      size_t count = arg == "--click" ? 1 : 2;
      if (!needs(i, count)) return false;
      Action action;
      // The option without its dashes, "--click" becoming "click", is the word RunAction compares
      // and puts in its messages.
      action.kind = arg.substr(2);
      action.target = args[i + 1];
      if (count == 2) action.value = args[i + 2];
      i += count;
      out.actions.push_back(std::move(action));
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return false;
    } else if (out.plugin.empty()) {
      out.plugin = arg;
    } else {
      error = "unexpected argument '" + arg + "'";
      return false;
    }
  }
  if (out.plugin.empty()) {
    error = kUsage;
    return false;
  }
  return true;
}

// --- settings ---------------------------------------------------------------------------

// The --set values, checked against the page's settings and the plug-in's rows, handed
// back to the plug-in in a host-owned copy (so that SetSettings never reads the
// plug-in's own buffers while it replaces them).
bool ApplySets(host::PageFrame& page, const PageArgs& args, const host::SettingGuide& guide,
               std::string& error) {
  // Without --set the plug-in's settings are neither read nor replaced here.
  if (args.sets.empty()) return true;
  SettingValue* values = nullptr;
  uint32_t count = 0;
  HRESULT hr = page.plugin->GetSettings(&values, &count);
  if (FAILED(hr) || !values || count == 0) {
    error = "the plug-in gives no settings to set";
    return false;
  }
  host::SettingList copy(values, count);
  for (const std::string& assignment : args.sets) {
    // Assignments change only the copy. The first bad one returns before SetSettings, so the
    // plug-in never receives half of the list.
    if (!host::ApplySettingAssignment(copy, guide, assignment, error)) return false;
  }
  hr = page.plugin->SetSettings(copy.data(), copy.size(), TRUE);
  if (FAILED(hr)) {
    error = "the plug-in refused the settings";
    return false;
  }
  return true;
}

// The control an action names: a control id, or a setting's name (the control that
// shows it, from the plug-in's rows).
bool ControlOf(const std::string& target, const host::SettingGuide& guide, int& id,
               std::string& error) {
  long long value = 0;
  // A target that reads as a number is a control id, even if a setting should have that name. This
  // differs from --set, where a number is a setting's index.
  if (ParseInt(target, value)) {
    // Control ids are 16 bits wide, hence the upper limit of 65535.
    if (value < 0 || value > 0xFFFF) {
      error = "'" + target + "' is not a control id";
      return false;
    }
    id = static_cast<int>(value);
    return true;
  }
  const host::SettingInfo* row = guide.Row(target);
  if (!row) {
    error = "'" + target + "' is not a control id";
    if (guide.hasRows()) {
      // back() needs at least one row, which hasRows() is asked for first. The last row's index
      // plus one is passed on: 7 gives 8.
      error += " or the name of a setting; " +
               host::SettingsThereAre(guide, guide.rows().back().index + 1);
    } else {
      error += " (the plug-in names no settings)";
    }
    return false;
  }
  // A controlId of 0 marks a setting that no control on the page shows, so there is nothing to
  // operate.
  if (row->controlId == 0) {
    error = guide.Subject(row->index) + " has no control on the page";
    return false;
  }
  id = row->controlId;
  return true;
}

// A toolbar of the page with a button for command id (toolbar buttons are no windows).
struct ToolbarSearch {
  // Works like FindState: id goes in, and the toolbar that has the button comes back in found.
  int id;
  HWND found;
};

BOOL CALLBACK FindToolbarButton(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ToolbarSearch*>(param);
  // The class is tested first because toolbar messages lie in the range each window class defines
  // for itself, so another control could take this one for something else. The answer is the
  // button's index, where 0 is a valid first button and -1 means none.
  if (HasClass(window, TOOLBARCLASSNAMEA) &&
      SendMessageA(window, TB_COMMANDTOINDEX, static_cast<WPARAM>(search->id), 0) >= 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindToolbarWith(const host::PageFrame& page, int id) {
  ToolbarSearch search{id, nullptr};
  for (HWND root : {page.OptionPage(), page.FormatPage()}) {
    // The result carries over from page to page: once the option page has given a toolbar, the
    // format page is not searched.
    if (root && !search.found)
      EnumChildWindows(root, FindToolbarButton, reinterpret_cast<LPARAM>(&search));
  }
  return search.found;
}

// Turns the target into a control id, finds its window and operates it according to kind. On
// false, error holds the message and PageCommand stops there, without running the remaining
// actions.
bool RunAction(host::PageFrame& page, const Action& action, const host::SettingGuide& guide,
               std::string& error) {
  int id = 0;
  if (!ControlOf(action.target, guide, id, error)) return false;
  HWND control = FindControl(page, id);
  const std::string where = "control " + std::to_string(id);
  // Only a click can do without a window of its own, since the id may belong to a toolbar button.
  // A real control with the id takes precedence, and the other actions fail below when there is
  // none.
  if (!control && action.kind == "click") {
    if (HWND toolbar = FindToolbarWith(page, id)) {
      if (KelvClickToolbarButton(toolbar, id)) return true;
      error = "cannot click button " + std::to_string(id) + " (hidden or disabled)";
      return false;
    }
  }
  if (!control) {
    error = "the page has no " + where;
    return false;
  }
  BOOL ok = FALSE;
  if (action.kind == "click") {
    ok = KelvClick(control);
  } else if (action.kind == "type") {
    // A rich editor takes the text in place of all it holds and keeps the focus (Tab
    // would be typed into it).
    HWND rich = Inner(control, "RichEdit20W");
    // An Edit is looked for before a ComboBox, so a combo box with an edit field inside is typed
    // into through that field. The box itself is the last resort.
    HWND edit = rich ? rich : Inner(control, "Edit");
    if (!edit) edit = Inner(control, "ComboBox");
    if (!edit) {
      error = where + " takes no text";
      return false;
    }
    // A plain field is left only after the typing succeeded, and failing to leave it fails the
    // action.
    ok = KelvTypeText(edit, action.value.c_str(), true) && (rich || KelvLeaveField(edit));
    if (ok && rich) {
      // The typed text is left selected (Ctrl+A), so that the font and size lists and
      // the style buttons that follow format it.
      KelvSetKeyState(VK_CONTROL, true);
      ok = KelvPressKey(rich, 'A');
      // Released whether or not the key press worked; otherwise Ctrl would still be down for the
      // actions that follow.
      KelvSetKeyState(VK_CONTROL, false);
    }
  } else if (action.kind == "slide") {
    long long position = 0;
    HWND trackbar = Inner(control, "msctls_trackbar32");
    if (!ParseInt(action.value, position) || !trackbar) {
      // A missing trackbar is reported ahead of a bad number, as no position could be right for
      // such a control.
      error = !trackbar ? where + " is not a slider" : "'" + action.value + "' is not a position";
      return false;
    }
    if (!KelvDragTrackbar(trackbar, static_cast<int>(position))) {
      // Stopping elsewhere is only a note on stderr with the position reached. The action counts
      // as done, so later actions still run and the settings show what the slider really gave.
      std::fprintf(stderr, "kelvane: %s ended at position %d, not %lld\n", where.c_str(),
                   static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0)), position);
    }
    return true;
  } else if (action.kind == "pick") {
    long long index = 0;
    HWND list = Inner(control, "ComboBox");
    if (!list) list = Inner(control, "ListBox");
    if (!ParseInt(action.value, index) || !list) {
      // The index must be a whole number, so an item cannot be picked by its text.
      error = !list ? where + " is not a list" : "'" + action.value + "' is not an item index";
      return false;
    }
    ok = KelvPickComboItem(list, static_cast<int>(index));
  } else if (action.kind == "key") {
    UINT key = 0;
    if (!ParseKey(action.value, key)) {
      error = "unknown key '" + action.value + "'";
      return false;
    }
    // The key goes to the trackbar or edit field inside the control if there is one, else to the
    // control's own window.
    HWND target = Inner(control, "msctls_trackbar32");
    if (!target) target = Inner(control, "Edit");
    ok = KelvPressKey(target ? target : control, key);
  } else if (action.kind == "color") {
    Pixel64 color{};
    if (!host::ParseColour(action.value, color, error)) {
      // ParseColour has put its message into error; it is read before the assignment replaces it,
      // so the option and target end up in front.
      error = "--color " + action.target + ": " + error;
      return false;
    }
    // The colour is handed to the page's site rather than to the control's window, and always for
    // the option page.
    ok = page.site.PickColor(page.OptionPage(), id, color) ? TRUE : FALSE;
  }
  if (!ok) {
    // Reached by every kind but slide, which returns on its own above.
    error = "cannot " + action.kind + " " + where + " (hidden, disabled or of another kind)";
    return false;
  }
  return true;
}

// --- printing ---------------------------------------------------------------------------

const char* TypeName(int32_t type) {
  // These words appear in both the plain and the JSON output, so changing one changes what scripts
  // read. A type outside the list is shown as "unknown" and does not stop the listing.
  switch (type) {
    case kSettingEmpty:
      return "empty";
    case kSettingInteger:
      return "integer";
    case kSettingSixIntegers:
      return "six";
    case kSettingReal:
      return "real";
    case kSettingBytes:
      return "bytes";
    case kSettingText:
      return "text";
    default:
      return "unknown";
  }
}

std::string Real(double value) {
  char text[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // 0.1 prints as 0.1. It needs at most 24 characters here and writes no terminator, so the string
  // is built up to result.ptr.
  auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

std::string TextOf(const SettingValue& record) {
  // A text record may have no characters at all; it then prints as an empty string. Otherwise
  // count sets the length, not a terminator.
  if (!record.text.chars) return std::string();
  return WideToUtf8(std::u16string_view(record.text.chars, record.text.count));
}

// One line for each setting, with its index, type, value and flags. SettingsJson switches over the
// same types, so a new type has to be added to both as well as to TypeName.
std::string SettingsText(const std::string& progId, int changed, const SettingValue* values,
                         uint32_t count) {
  std::string out = "plugin: " + progId + "\n";
  out += "settings changed: " + std::to_string(changed) + "\n";
  out += "settings: " + std::to_string(count) + "\n";
  for (uint32_t i = 0; i < count; ++i) {
    const SettingValue& r = values[i];
    std::string line = "  " + std::to_string(i) + ": " + TypeName(r.type);
    switch (r.type) {
      case kSettingInteger:
        line += " " + std::to_string(r.integer.value) + " range " +
                std::to_string(r.integer.minimum) + ".." + std::to_string(r.integer.maximum);
        break;
      case kSettingSixIntegers:
        for (int32_t v : r.six) line += " " + std::to_string(v);
        break;
      case kSettingReal:
        line += " " + Real(r.real.value) + " range " + Real(r.real.minimum) + ".." +
                Real(r.real.maximum);
        break;
      case kSettingBytes:
        // Only the number of bytes is printed, not their content.
        line += " " + std::to_string(r.bytes.count);
        break;
      case kSettingText:
        line += " \"" + TextOf(r) + "\"";
        break;
      default:
        // Empty and unknown types have no value to show, but their line still gets the flags
        // below.
        break;
    }
    // Only the lowest bit of enabled is printed, so 3 shows as 1.
    line += " continuous " + std::to_string(r.continuous) + " enabled " +
            std::to_string(r.enabled & 1) + "\n";
    out += line;
  }
  return out;
}

// One window of a page as --json lists it: the page's own child windows, each with
// the setting it shows where the plug-in's rows name its id.
struct PageControl {
  // Points at a literal from the table in ListControls, so nothing has to be copied or freed.
  const char* page;  // "option" or "format"
  int id = 0;
  std::string className;
  std::string text;
  // The text of the static text just before it (dialogs put a control's caption just
  // before the control), and of the value label that shows it.
  std::string caption;
  std::string labelText;
  bool visible = false;
  bool enabled = false;
  // Not owned; null when no row names this control's id.
  const host::SettingInfo* row = nullptr;
};

// The id static texts without one of their own carry (0xFFFF as a control id).
constexpr int kStaticId = -1;

std::string WindowText(HWND window) {
  if (!window) return {};
  // One character more than the length leaves room for the terminator, and max keeps a negative
  // length from becoming a huge size. The zeroed buffer is a valid empty string even if nothing is
  // written.
  std::vector<char> text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(window))) + 1, 0);
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

std::vector<PageControl> ListControls(const host::PageFrame& page,
                                      const host::SettingGuide& guide) {
  std::vector<PageControl> controls;
  const std::pair<const char*, HWND> roots[] = {{"option", page.OptionPage()},
                                                {"format", page.FormatPage()}};
  for (const auto& [name, root] : roots) {
    if (!root) continue;
    std::string caption;
    // Only direct children are listed, in sibling order. The captions depend on that order,
    // because each static text applies to what comes after it.
    for (HWND w = GetWindow(root, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      PageControl control;
      control.page = name;
      control.id = GetDlgCtrlID(w);
      char className[64] = {};
      GetClassNameA(w, className, sizeof(className));
      control.className = className;
      control.text = WindowText(w);
      control.visible = IsWindowVisible(w) != FALSE;
      control.enabled = IsWindowEnabled(w) != FALSE;
      // The plug-in's rows are matched on the option page alone; a format page control that
      // happens to have the same id gets no setting.
      if (std::strcmp(name, "option") == 0) control.row = guide.RowOfControl(control.id);
      const bool valueLabel = control.row && control.row->labelId == control.id;
      if (control.id == kStaticId && HasClass(w, "Static")) {
        caption = control.text;
      } else {
        // A caption belongs to the next control; a value label between them shares it.
        control.caption = caption;
        // With the static text "Size", a value label and a slider in a row, the label takes "Size"
        // and keeps it, the slider takes it too and clears it, and the next control starts without
        // a caption.
        if (!valueLabel) caption.clear();
      }
      // The label is left out here, or it would list its own text a second time as labelText.
      if (control.row && control.row->labelId != 0 && control.row->labelId != control.id) {
        control.labelText = WindowText(GetDlgItem(root, control.row->labelId));
      }
      controls.push_back(std::move(control));
    }
  }
  return controls;
}

void WriteControls(host::JsonWriter& json, const std::vector<PageControl>& controls) {
  json.Key("controls").BeginArray();
  for (const PageControl& c : controls) {
    json.BeginObject();
    json.Key("page").String(c.page);
    json.Key("id").Number(c.id);
    json.Key("class").String(c.className);
    json.Key("text").String(c.text);
    // caption and labelText appear only when they hold text, so a reader of the JSON must allow
    // for their absence.
    if (!c.caption.empty()) json.Key("caption").String(c.caption);
    if (!c.labelText.empty()) json.Key("labelText").String(c.labelText);
    json.Key("visible").Bool(c.visible);
    json.Key("enabled").Bool(c.enabled);
    if (c.row) {
      // A window counts as the label only if the row does not also name it as the control; with
      // one id for both, it is listed under the control's kind.
      const bool label = c.row->labelId == c.id && c.row->controlId != c.id;
      json.Key("kind").String(label ? "label" : host::ControlKindName(c.row->controlKind));
      json.Key("setting").Number(c.row->index);
      json.Key("settingName").String(c.row->name);
    }
    json.EndObject();
  }
  json.EndArray();
}

std::string SettingsJson(const std::string& progId, const std::string& png, int changed,
                         const SettingValue* values, uint32_t count,
                         const host::SettingGuide& guide,
                         const std::vector<PageControl>& controls) {
  host::JsonWriter json;
  json.BeginObject();
  json.Key("plugin").String(progId);
  json.Key("png");
  // The key is always present, with null when no picture was asked for.
  if (png.empty()) {
    json.Null();
  } else {
    json.String(png);
  }
  json.Key("settingsChanged").Number(changed);
  json.Key("settings").BeginArray();
  for (uint32_t i = 0; i < count; ++i) {
    const SettingValue& r = values[i];
    json.BeginObject();
    json.Key("index").Number(i);
    // The plug-in's rows need not cover every setting; one without a row is known by its index
    // alone.
    if (const host::SettingInfo* row = guide.Row(i)) json.Key("name").String(row->name);
    json.Key("type").String(TypeName(r.type));
    switch (r.type) {
      case kSettingInteger:
        json.Key("value").Number(r.integer.value);
        json.Key("minimum").Number(r.integer.minimum);
        json.Key("maximum").Number(r.integer.maximum);
        break;
      case kSettingSixIntegers:
        // Six integers have no single value and no range, so they use "values" with an array where
        // the other types have "value".
        json.Key("values").BeginArray();
        for (int32_t v : r.six) json.Number(v);
        json.EndArray();
        break;
      case kSettingReal:
        json.Key("value").Real(r.real.value);
        json.Key("minimum").Real(r.real.minimum);
        json.Key("maximum").Real(r.real.maximum);
        break;
      case kSettingBytes:
        json.Key("count").Number(r.bytes.count);
        break;
      case kSettingText:
        json.Key("value").String(TextOf(r));
        break;
      default:
        break;
    }
    json.Key("continuous").Number(r.continuous);
    // A boolean here where the plain text has 0 or 1; both look at the lowest bit only.
    json.Key("enabled").Bool((r.enabled & 1) != 0);
    json.EndObject();
  }
  json.EndArray();
  WriteControls(json, controls);
  json.EndObject();
  return json.str() + "\n";
}

// Opens the page, applies the settings, runs the actions, writes the picture and prints the
// result, in that order. Any failure ends it at once, before anything is written to stdout.
int PageCommand(Args rawArgs) {
  PageArgs args;
  std::string error;
  if (!ParseArgs(rawArgs, args, error)) return Fail(error);
  host::Status status = host::EnsurePluginsRegistered();
  host::PluginDescription description;
  // The plug-in is looked up only once registration has succeeded; either failure leaves its
  // message in status for the check below.
  if (status.ok) status = host::FindPlugin(args.plugin, description);
  if (!status.ok) return Fail(status.message);

  host::PageFrame page;
  if (!OpenPages(description, args.width, args.height, page, error)) return Fail(error);
  const host::SettingGuide guide = host::SettingGuide::Of(page.plugin.get());
  if (!ApplySets(page, args, guide, error)) return Fail(error);
  for (const Action& action : args.actions) {
    if (!RunAction(page, action, guide, error)) return Fail(error);
  }
  // Lets messages still waiting after the last action be handled before the page is painted and
  // its settings are read.
  KelvPumpMessages();
  if (!args.png.empty() && !WritePagePng(page, args.png, error)) return Fail(error);

  SettingValue* values = nullptr;
  uint32_t count = 0;
  // Asked for again after the actions, so the output shows what the plug-in holds now and not the
  // list ApplySets started from.
  HRESULT hr = page.plugin->GetSettings(&values, &count);
  if (FAILED(hr)) return Fail("the page cannot give its settings");
  // A null list counts as no settings, which keeps both printers from reading through it.
  if (!values) count = 0;
  const std::string& progId = description.registration.progId;
  int changed = page.site.settingsChangedCount();
  // The whole output is built before printing. The controls are listed only for --json; the plain
  // text has no place for them.
  const std::string out = args.json ? SettingsJson(progId, args.png, changed, values, count, guide,
                                                   ListControls(page, guide))
                                    : SettingsText(progId, changed, values, count);
  std::fputs(out.c_str(), stdout);
  return 0;
}

const CommandRegistration kPage(
    {"page", "page PLUGIN [--png FILE] [--size WxH] [--set NAME=VALUE]... [ACTION]... [--json]",
     "show a plug-in's option page and operate it (ACTION: --click ID, --type ID TEXT, "
     "--slide ID POSITION, --pick ID INDEX, --key ID KEY, --color ID RRGGBB[AA]; ID is a "
     "control id or the name of the setting it shows)",
     30, PageCommand});

// --- the demo step ----------------------------------------------------------------------

bool RenderAllPages(const std::string& dir, std::string& error) {
  // Renders each plug-in's page at the default size into a "pages" folder below dir, without
  // settings or actions. The first failure ends the step, and pictures already written stay there.
  const std::string folder = dir + "/pages";
  // A folder left from an earlier run is accepted, so the step can be repeated into the same dir.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + folder;
    return false;
  }
  std::vector<host::PluginDescription> plugins;
  if (!DescribeAll(plugins, nullptr, error)) return false;
  for (const host::PluginDescription& description : plugins) {
    // Declared inside the loop, so each plug-in's frame is destroyed before the next one is
    // opened.
    host::PageFrame page;
    if (!OpenPages(description, kDefaultWidth, kDefaultHeight, page, error)) return false;
    if (!page.OptionPage() && !page.FormatPage()) continue;  // import filters show none
    KelvPumpMessages();
    if (!WritePagePng(page, folder + "/" + description.registration.progId + ".png", error)) {
      return false;
    }
  }
  return true;
}

const DemoStepRegistration kPagesStep({"option pages (pages/<ProgID>.png)", 30, RenderAllPages});

}  // namespace
}  // namespace kelv::cli
