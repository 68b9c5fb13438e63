// The tool base: the stored points of the three mouse events, the cursor choice from the
// descriptor's cursor tables and the modifier keys, the status texts, and slots 15 to 21
// of the tool interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

// Key flags of the mouse and cursor slots.
enum ToolKeyFlags : uint32_t {
  kKeyShift = 0x04,
  kKeyCtrl = 0x08,
  kKeyAlt = 0x20,
  kFlagCancel = 0x10000,          // the button-up ends the gesture without committing
  kFlagCursorSet1 = 0x20000,      // cursor set 1
  kFlagSelectionAdd = 0x40000,    // selection-mode cursor 8
  kFlagSelectionTake = 0x80000,   // selection-mode cursor 9
  kFlagDrawAlternate = 0x400000,  // draw-mode cursor 9
};

// Tool modes (the host context's category field).
enum ToolMode : uint32_t { kModeDraw = 0x100, kModeSelection = 0x200, kModePath = 0x400 };

// A pixel p in 18.14 fixed point: the centre of the pixel, p * 16384 + 8192, saturated.
int32_t PixelToFixed(int32_t pixel);

// "Holds M": M is not 0 and every key of M is down.
constexpr bool HoldsKeys(uint32_t keys, uint32_t mask) {
  return mask != 0 && (keys & mask) == mask;
}

// The cursor resource for key flags and mode from a tool's descriptor; 0 when the mode
// has neither the draw nor the selection bit.
uint32_t ChooseToolCursor(const ToolDescriptor& descriptor, uint32_t flags, uint32_t mode);

// The names of the keys of mask joined by "+": Ctrl, Shift, Alt, in that order, as the
// string table spells them.
std::string KeyNames(uint32_t mask);

// A status text formatted from a string-table entry; empty when the entry is missing.
// Texts are cut at kStatusTextSize - 1 bytes.
constexpr size_t kStatusTextSize = 520;

// The modifier key masks of the settings block (groups "Shape", "Line", "ClosedShape",
// "Pencil"), with their defaults.
struct ToolModifiers {
  uint32_t shapeMove = kKeyAlt;
  uint32_t shapeRotate = kKeyCtrl;
  uint32_t shapeCenter = kKeyShift;
  uint32_t lineMove = kKeyAlt;
  uint32_t lineAngle = kKeyCtrl;
  uint32_t lineAngleStep = 15;  // degrees
  uint32_t lineCenter = kKeyShift;
  uint32_t closedShapeNoDraw = kKeyAlt;
  uint32_t pencilNoDraw = kKeyAlt;
};

// A point as the tool keeps it: fixed point and integer pixel.
struct ToolPoint {
  int32_t fixed[2] = {0, 0};
  int32_t pixel[2] = {0, 0};

  static ToolPoint FromPixel(const int32_t point[2]);
};

class Tool : public PluginObject<IBitmapTool, ToolDescriptor, PluginKind::kTool> {
 public:
  Tool(IUnknown* outer, const ToolDescriptor& descriptor);

  // --- the internal table's tool slots ---
  // A hook no tool overrides.
  virtual HRESULT STDMETHODCALLTYPE InternalHook(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return S_OK;
  }
  // Rewrites the status texts; the base writes an empty prompt and, while the button is
  // down, an empty info text.
  virtual HRESULT STDMETHODCALLTYPE UpdateStatus(ICanvasServices* services, IToolSite* site,
                                                 const int32_t point[2], const int32_t point2[2],
                                                 int32_t flags);

  // --- IBitmapTool ---
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite* site, HWND parent) override;
  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE QueryCursor(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                        int32_t point2[2], int32_t flags, int32_t mode,
                                        HCURSOR* out) override;
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override;
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;
  HRESULT STDMETHODCALLTYPE GetToolFlags(int32_t out[2]) override;

  bool buttonDown() const { return buttonDown_; }
  const ToolPoint& startPoint() const { return start_; }
  const ToolPoint& endPoint() const { return end_; }
  const ToolPoint& currentPoint() const { return current_; }

 protected:
  // The mode the host uses the tool in (draw when it has not said).
  uint32_t Mode() const;
  // The tool's name in the current mode, 8-bit; false when a name does not load.
  bool ModeName(std::string* name);
  // Writes prompt, followed while the button is up in selection mode by ", " and the
  // canvas services' selection hint.
  void SetPromptWithHint(ICanvasServices* services, const std::string& prompt);
  // One of the canvas services' hint texts (selection, pick, zoom).
  using HintReader = HRESULT (STDMETHODCALLTYPE ICanvasServices::*)(char*, int32_t);
  static std::string ReadHint(ICanvasServices* services, HintReader reader);
  // Writes the status text id formatted with the tool's mode name and a hint; an empty
  // prompt when the name does not load.
  void SetHintPrompt(ICanvasServices* services, UINT id, HintReader reader);
  // The string-table entry id formatted with args, cut to kStatusTextSize - 1 bytes.
  template <class... Args>
  static std::string FormatStatus(UINT id, Args... args);
  // The user's coordinates of a pixel point through the site (the point itself without one).
  static void MapToUser(IToolSite* site, const int32_t pixel[2], int32_t out[2]);
  // The modifier settings as the module loaded them (their defaults before).
  static ToolModifiers Modifiers();

  // The page of the tools: page 151, whose stored records are the tool's last object.
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  enum EventKind { kDown, kUp, kMove, kEventKinds };
  void Record(EventKind kind, const int32_t point[2], const int32_t point2[2]);

  bool buttonDown_ = false;
  ToolPoint start_;
  ToolPoint end_;
  ToolPoint current_;
  ToolPoint second_[kEventKinds];  // kept per event kind; no tool reads them
};

// Loads a string-table entry as 8-bit text; empty when it is missing.
std::string LoadModuleString(UINT id);

template <class... Args>
std::string Tool::FormatStatus(UINT id, Args... args) {
  const std::string format = LoadModuleString(id);
  if (format.empty()) return {};
  char text[kStatusTextSize];
  const int written = std::snprintf(text, sizeof(text), format.c_str(), args...);
  return written < 0 ? std::string() : std::string(text);
}

}  // namespace kelv
