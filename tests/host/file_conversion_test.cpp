// Which settings a conversion hands to the export filter.
#include "host/file_conversion.h"

#include <gtest/gtest.h>

#include "host/export_driver.h"
#include "host/fake_file_filters.h"

namespace kelv::host {
namespace {

// One word per format number. The non-zero ones, at 0 to 2 and 6 to 8, are the formats that the
// refusal below lists as offered. The low bits agree with the transparency modes the tests expect:
// 0x11 for format 2 and 0x31 for format 7 both have bit 1 set but neither 2 nor 4.
const uint32_t kCaps[12] = {0x11, 0x11, 0x11, 0, 0, 0, 0x13, 0x31, 0x17, 0, 0, 0};

SettingList Exporter() {
  std::vector<SettingValue> raw = test::CommonSettings(7, 1);
  raw.push_back(test::IntegerValue(0, 0, 1));  // a filter-specific switch
  // The count is given by hand: the eight common records plus the one pushed above, which becomes
  // setting 8. Adding a record means changing this number too.
  return SettingList(raw.data(), 9);
}

TEST(ChooseExportSettings, CounterpartSettingsAreCarriedOver) {
  // Format 2, mode 2 and the value 17 land in settings 0, 1 and 2. The first and third are carried
  // over, but the word for format 2 is 0x11, so the mode ends up as 1.
  std::vector<SettingValue> raw = test::CommonSettings(2, 2, 17);
  raw.push_back(test::IntegerValue(1, 0, 1));
  SettingList imported(raw.data(), 9);
  SettingList out;
  ASSERT_TRUE(ChooseExportSettings(Exporter(), &imported, {}, kCaps, "BMP", out).ok);
  EXPECT_EQ(IntegerSetting(out, 0, -1), 2);
  EXPECT_EQ(IntegerSetting(out, 1, -1), 1) << "mode 2 is not allowed with format 2 here";
  EXPECT_EQ(IntegerSetting(out, 2, -1), 17);
  EXPECT_EQ(IntegerSetting(out, 8, -1), 1);
}

TEST(ChooseExportSettings, EmptyImportedRecordsKeepTheExportersOwn) {
  std::vector<SettingValue> raw = test::CommonSettings(8, 4);
  raw.push_back(SettingValue{});
  // Blanks one of the common records as well, so the fallback to the exporter's value is checked
  // inside the shared settings and not just for the filter's own switch.
  raw[6] = SettingValue{};
  SettingList imported(raw.data(), 9);
  SettingList out;
  ASSERT_TRUE(ChooseExportSettings(Exporter(), &imported, {}, kCaps, "BMP", out).ok);
  EXPECT_EQ(IntegerSetting(out, 0, -1), 8);
  EXPECT_EQ(IntegerSetting(out, 6, -1), 1);
  EXPECT_EQ(out[8].type, kSettingInteger);
}

// Carried records have no range (0..0): the exporter's own records, or its rows, give
// the range that --set values are held to.
TEST(ChooseExportSettings, AssignmentsToCarriedRecordsTakeTheExportersRanges) {
  std::vector<SettingValue> raw = test::CommonSettings(7, 1);
  raw.push_back(test::IntegerValue(0));
  SettingList imported(raw.data(), 9);
  constexpr SettingRow rows[] = {{.index = 8,
                                  .name = "compress",
                                  .type = kSettingInteger,
                                  .minimum = 0,
                                  .maximum = 1,
                                  .control = {}}};
  // The guide describes setting 8 alone. It adds the name that an assignment may use, and the
  // error text then gives both name and index.
  const SettingGuide named({SettingInfoFromRow(rows[0])});
  struct Case {
    const SettingGuide* guide;
    const char* assignment;
    const char* error;  // "" when it is taken
  } cases[] = {
      {nullptr, "8=1", ""},
      {nullptr, "8=2", "BMP: setting 8 takes a whole number from 0 to 1, not '2'"},
      {&named, "compress=1", ""},
      {&named, "compress=3",
       "BMP: setting 'compress' (8) takes a whole number from 0 to 1, not '3'"},
  };
  for (const Case& c : cases) {
    ConvertOptions options;
    options.assignments = {c.assignment};
    SettingList out;
    const Status status =
        ChooseExportSettings(Exporter(), &imported, options, kCaps, "BMP", out, c.guide);
    // A successful status is expected to carry an empty message, so this one comparison covers
    // both accepted and refused assignments.
    EXPECT_EQ(status.message, c.error) << c.assignment;
    if (status.ok) {
      EXPECT_EQ(IntegerSetting(out, 8, -1), 1) << c.assignment;
    }
  }
}

TEST(ChooseExportSettings, FormatAndAssignmentsOverride) {
  ConvertOptions options;
  options.format = 6;
  // Setting 8 starts at 0 in the exporter's list, so reading 1 back shows that the assignment was
  // applied.
  options.assignments = {"8=1", "2=0"};
  SettingList out;
  ASSERT_TRUE(ChooseExportSettings(Exporter(), nullptr, options, kCaps, "BMP", out).ok);
  EXPECT_EQ(IntegerSetting(out, 0, -1), 6);
  EXPECT_EQ(IntegerSetting(out, 8, -1), 1);

  // These cases have no imported list, so the values they do not override are the exporter's, such
  // as format 7 in the mode 4 refusal. Assigning 0=9 meets the same format check as the format
  // option.
  struct Case {
    std::optional<int32_t> format;
    std::vector<std::string> assignments;
    const char* error;
  } cases[] = {
      {4, {}, "BMP does not offer format 4 (offered: 0, 1, 2, 6, 7, 8)"},
      {std::nullopt, {"0=9"}, "BMP does not offer format 9"},
      {std::nullopt, {"1=4"}, "BMP does not allow transparency mode 4 with format 7 (allowed: 1)"},
      {std::nullopt, {"8=2"}, "BMP: setting 8 takes a whole number from 0 to 1, not '2'"},
      {std::nullopt, {"9=1"}, "BMP: there is no setting 9; the settings are 0 to 8"},
      {std::nullopt, {"x=1"}, "BMP: there is no setting 'x'; the settings are 0 to 8"},
      {std::nullopt, {"8"}, "BMP: --set takes NAME=VALUE or INDEX=VALUE, not '8'"},
      {std::nullopt, {"4=abc"}, "BMP: setting 4 takes a number from 0 to 100, not 'abc'"},
  };
  for (const Case& c : cases) {
    ConvertOptions bad;
    bad.format = c.format;
    bad.assignments = c.assignments;
    Status status = ChooseExportSettings(Exporter(), nullptr, bad, kCaps, "BMP", out);
    EXPECT_FALSE(status.ok);
    // A substring search, because some rows, such as the one for format 9, give just the start of
    // the message.
    EXPECT_NE(status.message.find(c.error), std::string::npos) << status.message;
  }
}

}  // namespace
}  // namespace kelv::host
