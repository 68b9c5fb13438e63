// The studio's JSON writer.
#include "host/studio/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelv::host::studio {
namespace {

// Checks the text the JSON writer produces: escapes in strings, commas between members at
// different depths, and null for numbers JSON has no form for. Calls chain on one JsonText, which
// gathers the text until str() is compared with the expected whole.
TEST(JsonText, QuotesWhatJsonCannotHoldAsItIs) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" c", "\"a \\\"b\\\" c\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"grad \xc2\xb0", "\"grad \xc2\xb0\""},  // UTF-8 passes through
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.text;
}

TEST(JsonText, SeparatesMembersAndElementsAtEveryDepth) {
  JsonText json;
  // After a Key the value follows without a comma, while the next element of an array gets one.
  json.BeginObject().Key("a").Number(1).Key("b").BeginArray().Number(2).String("x");
  json.BeginObject().EndObject().BeginArray().EndArray().Null().EndArray();
  // Raw text goes in unquoted but is separated like other values.
  json.Key("c").Bool(false).Key("d").Real(0.5).Key("e").Raw("[7]").EndObject();
  EXPECT_EQ(json.str(), R"({"a":1,"b":[2,"x",{},[],null],"c":false,"d":0.5,"e":[7]})");
}

TEST(JsonText, NumbersThatJsonCannotWriteBecomeNull) {
  JsonText json;
  const double infinity = std::numeric_limits<double>::infinity();
  json.BeginArray().Real(infinity).Real(std::numeric_limits<double>::quiet_NaN()).Real(-2.25);
  json.EndArray();
  EXPECT_EQ(json.str(), "[null,null,-2.25]");
  EXPECT_EQ(ErrorJson("no \"x\""), R"({"error":"no \"x\""})");
}

}  // namespace
}  // namespace kelv::host::studio
