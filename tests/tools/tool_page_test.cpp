// The tools' page 151: reading it gives the records that do not hold the tool's object
// yet their declared empty form, and keeps those that do.
#include "tools/tool_page.h"

#include <gtest/gtest.h>

#include "support/page_fixture.h"
#include "support/setting_records.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

class ToolPageTest : public PluginPageTest {
 protected:
  ToolPageTest() : PluginPageTest(200, 300) {}
};

TEST_F(ToolPageTest, LineCoordinatesAreIntegerRecords) {
  ASSERT_NO_FATAL_FAILURE(Open(kLineTool));
  const Record zero{kSettingInteger, 0, -4000, 4000, 0};
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), {zero, zero, zero, zero}));
  // A record of another type becomes the empty form; a line coordinate is kept as it is,
  // beyond the records' range too.
  ASSERT_NO_FATAL_FAILURE(
      Load({RealRecord(2.5, 0, 9), IntegerRecord(123456, -4000, 4000, 0),
            IntegerRecord(7, -4000, 4000, 0), IntegerRecord(8, -4000, 4000, 0)}));
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), {zero,
                                                     {kSettingInteger, 123456, -4000, 4000, 0},
                                                     {kSettingInteger, 7, -4000, 4000, 0},
                                                     {kSettingInteger, 8, -4000, 4000, 0}}));
}

TEST_F(ToolPageTest, PixelPointListStartsEmpty) {
  ASSERT_NO_FATAL_FAILURE(Open(kPixelTool));
  const auto values = Settings();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].type, kSettingBytes);
  EXPECT_EQ(values[0].bytes.count, 0u);
  EXPECT_EQ(values[0].continuous, 0);
  EXPECT_EQ(values[0].enabled, 1);
}

}  // namespace
}  // namespace kelv::test
