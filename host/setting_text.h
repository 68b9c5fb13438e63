// The text of settings: what a host knows of a plug-in's settings besides the records
// (the rows it declares: names, meanings, units, ranges, page controls), reading a
// setting's new value from text (NAME=VALUE or INDEX=VALUE, numbers, six numbers, text,
// bytes, colours over four records, gradient bands, fill choices) and writing values
// back as text. Every command that reads or shows settings goes through here, so there
// is one set of messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/image.h"
#include "host/setting_list.h"
#include "server/setting_table.h"
#include "win32/com.h"

namespace kelv::host {

// One declared setting as the host keeps it (a copy: the rows stay the module's).
struct SettingInfo {
  uint32_t index = 0;
  std::string name;     // lower case, for people and scripts
  std::string meaning;  // what it does, in a few words
  int32_t type = kSettingEmpty;
  double value = 0;  // the initial record
  double minimum = 0;
  double maximum = 0;
  double low = 0;  // what the plug-in holds the value to when it uses it
  double high = 0;
  uint32_t flags = 0;  // the row's flags (SettingRowFlags)
  // How people read the value: value * shownScale + shownOffset, with shownDecimals
  // decimals, in unit ("" for a plain number). Where the row leaves this plain (scale
  // 1, offset 0, no decimals) and its control has a value label, the label's form.
  std::string unit;
  double shownScale = 1.0;
  double shownOffset = 0.0;
  int32_t shownDecimals = 0;
  uint32_t controlKind = kControlNone;  // SettingControlKind
  int32_t controlId = 0;                // 0: not on the page
  int32_t labelId = 0;                  // the value label showing the control, 0 for none
};

// The host's copy of a row.
SettingInfo SettingInfoFromRow(const SettingRow& row);

// "slider", "field", "check", "choice", "colour", "fill", "bands", "custom" or "none".
const char* ControlKindName(uint32_t kind);

// What the host knows of one plug-in's settings besides the records themselves: its
// declared rows (none for a plug-in that declares none) and, optionally, reference
// records whose ranges stand in where no row says (an export filter's own records when
// a record came over from an import with no range of its own).
class SettingGuide {
 public:
  SettingGuide() = default;
  explicit SettingGuide(std::vector<SettingInfo> rows);

  // The rows an object declares (QueryInterface with IID_ISettingTable); an empty guide
  // for an object that does not answer.
  static SettingGuide Of(IUnknown* object);

  void SetReference(const SettingList& reference) { reference_ = reference; }

  bool hasRows() const { return !rows_.empty(); }
  const std::vector<SettingInfo>& rows() const { return rows_; }
  const SettingInfo* Row(uint32_t index) const;
  // By name, in any case.
  const SettingInfo* Row(std::string_view name) const;
  // The row whose page control (or its value label) has this id.
  const SettingInfo* RowOfControl(int32_t controlId) const;

  // How messages name a setting: "setting 'brightness' (0)", or "setting 0" without a
  // row.
  std::string Subject(uint32_t index) const;

  // The range a new value of record index is held to: the row's, else the reference
  // record's, else the record's own; the first that states one (a range of 0..0 states
  // none). None also where the stating record's own value lies outside its range (the
  // range is then in other units than the value).
  std::optional<std::pair<double, double>> Range(uint32_t index, const SettingValue& record) const;

 private:
  std::vector<SettingInfo> rows_;  // by index
  SettingList reference_;
};

// ---- reading -----------------------------------------------------------------------

// The record a key names among count records: a row's name (any case) or a decimal
// index. False with a message that lists the settings there are.
bool FindSetting(const SettingGuide& guide, uint32_t count, const std::string& key, uint32_t& index,
                 std::string& error);

// The settings there are among count records, for messages: "the settings are
// brightness (0), contrast (1)", "the only setting is 0", "the plug-in has no settings";
// records without a row by number, runs of them as "2 to 8".
std::string SettingsThereAre(const SettingGuide& guide, uint32_t count);

// Changes record index as text says, keeping its type, range and flags: integer a
// decimal number, real a number, six integers six numbers separated by commas, text
// any text, bytes hexadecimal digit pairs. Numbers must lie within guide.Range. False
// with a message, nothing changed.
bool SetSettingFromText(SettingList& list, const SettingGuide& guide, uint32_t index,
                        const std::string& text, std::string& error);

// A colour into the four integer records first .. first + 3 as red, green, blue and
// alpha (0..65535 each), the way colour controls store theirs; each record must take
// its value as SetSettingFromText would. False with a message, nothing changed.
bool SetSettingColour(SettingList& list, const SettingGuide& guide, uint32_t first,
                      const Pixel64& colour, std::string& error);

// "NAME=VALUE" or "INDEX=VALUE" as given to --set; a VALUE that begins with '#' is a
// colour (#RRGGBB or #RRGGBBAA) for the four records from the setting on. The record
// set (the first of a colour's) in *index.
bool ApplySettingAssignment(SettingList& list, const SettingGuide& guide,
                            const std::string& assignment, std::string& error,
                            uint32_t* index = nullptr);

// "RRGGBB" or "RRGGBBAA" (hexadecimal, optional leading '#'; alpha ff when absent).
bool ParseColour(const std::string& text, Pixel64& out, std::string& error);

// The band records both gradients keep: 0 the number of bands (2..16), 1 the current
// band, then red, green, blue and alpha of each of 16 bands from record 2 on. True when
// the list is laid out that way (its first 66 records are integers, record 0 ranging
// 2..16).
bool HasColourBands(const SettingList& settings);

// "K=#RRGGBB[AA]" as given to --band: the colour of band K (1..16, as the page's band
// list counts) into its four records; a number of bands below K is raised to K. False
// with a message, nothing changed.
bool ApplyBandOverride(SettingList& settings, const SettingGuide& guide,
                       const std::string& assignment, std::string& error);

// The fill mode a name or number stands for: 0..5, or a mode's name (host/page_site.h)
// in any case, whole or its first word, spaces optional ("keep", "Keep original",
// "wrap-around"); -1 when it names none.
int ParseFillMode(const std::string& text);

// "MODE[,#RRGGBB[AA]]" as given to --fill: the mode (one the control offers) and, when
// given, the fill colour (used by mode 2) into the fill's five records.
bool ApplyFillOverride(SettingList& settings, const SettingGuide& guide, const FillRecords& fill,
                       const std::string& text, std::string& error);

// What a command line changes, applied in this order: every --set, the --fill (into the
// first of the page's fill controls), every --band.
struct SettingChanges {
  std::vector<std::string> set;
  std::optional<std::string> fill;
  std::vector<std::string> bands;
  bool empty() const { return set.empty() && !fill && bands.empty(); }
};
bool ApplySettingChanges(SettingList& settings, const SettingGuide& guide,
                         const std::vector<FillRecords>& fills, const SettingChanges& changes,
                         std::string& error);

// ---- writing -----------------------------------------------------------------------

// "empty", "integer", "six integers", "real", "bytes", "text" or "unknown".
const char* SettingTypeName(int32_t type);

// The value of a record as text, in the form SetSettingFromText reads.
std::string SettingValueText(const SettingValue& record);

// A real in the shortest form that reads back to it; whole numbers without an exponent
// ("7200", not "7.2e+03").
std::string RealText(double value);

// A record value as people read it: "0.500", "-100%", "4 px"; a row without a shown
// form gives the value as it is.
std::string ShownText(const SettingInfo& row, double value);
// True when the shown form differs from the record value.
bool HasShownForm(const SettingInfo& row);

}  // namespace kelv::host
