// The text of settings: the one set of messages every command gives about --set values,
// names and indexes from the rows, ranges from rows, reference records and records,
// the shown form of values, and the rows a plug-in object hands out.
#include "host/setting_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/fake_file_filters.h"
#include "host/plugin_catalog.h"

namespace kelv::host {
namespace {

// Rows in the module's own form: a slider whose label shows 2 * value - 100 in percent,
// a real without a control, a colour control.
constexpr SettingRow kRows[] = {
    {.index = 0,
     .name = "brightness",
     .meaning = "lightens above 50",
     .type = kSettingInteger,
     .value = 50,
     .minimum = 0,
     .maximum = 100,
     .unit = "%",
     .control = WithLabel(Slider(1051, 10), 1053, 0, 0, 0x2000000, 2.0, -100.0)},
    {.index = 1,
     .name = "amount",
     .type = kSettingReal,
     .value = 0.5,
     .minimum = 0,
     .maximum = 1,
     .control = {}},
    {.index = 7,
     .name = "colour",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 65535,
     .control = Control(kControlColor, 1200)},
};

// Copies kRows into a guide. The rows have indexes 0, 1 and 7, so of the 13 records below only
// these three have a name and a row's range; the others go by number and are held to the bounds in
// the record.
SettingGuide Guide() {
  std::vector<SettingInfo> rows;
  for (const SettingRow& row : kRows) rows.push_back(SettingInfoFromRow(row));
  return SettingGuide(std::move(rows));
}

// 0 brightness, 1 amount, 2 six integers, 3 empty, 4 text, 5 bytes, 6 an offset
// -4000..4000, 7..10 a colour, 11 an integer carried over without a range (0..0),
// 12 a real whose range is in other units than its value.
SettingList Records() {
  std::vector<SettingValue> records = {test::IntegerValue(50, 0, 100), test::RealValue(0.5, 0, 1)};
  // The record called empty keeps its zeroed type, which is the kind that takes no value.
  SettingValue six{}, empty{}, text{}, bytes{};
  six.type = kSettingSixIntegers;
  text.type = kSettingText;
  bytes.type = kSettingBytes;
  records.insert(records.end(), {six, empty, text, bytes, test::IntegerValue(0, -4000, 4000)});
  for (int i = 0; i < 4; ++i) records.push_back(test::IntegerValue(0, 0, 65535));
  // Without bounds given, the range is 0..0, which is read as "no range stated" and not as "only 0
  // allowed".
  records.push_back(test::IntegerValue(0));
  records.push_back(test::RealValue(1.0, 100.0, 10000.0));
  // The list copies the records, so the local vector may end with this function.
  return SettingList(records.data(), static_cast<uint32_t>(records.size()));
}

// A snapshot of the records as text, for comparing a list before and after an assignment. It
// covers values only; ranges and flags do not show in it.
std::vector<std::string> Values(const SettingList& list) {
  std::vector<std::string> values;
  for (uint32_t i = 0; i < list.size(); ++i) values.push_back(SettingValueText(list[i]));
  return values;
}

// Every message about a --set value, whole. A case that succeeds gives the record it
// changed and its value text afterwards.
TEST(SettingTextTest, OneSetOfMessages) {
  // Named settings are listed with their index, and runs of records without a row are folded: with
  // rows 0, 1 and 7 and 13 records, what remains is 2 to 6 and 8 to 12.
  constexpr const char* kThereAre =
      "the settings are brightness (0), amount (1), 2 to 6, colour (7), 8 to 12";
  struct Case {
    const char* assignment;
    const char* message;  // "" when it succeeds
    uint32_t index = 0;   // when it succeeds: the record and its new value
    const char* value = "";
  };
  // These strings need names of their own because a Case keeps bare pointers: they have to outlive
  // the table that takes their c_str().
  const std::string noThirteen = std::string("there is no setting 13; ") + kThereAre;
  const std::string noBright = std::string("there is no setting 'bright'; ") + kThereAre;
  const std::string noMinus = std::string("there is no setting '-1'; ") + kThereAre;
  // A colour writes red, green, blue and alpha from the given index on, each byte times 257. For
  // #ff8000 at 7, green is 128 * 257 = 32896 in record 8; for #10203040, alpha is 64 * 257 = 16448
  // in record 10. Refusals have an order: 12 is a real, yet "12=#ffffff" is answered with the
  // count of settings, since 12 to 15 do not fit into 13, and only a colour that fits is refused
  // for its types, as 9 is because of record 12.
  const Case cases[] = {
      {"brightness=70", "", 0, "70"},
      {"Brightness=70", "", 0, "70"},
      {"0=75", "", 0, "75"},
      {"0=100", "", 0, "100"},
      {"brightness=1e400",
       "setting 'brightness' (0) takes a whole number from 0 to 100, not '1e400'"},
      {"brightness=101", "setting 'brightness' (0) takes a whole number from 0 to 100, not '101'"},
      {"0=-1", "setting 'brightness' (0) takes a whole number from 0 to 100, not '-1'"},
      {"brightness=7.5", "setting 'brightness' (0) takes a whole number from 0 to 100, not '7.5'"},
      {"brightness=", "setting 'brightness' (0) takes a whole number from 0 to 100, not ''"},
      {"brightness=99999999999",
       "setting 'brightness' (0) takes a whole number from 0 to 100, not '99999999999'"},
      {"amount=0.25", "", 1, "0.25"},
      {"amount=inf", "setting 'amount' (1) takes a number from 0 to 1, not 'inf'"},
      {"amount=nan", "setting 'amount' (1) takes a number from 0 to 1, not 'nan'"},
      {"amount=1e400", "setting 'amount' (1) takes a number from 0 to 1, not '1e400'"},
      {"amount=2", "setting 'amount' (1) takes a number from 0 to 1, not '2'"},
      {"amount=abc", "setting 'amount' (1) takes a number from 0 to 1, not 'abc'"},
      {"2=1,2,3,4,5,-6", "", 2, "1,2,3,4,5,-6"},
      {"2=1,2,3", "setting 2 takes six whole numbers separated by commas, not '1,2,3'"},
      {"3=1", "setting 3 is empty and takes no value"},
      {"4=Grüße", "", 4, "Grüße"},
      {"5=0aFF", "", 5, "0aff"},
      {"5=0a0", "setting 5 takes pairs of hexadecimal digits, not '0a0'"},
      {"5=zz", "setting 5 takes pairs of hexadecimal digits, not 'zz'"},
      {"6=-4000", "", 6, "-4000"},
      {"6=4001", "setting 6 takes a whole number from -4000 to 4000, not '4001'"},
      // No range stated (0..0), or one in other units than the value: only the number.
      {"11=12345", "", 11, "12345"},
      {"11=x", "setting 11 takes a whole number, not 'x'"},
      {"12=2.5", "", 12, "2.5"},
      {"12=inf", "setting 12 takes a number, not 'inf'"},
      {"13=1", noThirteen.c_str()},
      {"bright=1", noBright.c_str()},
      {"-1=1", noMinus.c_str()},
      {"brightness", "--set takes NAME=VALUE or INDEX=VALUE, not 'brightness'"},
      {"=5", "--set takes NAME=VALUE or INDEX=VALUE, not '=5'"},
      // Colours over four records.
      {"colour=#ff8000", "", 8, "32896"},
      {"7=#10203040", "", 10, "16448"},
      {"colour=#ff80",
       "setting 'colour' (7): a colour is RRGGBB or RRGGBBAA in hexadecimal, not '#ff80'"},
      {"colour=#gg8000",
       "setting 'colour' (7): a colour is RRGGBB or RRGGBBAA in hexadecimal, not '#gg8000'"},
      {"6=#ff0000",
       "setting 6 takes a whole number from -4000 to 4000, not '65535' (the red of #ff0000ff)"},
      {"0=#ffffff",
       "setting 'brightness' (0) starts no colour: setting 'amount' (1) is not a whole number "
       "(a colour takes four whole-number settings)"},
      {"9=#ffffff",
       "setting 9 starts no colour: setting 12 is not a whole number (a colour takes four "
       "whole-number settings)"},
      {"10=#ffffff",
       "setting 10 starts no colour: a colour takes four settings (red, green, blue, alpha) and "
       "the plug-in has 13 settings"},
      {"12=#ffffff",
       "setting 12 starts no colour: a colour takes four settings (red, green, blue, alpha) and "
       "the plug-in has 13 settings"},
  };
  const SettingGuide guide = Guide();
  for (const Case& c : cases) {
    // A fresh list for each case, so that no case sees the values an earlier one has set.
    SettingList list = Records();
    const std::vector<std::string> before = Values(list);
    std::string error;
    // Larger than the index of any record, so the comparison below fails if a successful call
    // leaves the index unwritten.
    uint32_t index = 0xBDBDBDBD;
    const bool ok = ApplySettingAssignment(list, guide, c.assignment, error, &index);
    if (*c.message == 0) {
      ASSERT_TRUE(ok) << c.assignment << ": " << error;
      EXPECT_EQ(SettingValueText(list[c.index]), c.value) << c.assignment;
      // Not an equality: a colour reports its first record, 7, while the case may look at a later
      // one, such as 8 for green or 10 for alpha.
      EXPECT_LE(index, c.index) << c.assignment;
    } else {
      EXPECT_FALSE(ok) << c.assignment;
      EXPECT_EQ(error, c.message) << c.assignment;
      // Compares the whole list and not just the addressed record, so a colour refused because of
      // one channel cannot have written another.
      EXPECT_EQ(Values(list), before) << c.assignment << ": a refusal changes nothing";
    }
  }
}

TEST(SettingTextTest, AColourFillsFourRecordsAndKeepsTheirRanges) {
  SettingList list = Records();
  std::string error;
  uint32_t index = 0;
  ASSERT_TRUE(ApplySettingAssignment(list, Guide(), "colour=#ff800040", error, &index)) << error;
  // The reported index is that of the red record, the first of the four.
  EXPECT_EQ(index, 7u);
  // In the order red, green, blue, alpha. A byte is widened to 16 bits by repeating it, which is
  // the same as times 257: 0x80 becomes 0x8080, 0x40 becomes 0x4040, and 0xff reaches the full
  // 65535.
  const int32_t expected[4] = {65535, 0x8080, 0, 0x4040};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[7 + i].integer.value, expected[i]) << i;
    // The maximum has to survive, since later assignments to these unnamed records are checked
    // against it.
    EXPECT_EQ(list[7 + i].integer.maximum, 65535) << i;
  }
}

TEST(SettingTextTest, WithoutRowsSettingsGoByNumber) {
  // A guide without rows does not know how many settings there are, so the count is passed in, and
  // it also words the list: a range, a single setting or none. Keys made of digits are shown bare
  // and others in quotes. The key of twenty nines does not fit in 64 bits; it must be refused as
  // too large and not wrap round to a valid index.
  struct Case {
    uint32_t count;
    const char* key;
    const char* message;
  } cases[] = {
      {3, "3", "there is no setting 3; the settings are 0 to 2"},
      {3, "radius", "there is no setting 'radius'; the settings are 0 to 2"},
      {1, "1", "there is no setting 1; the only setting is 0"},
      {0, "0", "there is no setting 0; the plug-in has no settings"},
      {3, "99999999999999999999",
       "there is no setting 99999999999999999999; the settings are 0 to 2"},
  };
  for (const Case& c : cases) {
    uint32_t index = 0;
    std::string error;
    EXPECT_FALSE(FindSetting(SettingGuide(), c.count, c.key, index, error)) << c.key;
    EXPECT_EQ(error, c.message);
  }
  uint32_t index = 0;
  std::string error;
  ASSERT_TRUE(FindSetting(SettingGuide(), 3, "2", index, error)) << error;
  EXPECT_EQ(index, 2u);
  // The subject has a name only where a row gives one; the index follows in brackets, so the
  // setting can be addressed either way.
  EXPECT_EQ(SettingGuide().Subject(2), "setting 2");
  EXPECT_EQ(Guide().Subject(0), "setting 'brightness' (0)");
  EXPECT_EQ(Guide().Subject(2), "setting 2");
}

// A record carried over from an import says no range (0..0); the exporter's own record,
// or its row, gives the range its own options are held to.
TEST(SettingTextTest, RangesComeFromTheRowThenTheReferenceThenTheRecord) {
  // Setting 1 has a different range in each source, which shows the one that was applied: 0..9 in
  // the record lets 9 pass, 0..4 in the reference refuses 5, and 1..6 in the row lets 6 pass,
  // which the reference would refuse, and refuses 0, which both others would take. Setting 0 has
  // no row, so its carried 0..0 leaves 5 free until the reference limits it to 0..1.
  const SettingValue carried[2] = {test::IntegerValue(0), test::IntegerValue(3, 0, 9)};
  const SettingValue own[2] = {test::IntegerValue(0, 0, 1), test::IntegerValue(3, 0, 4)};
  constexpr SettingRow rows[] = {{.index = 1,
                                  .name = "level",
                                  .type = kSettingInteger,
                                  .value = 3,
                                  .minimum = 1,
                                  .maximum = 6,
                                  .control = {}}};
  struct Case {
    bool reference;
    bool row;
    const char* assignment;
    const char* message;
  } cases[] = {
      {false, false, "0=5", ""},
      {true, false, "0=1", ""},
      {true, false, "0=2", "setting 0 takes a whole number from 0 to 1, not '2'"},
      {false, false, "1=9", ""},
      {true, false, "1=5", "setting 1 takes a whole number from 0 to 4, not '5'"},
      {true, true, "level=6", ""},
      {true, true, "level=0", "setting 'level' (1) takes a whole number from 1 to 6, not '0'"},
  };
  for (const Case& c : cases) {
    SettingGuide guide = c.row ? SettingGuide({SettingInfoFromRow(rows[0])}) : SettingGuide();
    // The reference is added beside the rows and does not replace them: it counts only for
    // settings that have no row.
    if (c.reference) guide.SetReference(SettingList(own, 2));
    SettingList list(carried, 2);
    std::string error;
    EXPECT_EQ(ApplySettingAssignment(list, guide, c.assignment, error), *c.message == 0)
        << c.assignment << ": " << error;
    // On success the expected message is empty, so this also checks that an accepted value leaves
    // no error text.
    EXPECT_EQ(error, c.message) << c.assignment;
  }
}

// A record whose bounds are in its control's units (a slider's steps) takes values in the
// range the plug-in uses them in.
TEST(SettingTextTest, RangesInControlUnitsGiveWayToTheRangeOfUse) {
  // The bounds 0..9900 would give the opposite answers: they would refuse -0.5 and take 50. The
  // flag in the row makes low..high, here -0.99..0, the range that counts, and both ends belong to
  // it.
  const SettingValue record[1] = {test::RealValue(0.0, 0.0, 9900.0)};
  constexpr SettingRow rows[] = {{.index = 0,
                                  .name = "deviation",
                                  .type = kSettingReal,
                                  .value = 0,
                                  .minimum = 0,
                                  .maximum = 9900,
                                  .flags = kRowRangeInControlUnits,
                                  .low = -0.99,
                                  .high = 0,
                                  .control = {}}};
  const SettingGuide guide({SettingInfoFromRow(rows[0])});
  for (const auto& [assignment, message] :
       {std::pair<const char*, const char*>{"deviation=-0.5", ""},
        {"deviation=-0.99", ""},
        {"deviation=50", "setting 'deviation' (0) takes a number from -0.99 to 0, not '50'"}}) {
    SettingList list(record, 1);
    std::string error;
    EXPECT_EQ(ApplySettingAssignment(list, guide, assignment, error), *message == 0) << error;
    EXPECT_EQ(error, message) << assignment;
  }
}

TEST(SettingTextTest, ShownFormsFollowTheRowOrElseItsValueLabel) {
  // The row states no shown scale, so its label's form is used: a factor of 0.1 and three
  // decimals, which turns 5 into 0.500 and 250 into 25.000.
  constexpr SettingRow radius = {
      .index = 0,
      .name = "radius",
      .type = kSettingInteger,
      .value = 5,
      .minimum = 0,
      .maximum = 250,
      .control = WithLabel(WithRange(Slider(1178, 20), 1, 800, 5), 1179, 1, 3, 0, 0.1)};
  // Here row and label disagree, and the row wins: 5 * 0.5 with one decimal gives "2.5 px", where
  // the label's factor of 9 would give 45.
  constexpr SettingRow width = {.index = 1,
                                .name = "width",
                                .type = kSettingInteger,
                                .unit = "px",
                                .shownScale = 0.5,
                                .shownDecimals = 1,
                                .control = WithLabel(Slider(1, 1), 2, 0, 0, 0x2000000, 9.0)};
  const SettingInfo r = SettingInfoFromRow(radius);
  const SettingInfo b = SettingInfoFromRow(kRows[0]);
  const SettingInfo w = SettingInfoFromRow(width);
  const SettingInfo plain = SettingInfoFromRow(kRows[1]);
  struct Case {
    // A reference, so the infos above have to stay alive as long as the table; they are locals of
    // the same test.
    const SettingInfo& row;
    double value;
    const char* shown;
  } cases[] = {
      {r, 5, "0.500"},  {r, 250, "25.000"}, {r, 0, "0.000"},  {b, 50, "0%"},       {b, 0, "-100%"},
      {b, 100, "100%"}, {b, 51, "2%"},      {w, 5, "2.5 px"}, {plain, 0.5, "0.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.row, c.value), c.shown) << c.row.name << " " << c.value;
  }
  EXPECT_TRUE(HasShownForm(r));
  EXPECT_TRUE(HasShownForm(w));
  EXPECT_FALSE(HasShownForm(plain));
  EXPECT_EQ(r.controlKind, kControlSlider);
  EXPECT_EQ(r.controlId, 1178);
  EXPECT_EQ(r.labelId, 1179);
  // The range of use comes from the row's minimum and maximum when it gives no low and high; the
  // slider's own 1 to 800 plays no part.
  EXPECT_EQ(r.low, 0);
  EXPECT_EQ(r.high, 250);
}

TEST(SettingTextTest, ValuesAsText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{7200, "7200"},
               {0.1, "0.1"},
               {-2.5, "-2.5"},
               {1e300, "1e+300"},
               {1.0 / 3, "0.3333333333333333"}};
  for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

TEST(SettingTextTest, Colours) {
  // A Pixel64 is ordered blue, green, red, alpha, so the digits ff8000 come out with red third.
  // Six digits mean opaque, alpha 65535, and the leading # is optional here.
  struct Case {
    const char* text;
    bool ok;
    Pixel64 expected;
  } cases[] = {
      {"ff8000", true, {0, 128 * 257, 65535, 65535}},
      {"#FF800040", true, {0, 128 * 257, 65535, 64 * 257}},
      {"00000000", true, {0, 0, 0, 0}},
      {"ff80", false, {}},
      {"gg8000", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // Filled with a value that no expected pixel has, so a channel that ParseColour leaves
    // unwritten makes the comparison fail.
    Pixel64 out{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD};
    std::string error;
    EXPECT_EQ(ParseColour(c.text, out, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::memcmp(&out, &c.expected, sizeof(out)), 0) << c.text;
    } else {
      // Without the name of a setting: ApplySettingAssignment puts the subject, such as "setting
      // 'colour' (7): ", in front of this text.
      EXPECT_EQ(error,
                "a colour is RRGGBB or RRGGBBAA in hexadecimal, not '" + std::string(c.text) + "'");
    }
  }
}

// A plug-in object that declares rows answers IID_ISettingTable; the guide copies them.
class RowsObject final : public ISettingTable {
 public:
  // With false the object still answers IID_IUnknown but not the table, as a plug-in that declares
  // no rows would.
  explicit RowsObject(bool answers) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A granted interface counts as one more reference, which the caller has to release; a refusal
    // leaves the out pointer null.
    if (iid == IID_IUnknown || (answers_ && iid == IID_ISettingTable)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, since the test keeps these objects on the stack and only reads
  // the count.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Hands out the constant array itself, so the caller has nothing to free.
  HRESULT STDMETHODCALLTYPE GetSettingRows(const SettingRow** rows, uint32_t* count,
                                           uint32_t* rowSize) override {
    *rows = kRows;
    *count = 3;
    *rowSize = sizeof(SettingRow);
    return S_OK;
  }
  // Starts at 1 for the test's own hold, so a balanced use by the guide brings it back to 1.
  ULONG refs = 1;

 private:
  bool answers_;
};

TEST(SettingGuideTest, RowsComeFromTheObjectsTable) {
  RowsObject with(true), without(false);
  const SettingGuide guide = SettingGuide::Of(&with);
  ASSERT_EQ(guide.rows().size(), 3u);
  EXPECT_EQ(with.refs, 1u) << "the table is released again";
  // The explicit type selects the lookup by index among the overloads. The number is the setting's
  // index and not the position in the table: 7 finds the third row.
  EXPECT_EQ(guide.Row(uint32_t{7})->name, "colour");
  // Names are matched without regard to case.
  EXPECT_EQ(guide.Row("AMOUNT")->index, 1u);
  EXPECT_EQ(guide.Row(uint32_t{2}), nullptr);
  EXPECT_EQ(guide.RowOfControl(1051)->name, "brightness");
  EXPECT_EQ(guide.RowOfControl(1053)->name, "brightness") << "its value label";
  // The row "amount" has an empty control, and asking for id 0 must not find it.
  EXPECT_EQ(guide.RowOfControl(0), nullptr);
  EXPECT_FALSE(SettingGuide::Of(&without).hasRows());
  EXPECT_FALSE(SettingGuide::Of(nullptr).hasRows());
}

// Through the registry, as kelvane reads them: brightness and contrast.
TEST(SettingGuideTest, TheModulesBrightnessContrastNamesItsSettings) {
  // Registration comes first because the lookup by name below goes through the registry.
  ASSERT_TRUE(RegisterModule(KELV_MODULE_PATH).ok);
  PluginDescription plugin;
  ASSERT_TRUE(FindPlugin("BMPBrConCF", plugin).ok);
  ComPtr<IUnknown> object;
  ASSERT_TRUE(SUCCEEDED(CreatePlugin(plugin.registration.clsid, IID_IUnknown, object.put_void())));
  const SettingGuide guide = SettingGuide::Of(object.get());
  ASSERT_EQ(guide.rows().size(), 2u);
  EXPECT_EQ(guide.Row(uint32_t{0})->name, "brightness");
  EXPECT_EQ(guide.Row(uint32_t{1})->name, "contrast");
  // The module's label computes the same as the row at the top: 2 * 70 - 100 = 40.
  EXPECT_EQ(ShownText(*guide.Row(uint32_t{0}), 70), "40%");
}

}  // namespace
}  // namespace kelv::host
