// The text of settings: names and ranges from the rows, values read from and written
// as text, and the one set of messages about them.
#include "host/setting_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/com_ptr.h"
#include "host/page_site.h"
#include "win32/crt.h"

namespace kelv::host {
namespace {

// The number format flag of a value label that appends "%".
constexpr uint32_t kLabelPercent = 0x2000000;

// A whole decimal integer (optional sign), within 32 bits.
bool ParseInteger(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  // strtoll sets errno on failure but does not clear it on success, so a value left by an earlier
  // call would look like an error here.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The parse must end at the terminator: "12x" stops at the x and is refused. errno catches
  // numbers beyond 64 bits, and the next test those beyond 32.
  if (errno != 0 || *end != 0 || end == text.c_str()) return false;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// A finite number.
bool ParseReal(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", which the isfinite test refuses; "1e999" is refused through
  // errno.
  if (errno != 0 || *end != 0 || end == text.c_str() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// A sign makes this false, as does empty text, so FindSetting takes "-1" for a name and not for an
// index.
bool IsDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept, so the result has one part more than there are separators: "1,,2" gives
// three parts and "" gives one. A doubled or trailing comma therefore shows up as a part that does
// not parse.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The digit's value, or -1 for any other character; callers must test for that before they combine
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only A to Z change. Other bytes, such as those of UTF-8 sequences, pass through, and the result
// does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

std::string Plural(uint32_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "takes a whole number from 0 to 100" and the like: what a record of a type takes.
std::string Takes(int32_t type, const std::optional<std::pair<double, double>>& range) {
  const char* what = type == kSettingInteger ? "a whole number" : "a number";
  std::string text = std::string("takes ") + what;
  if (range) text += " from " + RealText(range->first) + " to " + RealText(range->second);
  return text;
}

// The colour's channels in record order.
constexpr const char* kChannelNames[4] = {"red", "green", "blue", "alpha"};

// Written in the order ParseColour reads, red first and alpha last, with two digits per channel.
std::string ColourText(const Pixel64& colour) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", Narrow(colour.red), Narrow(colour.green),
                Narrow(colour.blue), Narrow(colour.alpha));
  return text;
}

}  // namespace

// ---- rows --------------------------------------------------------------------------------

SettingInfo SettingInfoFromRow(const SettingRow& row) {
  SettingInfo info;
  info.index = row.index;
  // A row may leave its strings null, and a std::string must not be built from a null pointer.
  info.name = row.name ? row.name : "";
  info.meaning = row.meaning ? row.meaning : "";
  info.type = row.type;
  info.value = row.value;
  info.minimum = row.minimum;
  info.maximum = row.maximum;
  info.low = row.Low();
  info.high = row.High();
  info.flags = row.flags;
  info.unit = row.unit ? row.unit : "";
  info.shownScale = row.shownScale;
  info.shownOffset = row.shownOffset;
  info.shownDecimals = row.shownDecimals;
  info.controlKind = row.control.kind;
  info.controlId = row.control.id;
  info.labelId = row.control.labelId;
  // The row's own shown form comes first. Only when it has none (scale 1, offset 0, no decimals)
  // and the control has a value label are the label's scale, offset and decimals used instead. The
  // label's percent flag then also replaces the row's unit.
  const bool plain = row.shownScale == 1.0 && row.shownOffset == 0.0 && row.shownDecimals == 0;
  if (plain && row.control.labelId != 0) {
    info.shownScale = row.control.labelScale;
    info.shownOffset = row.control.labelOffset;
    info.shownDecimals = row.control.labelDecimals;
    if (row.control.labelFlags & kLabelPercent) info.unit = "%";
  }
  return info;
}

const char* ControlKindName(uint32_t kind) {
  switch (kind) {
    case kControlSlider:
      return "slider";
    case kControlField:
      return "field";
    case kControlCheck:
      return "check";
    case kControlChoice:
      return "choice";
    case kControlColor:
      return "colour";
    case kControlFill:
      return "fill";
    case kControlBands:
      return "bands";
    case kControlCustom:
      return "custom";
    default:
      return "none";
  }
}

// Rows are kept in index order for the lookups. The sort is stable, so of two rows with the same
// index the one given first is still the one Row(index) finds.
SettingGuide::SettingGuide(std::vector<SettingInfo> rows) : rows_(std::move(rows)) {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const SettingInfo& a, const SettingInfo& b) { return a.index < b.index; });
}

// A null object, an object without the table, or a failed call gives an empty guide and no error.
// Callers carry on with it: settings then go by number, and ranges come from the records
// themselves.
SettingGuide SettingGuide::Of(IUnknown* object) {
  if (!object) return {};
  ComPtr<ISettingTable> table;
  if (FAILED(object->QueryInterface(IID_ISettingTable, table.put_void())) || !table) return {};
  const SettingRow* rows = nullptr;
  uint32_t count = 0, rowSize = 0;
  if (FAILED(table->GetSettingRows(&rows, &count, &rowSize)) || !rows) return {};
  // rows[i] steps by the host's own sizeof(SettingRow), so with another row size every row after
  // the first would be read from the wrong place.
  if (rowSize != sizeof(SettingRow)) return {};  // a module of another layout
  std::vector<SettingInfo> infos;
  for (uint32_t i = 0; i < count; ++i) infos.push_back(SettingInfoFromRow(rows[i]));
  return SettingGuide(std::move(infos));
}

// The pointer leads into rows_ and is good only as long as the guide is; null means that no row
// describes this index.
const SettingInfo* SettingGuide::Row(uint32_t index) const {
  for (const SettingInfo& row : rows_) {
    if (row.index == index) return &row;
  }
  return nullptr;
}

// Letter case is ignored for A to Z. Rows without a name are passed over, so an empty name finds
// nothing, and of equal names the one with the lowest index wins.
const SettingInfo* SettingGuide::Row(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const SettingInfo& row : rows_) {
    if (!row.name.empty() && Lower(row.name) == wanted) return &row;
  }
  return nullptr;
}

// Id 0 stands for no control, so it must not match the rows that have none. A value label's id
// finds the same row as the control it belongs to.
const SettingInfo* SettingGuide::RowOfControl(int32_t controlId) const {
  if (controlId == 0) return nullptr;
  for (const SettingInfo& row : rows_) {
    if (row.controlId == controlId || row.labelId == controlId) return &row;
  }
  return nullptr;
}

// How messages name a setting: "setting 'Radius' (3)" when the guide has a name for it, else
// "setting 3".
std::string SettingGuide::Subject(uint32_t index) const {
  const SettingInfo* row = Row(index);
  if (!row || row->name.empty()) return "setting " + std::to_string(index);
  return "setting '" + row->name + "' (" + std::to_string(index) + ")";
}

namespace {

// True when a record's value, minimum and maximum state a range (anything but 0..0);
// range is then that range, or none where the value lies outside it.
bool StatesRange(double value, double minimum, double maximum,
                 std::optional<std::pair<double, double>>& range) {
  // Bounds of 0 and 0 mean that none were stated, so the caller goes on to its next source.
  if (minimum == 0 && maximum == 0) return false;
  range.reset();
  // Bounds that exclude their own value are not enforced, but the result is still true. With value
  // 150 in 0 to 100, range stays empty and the caller stops looking, so the setting has no limit.
  if (value >= minimum && value <= maximum) range.emplace(minimum, maximum);
  return true;
}

bool RecordStatesRange(const SettingValue& v, std::optional<std::pair<double, double>>& range) {
  if (v.type == kSettingInteger) {
    return StatesRange(v.integer.value, v.integer.minimum, v.integer.maximum, range);
  }
  if (v.type == kSettingReal)
    return StatesRange(v.real.value, v.real.minimum, v.real.maximum, range);
  return false;
}

}  // namespace

// Takes the first source that states a range: the row's low and high when its bounds are in
// control units, the row's own bounds, the reference record, then the record itself. Rows and
// reference records of another type than the record are passed over. No range means that any value
// of the type is accepted.
std::optional<std::pair<double, double>> SettingGuide::Range(uint32_t index,
                                                             const SettingValue& record) const {
  std::optional<std::pair<double, double>> range;
  const SettingInfo* row = Row(index);
  // A record whose bounds are in its page control's units (the polygon's deviation in
  // slider steps): a new value is held to the range the plug-in uses it in.
  if (row && row->type == record.type && (row->flags & kRowRangeInControlUnits) &&
      row->low < row->high) {
    return std::make_pair(row->low, row->high);
  }
  if (row && row->type == record.type &&
      StatesRange(row->value, row->minimum, row->maximum, range)) {
    return range;
  }
  // The reference records may be fewer than the settings, or absent, so the index is tested before
  // the record is read.
  if (index < reference_.size() && reference_[index].type == record.type &&
      RecordStatesRange(reference_[index], range)) {
    return range;
  }
  if (RecordStatesRange(record, range)) return range;
  return std::nullopt;
}

// ---- reading -----------------------------------------------------------------------------

std::string SettingsThereAre(const SettingGuide& guide, uint32_t count) {
  if (count == 0) return "the plug-in has no settings";
  std::vector<std::string> parts;
  // Neighbouring settings without a row are folded into one span. With five settings and rows only
  // for 0 (Radius) and 3 (Angle), the text is "the settings are Radius (0), 1 to 2, Angle (3), 4".
  for (uint32_t i = 0; i < count;) {
    if (const SettingInfo* row = guide.Row(i)) {
      parts.push_back(row->name + " (" + std::to_string(i) + ")");
      ++i;
      continue;
    }
    uint32_t last = i;
    while (last + 1 < count && !guide.Row(last + 1)) ++last;
    parts.push_back(last == i ? std::to_string(i)
                              : std::to_string(i) + " to " + std::to_string(last));
    i = last + 1;
  }
  if (count == 1) return "the only setting is " + parts.front();
  std::string text = "the settings are ";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text;
}

// A key of digits alone is always an index, so a setting whose name is all digits can be reached
// only by its number. On failure index keeps its value and error lists the settings there are.
bool FindSetting(const SettingGuide& guide, uint32_t count, const std::string& key, uint32_t& index,
                 std::string& error) {
  if (IsDigits(key)) {
    errno = 0;
    const unsigned long long number = std::strtoull(key.c_str(), nullptr, 10);
    // errno catches numbers beyond 64 bits, and comparing with count before the cast keeps a large
    // number from wrapping round to a valid index.
    if (errno == 0 && number < count) {
      index = static_cast<uint32_t>(number);
      return true;
    }
  } else if (const SettingInfo* row = guide.Row(key); row && row->index < count) {
    // The guide can describe more settings than the list holds; a row past the end counts as not
    // found.
    index = row->index;
    return true;
  }
  const std::string named = IsDigits(key) ? key : "'" + key + "'";
  error = "there is no setting " + named + "; " + SettingsThereAre(guide, count);
  return false;
}

bool SetSettingFromText(SettingList& list, const SettingGuide& guide, uint32_t index,
                        const std::string& text, std::string& error) {
  // FindSetting is sure to fail for this index and is called for its message, so a bad index reads
  // the same wherever it was given.
  if (index >= list.size())
    return FindSetting(guide, list.size(), std::to_string(index), index, error);
  const SettingValue& v = list[index];
  const std::string subject = guide.Subject(index);
  // The record's own type, not the row's, decides how the text is read. Every refusal leaves the
  // list as it was and says in error what the setting takes.
  switch (v.type) {
    case kSettingInteger:
    case kSettingReal: {
      const auto range = guide.Range(index, v);
      double value = 0;
      int32_t whole = 0;
      bool ok = v.type == kSettingInteger ? ParseInteger(text, whole) : ParseReal(text, value);
      // A double holds every 32-bit integer exactly, so both types can share the range test below.
      // Both ends of the range are allowed.
      if (v.type == kSettingInteger) value = whole;
      if (ok && range) ok = value >= range->first && value <= range->second;
      if (!ok) {
        error = subject + " " + Takes(v.type, range) + ", not '" + text + "'";
        return false;
      }
      if (v.type == kSettingInteger) {
        list.SetInteger(index, whole);
      } else {
        list.SetReal(index, value);
      }
      return true;
    }
    case kSettingSixIntegers: {
      const std::vector<std::string> parts = Split(text, ',');
      int32_t six[6];
      bool ok = parts.size() == 6;
      // Stops at the first part that fails. six is then only partly filled, which is why it
      // reaches the list only after the test below.
      for (size_t i = 0; ok && i < 6; ++i) ok = ParseInteger(parts[i], six[i]);
      if (!ok) {
        error = subject + " takes six whole numbers separated by commas, not '" + text + "'";
        return false;
      }
      list.SetSix(index, six);
      return true;
    }
    case kSettingText:
      list.SetText(index, kelv::Utf8ToWide(text));
      return true;
    case kSettingBytes: {
      std::vector<uint8_t> bytes;
      // An odd length is refused before the loop, so text[i + 1] always exists. "0aff" gives the
      // bytes 10 and 255, and empty text gives an empty payload.
      bool ok = text.size() % 2 == 0;
      for (size_t i = 0; ok && i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        ok = high >= 0 && low >= 0;
        if (ok) bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      if (!ok) {
        error = subject + " takes pairs of hexadecimal digits, not '" + text + "'";
        return false;
      }
      list.SetBytes(index, std::move(bytes));
      return true;
    }
    default:
      error = subject + " is empty and takes no value";
      return false;
  }
}

bool SetSettingColour(SettingList& list, const SettingGuide& guide, uint32_t first,
                      const Pixel64& colour, std::string& error) {
  const std::string subject = guide.Subject(first);
  // The first test keeps the subtraction from wrapping below zero, and subtracting avoids first +
  // 4, which could overflow for a huge index.
  if (first >= list.size() || list.size() - first < 4) {
    error = subject + " starts no colour: a colour takes four settings (red, green, blue, alpha)" +
            " and the plug-in has " + Plural(list.size(), "setting", "settings");
    return false;
  }
  for (uint32_t i = first; i < first + 4; ++i) {
    if (list[i].type != kSettingInteger) {
      error = subject + " starts no colour: " + guide.Subject(i) +
              " is not a whole number (a colour takes four whole-number settings)";
      return false;
    }
  }
  // Checked on a copy first, so that a refusal changes nothing.
  SettingList trial(list);
  // Channels are stored as 16-bit numbers, so full alpha is 65535. Each is held to its record's
  // range like typed text: a record that ends at 255 refuses 65535, and with it the whole colour.
  const uint16_t channels[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  for (uint32_t i = 0; i < 4; ++i) {
    if (!SetSettingFromText(trial, guide, first + i, std::to_string(channels[i]), error)) {
      error += " (the " + std::string(kChannelNames[i]) + " of " + ColourText(colour) + ")";
      return false;
    }
  }
  list = trial;
  return true;
}

bool ApplySettingAssignment(SettingList& list, const SettingGuide& guide,
                            const std::string& assignment, std::string& error, uint32_t* index) {
  // Splits at the first equals sign, so the value may contain more of them. An empty name is
  // refused, but an empty value goes on to the setting's type to judge.
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) {
    error = "--set takes NAME=VALUE or INDEX=VALUE, not '" + assignment + "'";
    return false;
  }
  uint32_t at = 0;
  if (!FindSetting(guide, list.size(), assignment.substr(0, equals), at, error)) return false;
  // Told to the caller as soon as the setting is found, so it is set even when the value is
  // refused afterwards.
  if (index) *index = at;
  const std::string value = assignment.substr(equals + 1);
  // A leading # means a colour whatever the setting's type. The named setting is then the red one,
  // and the three after it are written too.
  if (!value.empty() && value[0] == '#') {
    Pixel64 colour{};
    if (!ParseColour(value, colour, error)) {
      error = guide.Subject(at) + ": " + error;
      return false;
    }
    return SetSettingColour(list, guide, at, colour, error);
  }
  return SetSettingFromText(list, guide, at, value, error);
}

// The # is optional here. out is written only when the whole text is good.
bool ParseColour(const std::string& text, Pixel64& out, std::string& error) {
  std::string hex = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
  bool ok = hex.size() == 6 || hex.size() == 8;
  // All digits are checked before byte() runs, since it would mix HexDigit's -1 into its result.
  for (char c : hex) ok = ok && HexDigit(c) >= 0;
  if (!ok) {
    error = "a colour is RRGGBB or RRGGBBAA in hexadecimal, not '" + text + "'";
    return false;
  }
  auto byte = [&hex](size_t at) {
    return static_cast<uint8_t>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]));
  };
  // Pixel64 is filled blue first, so the pairs are taken in the order 4, 2, 0. "ff8000" has red
  // 255, green 128 and blue 0 before widening; without a fourth pair the colour is opaque.
  out = Pixel64{Widen(byte(4)), Widen(byte(2)), Widen(byte(0)),
                hex.size() == 8 ? Widen(byte(6)) : uint16_t{65535}};
  return true;
}

// ---- bands and fills ---------------------------------------------------------------------

namespace {

constexpr uint32_t kBandCountRecord = 0;
// Each band has four records, red to alpha, so band 1 has records 2 to 5 and band 16 has 62 to 65.
// Record 1 belongs to no band.
constexpr uint32_t kFirstBandRecord = 2;
constexpr int32_t kMostBands = 16;
constexpr uint32_t kBandRecords = kFirstBandRecord + 4 * kMostBands;  // 66
constexpr int kFillModeCount = 6;

// Lower case without spaces, hyphens and underscores.
std::string Folded(const std::string& text) {
  std::string folded;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded;
}

// The short name of a mode: its name's first word in lower case ("keep").
std::string ShortFillName(int mode) {
  // A name without a space is used whole, because find then gives npos.
  std::string name = FillModeName(mode);
  name = name.substr(0, name.find(' '));
  return Folded(name);
}

// Bit n of mask offers mode n: a mask of 5 lists modes 0 and 2. Bits from kFillModeCount up are
// ignored.
std::string OfferedModes(uint32_t mask) {
  std::string text;
  for (int mode = 0; mode < kFillModeCount; ++mode) {
    if (!(mask & (1u << mode))) continue;
    text += (text.empty() ? "" : ", ") + ShortFillName(mode) + " (" + std::to_string(mode) + ")";
  }
  return text.empty() ? "none" : text;
}

}  // namespace

// Bands are recognised by the shape of the settings alone: at least 66 records, the first 66 all
// integers, and a count record bounded by 2 and 16. The size test must come first, as the loop
// reads all 66.
bool HasColourBands(const SettingList& settings) {
  if (settings.size() < kBandRecords) return false;
  for (uint32_t i = 0; i < kBandRecords; ++i) {
    if (settings[i].type != kSettingInteger) return false;
  }
  const SettingValue& count = settings[kBandCountRecord];
  return count.integer.minimum == 2 && count.integer.maximum == kMostBands;
}

bool ApplyBandOverride(SettingList& settings, const SettingGuide& guide,
                       const std::string& assignment, std::string& error) {
  const size_t equals = assignment.find('=');
  int32_t band = 0;
  if (equals == std::string::npos || !ParseInteger(assignment.substr(0, equals), band)) {
    error = "--band takes K=#RRGGBB[AA] with a band number, not '" + assignment + "'";
    return false;
  }
  if (band < 1 || band > kMostBands) {
    error = "--band: the bands are numbered 1 to " + std::to_string(kMostBands) + ", not " +
            std::to_string(band);
    return false;
  }
  if (!HasColourBands(settings)) {
    error = "--band: the plug-in has no colour bands (only the gradients have)";
    return false;
  }
  Pixel64 colour{};
  if (!ParseColour(assignment.substr(equals + 1), colour, error)) {
    error = "--band " + std::to_string(band) + ": " + error;
    return false;
  }
  // Colour and count are changed on a copy, so if either is refused neither is kept.
  SettingList trial(settings);
  // Band 3 starts at 2 + 4 * 2 = 10 and takes records 10 to 13.
  const uint32_t first = kFirstBandRecord + 4 * static_cast<uint32_t>(band - 1);
  if (!SetSettingColour(trial, guide, first, colour, error)) return false;
  // The count is raised to take in the coloured band but never lowered. Colouring band 5 when the
  // count is 3 makes it 5, and band 4 comes in with whatever its records already held.
  if (trial[kBandCountRecord].integer.value < band &&
      !SetSettingFromText(trial, guide, kBandCountRecord, std::to_string(band), error)) {
    return false;
  }
  settings = trial;
  return true;
}

// Text that parses as a number is judged only as a number, so "9" gives -1 without being tried as
// a name. Otherwise the full name or its first word will do, and if several modes share that word
// the lowest wins.
int ParseFillMode(const std::string& text) {
  int32_t number = -1;
  if (ParseInteger(text, number)) return number >= 0 && number < kFillModeCount ? number : -1;
  const std::string folded = Folded(text);
  if (folded.empty()) return -1;
  for (int mode = 0; mode < kFillModeCount; ++mode) {
    if (folded == Folded(FillModeName(mode)) || folded == ShortFillName(mode)) return mode;
  }
  return -1;
}

bool ApplyFillOverride(SettingList& settings, const SettingGuide& guide, const FillRecords& fill,
                       const std::string& text, std::string& error) {
  // Without a comma this is npos, and substr then takes the whole text as the mode.
  const size_t comma = text.find(',');
  const std::string modeText = text.substr(0, comma);
  const int mode = ParseFillMode(modeText);
  if (mode < 0) {
    error = "--fill takes MODE[,#RRGGBB[AA]] with MODE one of " + OfferedModes(fill.choiceMask) +
            ", not '" + modeText + "'";
    return false;
  }
  // ParseFillMode gives only 0 to 5 or -1, and -1 has been turned away above, so the shift is in
  // range.
  if (!(fill.choiceMask & (1u << mode))) {
    error = "--fill: the fill choice offers " + OfferedModes(fill.choiceMask) + ", not " +
            ShortFillName(mode) + " (" + std::to_string(mode) + ")";
    return false;
  }
  // The mode and the four channels after it must all exist; testing first on its own keeps the
  // subtraction from wrapping.
  if (fill.first >= settings.size() || settings.size() - fill.first < 5) {
    error = "--fill: the fill choice's records are not in the settings";
    return false;
  }
  SettingList trial(settings);
  if (!SetSettingFromText(trial, guide, fill.first, std::to_string(mode), error)) return false;
  // The colour is optional: when it is left out, the four channel records keep their values.
  if (comma != std::string::npos) {
    Pixel64 colour{};
    if (!ParseColour(text.substr(comma + 1), colour, error)) {
      error = "--fill: " + error;
      return false;
    }
    if (!SetSettingColour(trial, guide, fill.first + 1, colour, error)) return false;
  }
  settings = trial;
  return true;
}

// Changes are applied in a fixed order (assignments, fill, bands), so a later one wins where two
// touch the same record. Each is made whole or not at all, but those before a refused one stay in
// settings; a caller that wants all or nothing must pass a copy.
bool ApplySettingChanges(SettingList& settings, const SettingGuide& guide,
                         const std::vector<FillRecords>& fills, const SettingChanges& changes,
                         std::string& error) {
  for (const std::string& assignment : changes.set) {
    if (!ApplySettingAssignment(settings, guide, assignment, error)) return false;
  }
  if (changes.fill) {
    if (fills.empty()) {
      error = "--fill: it has no fill choice";
      return false;
    }
    // Only the first fill choice is reached this way; the records of any other can still be set by
    // assignment.
    if (!ApplyFillOverride(settings, guide, fills.front(), *changes.fill, error)) return false;
  }
  for (const std::string& assignment : changes.bands) {
    if (!ApplyBandOverride(settings, guide, assignment, error)) return false;
  }
  return true;
}

// ---- writing -----------------------------------------------------------------------------

const char* SettingTypeName(int32_t type) {
  switch (type) {
    case kSettingEmpty:
      return "empty";
    case kSettingInteger:
      return "integer";
    case kSettingSixIntegers:
      return "six integers";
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

// Gives the form SetSettingFromText reads back: six integers with commas, bytes as pairs of
// hexadecimal digits. Empty and unknown types give empty text.
std::string SettingValueText(const SettingValue& v) {
  switch (v.type) {
    case kSettingInteger:
      return std::to_string(v.integer.value);
    case kSettingReal:
      return RealText(v.real.value);
    case kSettingSixIntegers: {
      std::string text;
      for (int i = 0; i < 6; ++i) text += (i ? "," : "") + std::to_string(v.six[i]);
      return text;
    }
    case kSettingText:
      // The length comes from the record's count, so the characters need no terminator.
      return v.text.chars ? kelv::WideToUtf8(std::u16string_view(v.text.chars, v.text.count)) : "";
    case kSettingBytes: {
      std::string text;
      char pair[3];
      for (uint32_t i = 0; v.bytes.data && i < v.bytes.count; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", v.bytes.data[i]);
        text += pair;
      }
      return text;
    }
  }
  return "";
}

std::string RealText(double value) {
  char text[64];
  // Whole numbers are written out in full, as %g with few digits would turn 100 into "1e+02". From
  // 1e15 up the shortest form below is used.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
  }
  std::snprintf(text, sizeof(text), "%.17g", value);
  // Looks for the fewest digits that read back as the same double, so 0.1 gives "0.1" and not
  // "0.10000000000000001". Seventeen digits suffice for every finite double; only a NaN, which
  // equals nothing, falls through to text.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[64];
    std::snprintf(shorter, sizeof(shorter), "%.*g", digits, value);
    if (std::strtod(shorter, nullptr) == value) return shorter;
  }
  return text;
}

bool HasShownForm(const SettingInfo& row) {
  return row.shownScale != 1.0 || row.shownOffset != 0.0 || row.shownDecimals != 0 ||
         !row.unit.empty();
}

std::string ShownText(const SettingInfo& row, double value) {
  if (!HasShownForm(row)) return RealText(value);
  char text[64];
  // With scale 0.1, offset 0, one decimal and the unit "px", a value of 50 is shown as "5.0 px".
  // This text is for display: SetSettingFromText takes the unscaled value.
  const double shown = value * row.shownScale + row.shownOffset;
  std::snprintf(text, sizeof(text), "%.*f", std::clamp(row.shownDecimals, 0, 10), shown);
  std::string out = text;
  // A value that rounds to zero reads "0", not "-0".
  if (out[0] == '-' && std::strtod(out.c_str(), nullptr) == 0) out.erase(0, 1);
  if (row.unit.empty()) return out;
  // A percent sign follows the number directly, other units after a space.
  return row.unit == "%" ? out + "%" : out + " " + row.unit;
}

}  // namespace kelv::host
