// Number display and the typed-number reading rule.
#include "ui/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "server/module.h"

namespace kelv {
namespace {

// Digits of the integer part of |value|; 0.5 has one ("0").
int IntegerDigits(double value) {
  // Works on the integer part without its sign: -1234.5 gives 1234, then 123, 12 and 1, which
  // counts 4 digits.
  double whole = std::floor(std::fabs(value));
  // Infinity and NaN have no digits to count, and the division below would never bring infinity
  // under 10.
  if (!std::isfinite(whole)) return 0;
  int digits = 1;
  while (whole >= 10.0 && digits < 400) {
    whole = std::floor(whole / 10.0);
    ++digits;
  }
  return digits;
}

std::string Fixed(double value, int decimals) {
  // Halves round away from zero (12.25 with one decimal is 12.3), where printf would
  // round them to even.
  if (decimals <= 15 && std::fabs(value) < 1e15) {
    double scale = std::pow(10.0, decimals);
    value = std::round(value * scale) / scale;
  }
  // The first call only measures the text. The buffer gets one more character for the terminator,
  // which the resize removes again.
  int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  text.resize(static_cast<size_t>(size));
  // A value that rounds to zero is shown without a sign.
  if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) {
    // For example, -0.04 with one decimal is printed as "-0.0" and leaves here as "0.0".
    text.erase(0, 1);
  }
  return text;
}

// Puts a comma before a digit when the integer digits from there on number a multiple of three. In
// "-1234567.5" that holds with 6 and with 3 digits left, giving "-1,234,567.5"; sign and fraction
// are copied as they are.
void GroupDigits(std::string& text) {
  size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end - start < 4) return;
  std::string grouped = text.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    if (i != start && (end - i) % 3 == 0) grouped += ',';
    grouped += text[i];
  }
  grouped += text.substr(end);
  text = std::move(grouped);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatNumberGrouped(double value, const NumberFormat& format, bool group) {
  int decimals = format.style == 0 ? 0 : format.decimals;
  // With 4 decimals asked for, 12.5 has two integer digits and shows as "12.50", while 123456
  // would need -2 decimals and is held to none.
  if (format.flags & kNumberSignificant) decimals -= IntegerDigits(value);
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  std::string text = Fixed(value, decimals);
  if (group) GroupDigits(text);
  // The sign is only appended and the value is not multiplied: 50 shows as "50%". It comes after
  // the grouping, which looks at digits alone.
  if (format.flags & kNumberPercent) text += '%';
  return text;
}

std::string FormatNumber(double value, const NumberFormat& format) {
  // Stands in for the module's preferences while there is no module object.
  DisplayPreferences defaults;
  const ModuleObject* module = Module();
  const DisplayPreferences& display = module ? module->display : defaults;
  bool group =
      (format.flags & kNumberForField) ? display.editCommas != 0 : display.displayCommas != 0;
  return FormatNumberGrouped(value, format, group);
}

std::optional<double> ReadTypedNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string plain;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  bool anyDigit = false;
  // The spacing of commas is not checked, so "1,234" reads as 1234 and "1,5" as 15. In "1,,2" the
  // first comma has no digit after it and reading ends at 1.
  while (i < text.size()) {
    char c = text[i];
    if (IsDigit(c)) {
      plain += c;
      anyDigit = true;
      ++i;
    } else if (c == ',' && anyDigit && i + 1 < text.size() && IsDigit(text[i + 1])) {
      ++i;  // a comma between digits groups them and is skipped
    } else {
      break;
    }
  }
  // The integer part may be missing: ".5" reads as 0.5, while a lone "." still has no digit and
  // gives nullopt.
  if (i < text.size() && text[i] == '.') {
    plain += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      plain += text[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t j = i + 1;
    // The exponent is gathered apart and always spelled with "e", because strtod does not take
    // "d": "1.5d3" becomes "1.5e3", or 1500. It is joined on only if it has a digit, so "5e+"
    // reads as 5.
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponentDigit = false;
    while (j < text.size() && IsDigit(text[j])) {
      exponent += text[j++];
      exponentDigit = true;
    }
    if (exponentDigit) plain += exponent;
  }
  return std::strtod(plain.c_str(), nullptr);
}

}  // namespace kelv
