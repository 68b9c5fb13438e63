// The framework's number display for value labels and numeric fields, and the reading
// rule for numbers a user types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelv {

// Display flags of value labels and numeric fields.
constexpr uint32_t kNumberForField = 0x1000000;     // group digits by "Edit.Commas"
constexpr uint32_t kNumberPercent = 0x2000000;      // "%" appended
constexpr uint32_t kNumberSignificant = 0x4000000;  // decimals less the integer digits

// Style 0 shows the value rounded to an integer; style 1 shows `decimals` decimals.
struct NumberFormat {
  int style = 0;
  int decimals = 0;
  uint32_t flags = 0;
};

// Formats value by the rules of the framework: fixed point, rounded, a full stop as the
// decimal point, a comma between every three integer digits when group is true.
std::string FormatNumberGrouped(double value, const NumberFormat& format, bool group);

// Formats value with the grouping preference that applies: "Edit.Commas" for field
// texts (kNumberForField), "Display.Commas" otherwise, as the module loaded them.
std::string FormatNumber(double value, const NumberFormat& format);

// Reads a typed number: leading blanks, an optional sign, digits with commas between
// them skipped, an optional fraction after a full stop, and an exponent introduced by
// e, E, d or D. Reading stops at the first character that does not fit; nullopt when
// no digit was read at all.
std::optional<double> ReadTypedNumber(std::string_view text);

}  // namespace kelv
