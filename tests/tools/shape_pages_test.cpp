// The pages of the rectangle, ellipse, polygon and paint tools across the module
// boundary: fresh records, labels, and values written into the page and read back.
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "support/page_fixture.h"
#include "support/setting_records.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

// Equals 4000 pixels at 16384 units per pixel.
constexpr double kLimit = 65536000;

class ShapePagesTest : public PluginPageTest, public testing::WithParamInterface<FreshPage> {
 protected:
  ShapePagesTest() : PluginPageTest(240, 240) {}
};

TEST_P(ShapePagesTest, FreshPageStoresItsRecords) {
  const FreshPage& page = GetParam();
  // A fatal failure inside a helper only leaves that helper, so the macro is needed to stop the
  // test here before it goes on with a page that did not open.
  ASSERT_NO_FATAL_FAILURE(Open(page.xx));
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), page.records));
  for (const auto& [id, text] : page.labels) EXPECT_EQ(Text(id), text) << id;
}

// The five leading records the three shape tools share: 819200 is 50 pixels at 16384 units each,
// and the real value at index 4 is the rotation in degrees. Their order fixes the indices used by
// the tests below.
const Record kShape[] = {{kSettingInteger, 819200, -kLimit, kLimit, 1},
                         {kSettingInteger, -819200, -kLimit, kLimit, 1},
                         {kSettingInteger, 0, -kLimit, kLimit, 1},
                         {kSettingInteger, 0, -kLimit, kLimit, 0},
                         {kSettingReal, 0.0, 0, 360, 1}};

// Puts the shared records first, so a tool's own settings start at index 5: roundness for the
// rectangle, side count and then deviation for the polygon. An empty list leaves just the shared
// five.
std::vector<Record> ShapeAnd(std::vector<Record> more) {
  std::vector<Record> records(std::begin(kShape), std::end(kShape));
  records.insert(records.end(), more.begin(), more.end());
  return records;
}

// The paint tool has none of the shape records, so its list is written out whole and its own
// settings start at index 0.
INSTANTIATE_TEST_SUITE_P(Tools, ShapePagesTest,
                         testing::Values(FreshPage{"Rectangle",
                                                   kRectangleTool,
                                                   ShapeAnd({{kSettingInteger, 0, 0, 100, 1}}),
                                                   {{IDC_RECTANGLE_ROUNDNESS_LABEL, "0"}}},
                                         FreshPage{"Ellipse", kEllipseTool, ShapeAnd({}), {}},
                                         FreshPage{"Polygon",
                                                   kPolygonTool,
                                                   ShapeAnd({{kSettingInteger, 5, 3, 20, 1},
                                                             {kSettingReal, 0.0, 0, 9900, 1}}),
                                                   {{IDC_POLYGON_DEVIATION_LABEL, "0.00"}}},
                                         FreshPage{"Paint",
                                                   kPaintTool,
                                                   {{kSettingInteger, 0, -4000, 4000, 0},
                                                    {kSettingInteger, 0, -4000, 4000, 0},
                                                    {kSettingInteger, 0, 0, 65535, 1},
                                                    {kSettingInteger, 0, 0, 1, 0}},
                                                   {{IDC_PAINT_TOLERANCE_LABEL, "0%"}}}),
                         [](const testing::TestParamInfo<FreshPage>& info) {
                           // The name becomes the end of the test's name, so it must be unique in
                           // this list and hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// Separate from the parameterized fixture because GetParam has a value only in tests declared with
// TEST_P.
class ToolPageValues : public PluginPageTest {
 protected:
  ToolPageValues() : PluginPageTest(240, 240) {}
};

// The sign flips between record and slider, and the slider counts hundredths: -0.37 shows as
// position 37 and label 0.37, then reads back as -0.37. The negative value survives although the
// record's own range is 0 to 9900.
TEST_F(ToolPageValues, PolygonSliderHoldsTheNegatedDeviation) {
  ASSERT_NO_FATAL_FAILURE(Open(kPolygonTool));
  std::vector<SettingValue> values = Settings();
  values[5] = IntegerRecord(8, 3, 20);
  values[6] = RealRecord(-0.37, 0.0, 9900.0);
  ASSERT_NO_FATAL_FAILURE(Load(values));
  EXPECT_EQ(Position(IDC_POLYGON_DEVIATION), 37);
  EXPECT_EQ(Text(IDC_POLYGON_DEVIATION_LABEL), "0.37");
  const std::vector<SettingValue> back = Settings();
  EXPECT_DOUBLE_EQ(back[6].real.value, -0.37);
  EXPECT_EQ(back[5].integer.value, 8);
}

TEST_F(ToolPageValues, PaintToleranceInPercentAndTheAdaptiveBox) {
  ASSERT_NO_FATAL_FAILURE(Open(kPaintTool));
  std::vector<SettingValue> values = Settings();
  // 40 * 65535 / 100 is exactly 26214, so the round trip loses nothing. Only multiples of 20
  // percent give a whole number here; 33 percent would be cut from 21626.55 to 21626.
  values[2] = IntegerRecord(26214, 0, 65535);  // 40 %
  values[3] = IntegerRecord(1, 0, 1, 0);
  ASSERT_NO_FATAL_FAILURE(Load(values));
  EXPECT_EQ(Position(IDC_PAINT_TOLERANCE), 40);
  EXPECT_EQ(Text(IDC_PAINT_TOLERANCE_LABEL), "40%");
  EXPECT_TRUE(Checked(IDC_PAINT_ADAPTIVE));
  const std::vector<SettingValue> back = Settings();
  EXPECT_EQ(back[2].integer.value, 40 * 65535 / 100);
  EXPECT_EQ(back[3].integer.value, 1);
}

TEST_F(ToolPageValues, APageMadeAfterDrawingShowsTheToolsValues) {
  // The settings go in before any page exists, so this test creates the object and the page itself
  // instead of calling Open.
  ASSERT_EQ(CreateObject(kRectangleTool, IID_IPluginOptions, plugin_.put_void()), S_OK);
  // Five shared records plus the roundness. Indices 0 to 3 stay default-constructed, and only the
  // rotation and roundness are checked afterwards.
  std::vector<SettingValue> values(6);
  values[4] = RealRecord(12.5, 0, 360);
  values[5] = IntegerRecord(7, 0, 100);
  ASSERT_EQ(plugin_->SetSettings(values.data(), 6, FALSE), S_OK);
  ASSERT_EQ(plugin_->CreateOptionPage(&site_, parent_), S_OK);
  page_ = GetWindow(parent_, GW_CHILD);
  EXPECT_EQ(Text(IDC_RECTANGLE_ROUNDNESS_LABEL), "7");
  const std::vector<SettingValue> back = Settings();
  EXPECT_DOUBLE_EQ(back[4].real.value, 12.5);
  EXPECT_EQ(back[5].integer.value, 7);
}

TEST_F(ToolPageValues, RectangleRoundnessAndRotation) {
  ASSERT_NO_FATAL_FAILURE(Open(kRectangleTool));
  std::vector<SettingValue> values = Settings();
  // The half degree would expose a page that rounds the rotation to whole degrees.
  values[4] = RealRecord(30.5, 0, 360);
  values[5] = IntegerRecord(12, 0, 100);
  ASSERT_NO_FATAL_FAILURE(Load(values));
  EXPECT_EQ(Text(IDC_RECTANGLE_ROUNDNESS_LABEL), "12");
  const std::vector<SettingValue> back = Settings();
  EXPECT_DOUBLE_EQ(back[4].real.value, 30.5);
  EXPECT_EQ(back[5].integer.value, 12);
}

}  // namespace
}  // namespace kelv::test
