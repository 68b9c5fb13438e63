// The JSON writer in both layouts.
#include "host/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelv::host {
namespace {

TEST(JsonWriter, QuotesWhatJsonCannotHoldAsItIs) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" c", "\"a \\\"b\\\" c\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {"grad \xc2\xb0", "\"grad \xc2\xb0\""},         // UTF-8 passes through
      {"na\xe9me", "\"na\\ufffdme\""},                // a byte of another encoding
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // an overlong sequence
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xf0\x9f\x98", "\"\\ufffd\\ufffd\\ufffd\""},  // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.text), c.quoted) << c.text;
}

TEST(JsonWriter, CompactSeparatesMembersAndElementsAtEveryDepth) {
  JsonWriter json(JsonLayout::kCompact);
  // The calls chain on one writer, which has to remember at each depth whether a comma is due:
  // none after a key or an opening bracket, one before each later member or element.
  json.BeginObject().Key("a").Number(1).Key("b").BeginArray().Number(2).String("x");
  json.BeginObject().EndObject().BeginArray().EndArray().Null().EndArray();
  // Raw puts its text in as it stands, so "[7]" appears as an array and not as a quoted string.
  json.Key("c").Bool(false).Key("d").Real(0.1).Key("e").Raw("[7]").EndObject();
  EXPECT_EQ(json.str(), R"({"a":1,"b":[2,"x",{},[],null],"c":false,"d":0.1,"e":[7]})");
}

TEST(JsonWriter, IndentedPutsEachValueOnItsOwnLine) {
  // The default layout is the indented one. It writes 0.1 with 17 significant digits where the
  // compact one writes 0.1, keeps empty containers on one line, and ends the text with a newline.
  JsonWriter json;
  json.BeginObject().Key("a").Number(1).Key("b").BeginArray().Real(0.1).BeginObject();
  json.EndObject().EndArray().Key("c").BeginArray().EndArray().EndObject();
  EXPECT_EQ(json.str(),
            "{\n  \"a\": 1,\n  \"b\": [\n    0.10000000000000001,\n    {}\n  ],\n"
            "  \"c\": []\n}\n");
}

TEST(JsonWriter, NumbersThatJsonCannotWriteBecomeNull) {
  for (const JsonLayout layout : {JsonLayout::kCompact, JsonLayout::kIndented}) {
    JsonWriter json(layout);
    const double infinity = std::numeric_limits<double>::infinity();
    // -2.25 is exact in binary, so both layouts write the same digits for it.
    json.BeginArray().Real(infinity).Real(std::numeric_limits<double>::quiet_NaN()).Real(-2.25);
    json.EndArray();
    EXPECT_EQ(json.str(), layout == JsonLayout::kCompact ? "[null,null,-2.25]"
                                                         : "[\n  null,\n  null,\n  -2.25\n]\n");
  }
}

}  // namespace
}  // namespace kelv::host
