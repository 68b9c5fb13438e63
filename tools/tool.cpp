// The tool base.
#include "tools/tool.h"

#include <new>

#include "resources/resource_ids.h"
#include "tools/tool_page.h"
#include "win32/crt.h"

namespace kelv {

// Holds what the tools share: mouse points stored in pixels and fixed point, the cursor choice,
// and the status texts. ButtonDown, ButtonUp and MouseMove all pass through Record; the button
// flag set by the first two decides whether QueryCursor refreshes the status and whether
// SetPromptWithHint adds the selection hint. Mode reduces the host's category to a single bit,
// which in turn selects the name used in prompts. An override that reads the stored points or the
// flag must call the base handler first.
int32_t PixelToFixed(int32_t pixel) {
  // Formed in 64 bits so the product cannot overflow before the range checks. Pixel 3 gives 57344,
  // which is 3.5 in 18.14; pixels from 131072 up end at INT32_MAX and those from -131073 down at
  // INT32_MIN.
  const int64_t fixed = int64_t{pixel} * 16384 + 8192;
  if (fixed > INT32_MAX) return INT32_MAX;
  if (fixed < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(fixed);
}

ToolPoint ToolPoint::FromPixel(const int32_t point[2]) {
  ToolPoint p;
  // A null point leaves both forms at 0, so fixed is then 0 and not the 8192 that pixel 0 converts
  // to.
  if (!point) return p;
  p.pixel[0] = point[0];
  p.pixel[1] = point[1];
  p.fixed[0] = PixelToFixed(point[0]);
  p.fixed[1] = PixelToFixed(point[1]);
  return p;
}

// A set has 20 entries: 0 to 9 for draw, 10 to 19 for selection. Draw is tested first and wins
// when both mode bits are set. Selection mode with only Shift held reads half[2], which is
// set[12].
uint32_t ChooseToolCursor(const ToolDescriptor& descriptor, uint32_t flags, uint32_t mode) {
  const uint32_t* set = descriptor.cursors[(flags & kFlagCursorSet1) ? 1 : 0];
  const uint32_t* half;
  if (mode & kModeDraw) {
    half = set;
    if ((flags & kFlagDrawAlternate) && half[9] != 0) return half[9];
  } else if (mode & kModeSelection) {
    half = set + 10;
    if ((flags & kFlagSelectionAdd) && half[8] != 0) return half[8];
    // Add takes precedence: with both flags set, entry 9 is not tried even if entry 8 is 0. A zero
    // entry falls through to the choice by keys.
    if (!(flags & kFlagSelectionAdd) && (flags & kFlagSelectionTake) && half[9] != 0) {
      return half[9];
    }
  } else {
    return 0;
  }
  // Entries 0 to 7 by the keys held: none, Ctrl, Shift, Alt, then the pairs and all three.
  switch (flags & 0xFFFF) {
    case kKeyCtrl:
      return half[1];
    case kKeyShift:
      return half[2];
    case kKeyAlt:
      return half[3];
    case kKeyCtrl | kKeyShift:
      return half[4];
    case kKeyCtrl | kKeyAlt:
      return half[5];
    case kKeyShift | kKeyAlt:
      return half[6];
    case kKeyCtrl | kKeyShift | kKeyAlt:
      return half[7];
    // The switch compares all 16 low bits, so a key combined with another low bit, such as 0x09,
    // also lands here.
    default:
      return half[0];
  }
}

std::string LoadModuleString(UINT id) {
  char text[kStatusTextSize];
  const int length = LoadStringA(ModuleInstance(), id, text, sizeof(text));
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::string KeyNames(uint32_t mask) {
  struct KeyName {
    uint32_t key;
    UINT string;
  };
  static constexpr KeyName kKeys[] = {
      {kKeyCtrl, IDS_KEY_CTRL}, {kKeyShift, IDS_KEY_SHIFT}, {kKeyAlt, IDS_KEY_ALT}};
  std::string names;
  for (const KeyName& k : kKeys) {
    if (!(mask & k.key)) continue;
    // The separator depends on text already collected, so the first name has none before it.
    if (!names.empty()) names += '+';
    names += LoadModuleString(k.string);
  }
  return names;
}

Tool::Tool(IUnknown* outer, const ToolDescriptor& descriptor) : PluginObject(outer, descriptor) {}

// Each event overwrites current_, while second_ has a slot per event kind. ButtonDown and ButtonUp
// copy current_ afterwards, so they must call this first.
void Tool::Record(EventKind kind, const int32_t point[2], const int32_t point2[2]) {
  current_ = ToolPoint::FromPixel(point);
  second_[kind] = ToolPoint::FromPixel(point2);
}

HRESULT Tool::UpdateStatus(ICanvasServices* services, IToolSite*, const int32_t*, const int32_t*,
                           int32_t) {
  // Null services count as success, which lets callers pass on the result of ServicesOf unchecked.
  if (!services) return S_OK;
  services->SetPrompt("");
  if (buttonDown_) services->SetInfo("");
  return S_OK;
}

HRESULT Tool::CreateOptionPage(IOptionPageSite* site, HWND parent) {
  HRESULT result = PluginObject::CreateOptionPage(site, parent);
  const int32_t zero[2] = {0, 0};
  // This virtual call passes a null tool site and zero points, so overrides must cope with both.
  // Its result is dropped; the caller gets the result of the page creation.
  UpdateStatus(ServicesOf(site), nullptr, zero, zero, 0);
  return result;
}

HRESULT Tool::ButtonDown(IBitmapCanvas*, IToolSite*, int32_t point[2], int32_t point2[2], int32_t) {
  buttonDown_ = true;
  Record(kDown, point, point2);
  start_ = current_;
  return S_OK;
}

HRESULT Tool::ButtonUp(IBitmapCanvas*, IToolSite*, int32_t point[2], int32_t point2[2], int32_t) {
  buttonDown_ = false;
  Record(kUp, point, point2);
  end_ = current_;
  return S_OK;
}

HRESULT Tool::MouseMove(IBitmapCanvas*, IToolSite*, int32_t point[2], int32_t point2[2], int32_t) {
  Record(kMove, point, point2);
  return S_OK;
}

HRESULT Tool::QueryCursor(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                          int32_t point2[2], int32_t flags, int32_t mode, HCURSOR* out) {
  // While the button is down the texts belong to the mouse handlers, so a cursor query leaves them
  // alone. The refresh happens even if the query then fails for want of a cursor or of out.
  if (!buttonDown_) UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  const uint32_t id =
      ChooseToolCursor(descriptor_, static_cast<uint32_t>(flags), static_cast<uint32_t>(mode));
  if (id == 0 || !out) return E_FAIL;
  *out = LoadCursorA(ModuleInstance(), MAKEINTRESOURCEA(id));
  return S_OK;
}

HRESULT Tool::Draw(IBitmapCanvas*, int32_t) {
  return E_NOTIMPL;
}

HRESULT Tool::DrawPreview(ICanvasServices*, int32_t, int32_t[2]) {
  return E_NOTIMPL;
}

HRESULT Tool::GetToolFlags(int32_t out[2]) {
  if (!out) return E_POINTER;
  out[0] = descriptor_.toolFlags[0];
  out[1] = descriptor_.toolFlags[1];
  return S_OK;
}

// The first matching bit wins in the order draw, selection, path: a category of 0x300 gives draw.
uint32_t Tool::Mode() const {
  const uint32_t mode = context_.category;
  if (mode & kModeDraw) return kModeDraw;
  if (mode & kModeSelection) return kModeSelection;
  if (mode & kModePath) return kModePath;
  return kModeDraw;
}

bool Tool::ModeName(std::string* name) {
  PluginNames names{};
  if (FAILED(GetNames(&names))) return false;
  const int index = Mode() == kModeSelection ? 1 : Mode() == kModePath ? 2 : 0;
  char text[kStatusTextSize] = {};
  // The buffer starts zeroed and its last byte is never offered, so the text is terminated even
  // when the name fills it.
  crt::wcstombs(text, names.modeNames[index], sizeof(text) - 1);
  *name = text;
  return true;
}

void Tool::SetPromptWithHint(ICanvasServices* services, const std::string& prompt) {
  if (!services) return;
  if (!buttonDown_ && Mode() == kModeSelection) {
    std::string text = prompt + ", " + ReadHint(services, &ICanvasServices::GetSelectionHint);
    // A 519-byte prompt, the separator and a 259-byte hint would make 780 bytes, hence the cut.
    if (text.size() >= kStatusTextSize) text.resize(kStatusTextSize - 1);
    services->SetPrompt(text.c_str());
    return;
  }
  services->SetPrompt(prompt.c_str());
}

// Dereferences services without a check, so callers test it first. The reader's result is ignored:
// if it writes nothing, the zeroed buffer yields an empty hint.
std::string Tool::ReadHint(ICanvasServices* services, HintReader reader) {
  char hint[260] = {};
  (services->*reader)(hint, sizeof(hint));
  hint[sizeof(hint) - 1] = 0;
  return hint;
}

void Tool::SetHintPrompt(ICanvasServices* services, UINT id, HintReader reader) {
  if (!services) return;
  std::string name;
  if (!ModeName(&name)) {
    services->SetPrompt("");
    return;
  }
  // The string-table format must take two strings, the name and then the hint. Both temporaries
  // live until SetPrompt returns.
  services->SetPrompt(FormatStatus(id, name.c_str(), ReadHint(services, reader).c_str()).c_str());
}

void Tool::MapToUser(IToolSite* site, const int32_t pixel[2], int32_t out[2]) {
  out[0] = pixel[0];
  out[1] = pixel[1];
  if (site) site->MapPoint(out, pixel);
}

ToolModifiers Tool::Modifiers() {
  ToolModifiers m;
  const ModuleObject* module = Module();
  if (!module || !module->settings) return m;
  const SettingsBlock& s = *module->settings;
  m.shapeMove = s.shapeMoveKeys;
  m.shapeRotate = s.shapeRotateKeys;
  m.shapeCenter = s.shapeCenterKeys;
  m.lineMove = s.lineMoveKeys;
  m.lineAngle = s.lineAngleKeys;
  m.lineAngleStep = s.lineAngleStep;
  m.lineCenter = s.lineCenterKeys;
  m.closedShapeNoDraw = s.closedShapeNoDrawKeys;
  m.pencilNoDraw = s.pencilNoDrawKeys;
  return m;
}

OptionPage* Tool::NewOptionPage(IOptionPageSite* site) {
  return new (std::nothrow) ToolPage(PageRequestFor(site));
}

}  // namespace kelv
