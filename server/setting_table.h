// A plug-in's settings declared once: one row per record of its settings array. The
// constructor's initial records, the clamps and fallbacks at use, the page's controls and
// the host's names for people and scripts all read these rows. Hosts that know the
// module read them through ISettingTable (QueryInterface with IID_ISettingTable).
#pragma once

#include <cstdint>
#include <span>

#include "server/records.h"
#include "win32/com.h"

namespace kelv {

// How the option page shows a record.
enum SettingControlKind : uint32_t {
  kControlNone = 0,    // not shown, or shown by the page's own code
  kControlSlider = 1,  // a framework slider over placeholder `id`
  kControlField = 2,   // a framework numeric field over placeholder `id`
  kControlCheck = 3,   // a check box: 0 or 1
  kControlChoice = 4,  // radio buttons or a list: one of a few numbered choices
  kControlColor = 5,   // a host colour control: this record and the next three (red, green,
                       // blue, alpha, 0..65535 each)
  kControlFill = 6,    // a host fill control: this record (the mode) and four colour records
  kControlBands = 7,   // the gradient band editor
  kControlCustom = 8,  // a control the page's own code reads and writes
};

// Row flags.
enum SettingRowFlags : uint32_t {
  // The framework's slider or field stores this record itself (its value, and the
  // control's range unless kRowKeepsRecordRange).
  kRowStoredByControl = 1u << 0,
  // The record keeps the row's minimum and maximum rather than the control's.
  kRowKeepsRecordRange = 1u << 1,
  // A field stores the value truncated into an integer record.
  kRowIntegerField = 1u << 2,
  // A real record that is not a number reaches the plug-in as it is (its own code decides
  // what it means) instead of reading as the initial value.
  kRowPassesNaN = 1u << 3,
  // A record of another type reads as 0 rather than as the initial value.
  kRowFallbackZero = 1u << 4,
  // The record's minimum and maximum are in the units of the page's control, not of the
  // value (the record keeps the control's range as it stands).
  kRowRangeInControlUnits = 1u << 5,
  // The record starts empty and is filled when the plug-in learns the value (an import
  // filter fills it from the file it reads); the row's value is what it is filled with
  // when nothing else decides.
  kRowStartsEmpty = 1u << 6,
};

// Rows keep their natural alignment: they are read in place by the module and by hosts
// built with the same compiler, and their doubles must be aligned to be read through
// references.

// The page control that shows a record. Ranges of 0..0 mean the record's own.
struct SettingControl {
  uint32_t kind = kControlNone;
  int32_t id = 0;      // the control (or its placeholder) in the page's dialog
  double minimum = 0;  // a slider's or field's range and initial value
  double maximum = 0;
  double value = 0;
  int32_t pageSize = 0;  // slider: page size, line size, scale
  int32_t lineSize = 1;
  int32_t scale = 1;
  int32_t decimals = 0;  // field: decimals, step, page step, options
  double step = 1.0;
  double pageStep = 10.0;
  uint32_t options = 0;
  // The value label showing the control, 0 for none: label = control * scale + offset,
  // in the number format (style, decimals, flags) of the page's number display.
  int32_t labelId = 0;
  int32_t labelStyle = 0;
  int32_t labelDecimals = 0;
  uint32_t labelFlags = 0;
  double labelScale = 1.0;
  double labelOffset = 0.0;
};

// One record of a settings array.
struct SettingRow {
  uint32_t index = 0;
  const char* name = "";     // stable, lower case, for people and scripts
  const char* meaning = "";  // what it does, in a few words
  int32_t type = kSettingEmpty;
  double value = 0;  // the initial record: value, minimum, maximum
  double minimum = 0;
  double maximum = 0;
  uint16_t continuous = 0;
  uint16_t reserved = 0;
  uint32_t flags = 0;
  // The range the plug-in holds the value to when it uses it (a record is never trusted);
  // 0..0 means minimum..maximum.
  double low = 0;
  double high = 0;
  // How people read the value: value * shownScale + shownOffset, with shownDecimals
  // decimals, in `unit` ("%", "px", "degrees"...; "" for a plain number).
  const char* unit = "";
  double shownScale = 1.0;
  double shownOffset = 0.0;
  int32_t shownDecimals = 0;
  SettingControl control = {};

  // What a record of another type reads as.
  constexpr double Fallback() const { return (flags & kRowFallbackZero) ? 0.0 : value; }
  constexpr double Low() const { return low == 0 && high == 0 ? minimum : low; }
  constexpr double High() const { return low == 0 && high == 0 ? maximum : high; }
  constexpr double ControlMinimum() const {
    return control.minimum == 0 && control.maximum == 0 ? minimum : control.minimum;
  }
  constexpr double ControlMaximum() const {
    return control.minimum == 0 && control.maximum == 0 ? maximum : control.maximum;
  }
};

using SettingRows = std::span<const SettingRow>;

// The number of records the rows describe: one past the highest index (0 for none).
constexpr uint32_t SettingCountOf(SettingRows rows) {
  uint32_t count = 0;
  for (const SettingRow& row : rows) count = row.index + 1 > count ? row.index + 1 : count;
  return count;
}

// --- building rows --------------------------------------------------------------------

// A slider over placeholder id; pageSize, lineSize and scale as the framework slider takes
// them. Its range is the record's unless given with SliderRange.
constexpr SettingControl Slider(int32_t id, int32_t pageSize, int32_t lineSize = 1,
                                int32_t scale = 1) {
  SettingControl c;
  c.kind = kControlSlider;
  c.id = id;
  c.pageSize = pageSize;
  c.lineSize = lineSize;
  c.scale = scale;
  return c;
}

// The control's own range and initial value where they differ from the record's.
constexpr SettingControl WithRange(SettingControl c, double minimum, double maximum, double value) {
  c.minimum = minimum;
  c.maximum = maximum;
  c.value = value;
  return c;
}

// A numeric field over placeholder id.
constexpr SettingControl Field(int32_t id, int32_t decimals = 0, double step = 1.0,
                               double pageStep = 10.0, uint32_t options = 0) {
  SettingControl c;
  c.kind = kControlField;
  c.id = id;
  c.decimals = decimals;
  c.step = step;
  c.pageStep = pageStep;
  c.options = options;
  return c;
}

// A control the page's code handles (check box, choice, host control...).
constexpr SettingControl Control(SettingControlKind kind, int32_t id) {
  SettingControl c;
  c.kind = kind;
  c.id = id;
  return c;
}

// The value label of a slider or field: label = control * scale + offset.
constexpr SettingControl WithLabel(SettingControl c, int32_t labelId, int32_t style,
                                   int32_t decimals, uint32_t flags, double scale = 1.0,
                                   double offset = 0.0) {
  c.labelId = labelId;
  c.labelStyle = style;
  c.labelDecimals = decimals;
  c.labelFlags = flags;
  c.labelScale = scale;
  c.labelOffset = offset;
  return c;
}

// --- reading and writing records by their rows -------------------------------------------

// The row of record index, or null.
const SettingRow* FindSettingRow(SettingRows rows, uint32_t index);

// Fills settings[row.index] with each row's initial record (enabled, as a page would
// store it). Rows of type empty, and rows marked kRowStartsEmpty, leave their record
// empty.
void InitSettingsFromRows(SettingValue* settings, uint32_t count, SettingRows rows);

// The record of `row` as an integer held to row.Low()..row.High(): an integer record gives
// its value, a real record its value truncated toward zero (saturating); a record of
// another type, a NaN or an index past count gives row.Fallback() (the initial value
// unless kRowFallbackZero).
int32_t ReadIntegerSetting(const SettingValue* settings, uint32_t count, const SettingRow& row);
// The same as a real; integer records are widened. NaN reads as row.Fallback() unless
// kRowPassesNaN.
double ReadRealSetting(const SettingValue* settings, uint32_t count, const SettingRow& row);
// The record's value without the clamp (same fallbacks), for plug-ins that use a value
// as it stands, even outside its record's range.
int32_t ReadIntegerUnclamped(const SettingValue* settings, uint32_t count, const SettingRow& row);
double ReadRealUnclamped(const SettingValue* settings, uint32_t count, const SettingRow& row);

// --- the table as hosts see it ------------------------------------------------------------

// {4B454C56-5354-4142-9000-000000000002}; a new layout of SettingRow takes a new IID, so
// that a host never reads rows of a module built with another layout.
inline constexpr IID IID_ISettingTable = {
    0x4B454C56, 0x5354, 0x4142, {0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};

// The rows of a plug-in's settings, owned by the module (constant for its lifetime).
// Reached with QueryInterface(IID_ISettingTable); objects of classes whose rows are not
// declared do not answer. rowSize receives sizeof(SettingRow) as the module knows it; a
// host reads the rows only when it is its own.
struct ISettingTable : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSettingRows(const SettingRow** rows, uint32_t* count,
                                                   uint32_t* rowSize) = 0;
};

}  // namespace kelv
