// The framework's number display and the reading rule for typed numbers.
#include "ui/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "page_test_support.h"

namespace kelv {
namespace {

struct FormatCase {
  double value;
  NumberFormat format;
  bool group;
  const char* expected;
};

constexpr uint32_t kPercent = kNumberPercent;
constexpr uint32_t kSignificant = kNumberSignificant;

const FormatCase kFormatCases[] = {
    {55.4, {0, 3, 0}, false, "55"},  // style 0 ignores the decimals
    {55.5, {0, 0, 0}, false, "56"},
    {-0.4, {0, 0, 0}, false, "0"},  // no sign on a value that rounds to 0
    {-2.5, {1, 1, 0}, false, "-2.5"},
    {1.0, {1, 2, 0}, false, "1.00"},
    {0.125, {1, 3, 0}, false, "0.125"},
    {100.0, {0, 0, kPercent}, false, "100%"},
    {-100.0, {0, 0, kPercent}, true, "-100%"},
    {1234.5, {1, 1, 0}, true, "1,234.5"},
    {1234.5, {1, 1, 0}, false, "1234.5"},
    {999.0, {0, 0, 0}, true, "999"},  // fewer than four digits: unchanged
    {-1234567.0, {0, 0, 0}, true, "-1,234,567"},
    {1000000.25, {1, 2, 0}, true, "1,000,000.25"},
    {100.0, {1, 5, kSignificant | kPercent}, false, "100.00%"},  // five significant digits
    {10000.0, {1, 5, kSignificant | kPercent}, true, "10,000%"},
    {5.0003, {1, 5, kSignificant}, false, "5.0003"},
    {123456.0, {1, 5, kSignificant}, false, "123456"},  // never below 0 decimals
    {0.5, {1, 5, kSignificant}, false, "0.5000"},
};

TEST(NumberFormatTest, FormatsByStyleDecimalsFlagsAndGrouping) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(FormatNumberGrouped(c.value, c.format, c.group), c.expected)
        << c.value << " style " << c.format.style << " decimals " << c.format.decimals;
  }
}

struct ReadCase {
  const char* text;
  std::optional<double> expected;
};

const ReadCase kReadCases[] = {
    {"42", 42.0},
    {"   -17.25", -17.25},
    {"+3", 3.0},
    {"1,234.5", 1234.5},  // commas between digits are skipped
    {"1,2,3", 123.0},
    {"12,", 12.0},  // a comma not followed by a digit ends the number
    {"1.5e2", 150.0},
    {"1.5E-1", 0.15},
    {"2d3", 2000.0},  // d and D introduce an exponent too
    {"2D+1", 20.0},
    {"7e", 7.0},  // an exponent without digits is not one
    {".5", 0.5},
    {"12abc", 12.0},  // reading stops at the first character that does not fit
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {",5", std::nullopt},
};

TEST(NumberFormatTest, ReadsTypedNumbers) {
  for (const ReadCase& c : kReadCases) {
    std::optional<double> read = ReadTypedNumber(c.text);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (read) {
      EXPECT_DOUBLE_EQ(*read, *c.expected) << '"' << c.text << '"';
    }
  }
}

TEST(NumberFormatTest, HugeExponentReadsAsInfinity) {
  std::optional<double> read = ReadTypedNumber("1e999");
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::isinf(*read));
}

class DisplayPreferenceTest : public test::PageTest {};

TEST_F(DisplayPreferenceTest, LabelsFollowDisplayCommasAndFieldsEditCommas) {
  DisplayPreferences& display = Module()->display;
  // The defaults: labels grouped, fields not.
  EXPECT_EQ(FormatNumber(12345.0, {0, 0, 0}), "12,345");
  EXPECT_EQ(FormatNumber(12345.0, {0, 0, kNumberForField}), "12345");
  display.displayCommas = 0;
  display.editCommas = 1;
  EXPECT_EQ(FormatNumber(12345.0, {0, 0, 0}), "12345");
  EXPECT_EQ(FormatNumber(12345.0, {0, 0, kNumberForField}), "12,345");
}

}  // namespace
}  // namespace kelv
