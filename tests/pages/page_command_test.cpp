// kelvane page as a user runs it: the rendered page, the printed settings, the actions and
// the errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/image.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// Each test has its own fixture object, so the runs within one test share dir_ and the registry
// path in it.
class PageCommand : public testing::Test {
 protected:
  // Callers pass what follows the subcommand. An empty list therefore runs a bare "page", which is
  // the usage case in ClearErrors.
  CommandResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"page"};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommand(KELV_KELVANE_PATH, all, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  TempDir dir_;
};

// The columns of dark (text) pixels, as a left and right bound.
std::pair<int, int> InkColumns(const host::Image& image) {
  // Both bounds are inclusive. They start crossed, so an image without dark pixels returns left =
  // width and right = -1, which the caller detects with left < right.
  int left = image.width, right = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Pixel64& p = image.at(x, y);
      // The channels have 16 bits; the shift brings them to 0..255. A sum under 300 means an
      // average under 100, so a grey of 192 (576) is background and black (0) is ink.
      if ((p.red >> 8) + (p.green >> 8) + (p.blue >> 8) < 300) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST_F(PageCommand, NoSettingsPageIsRenderedCentredAtEverySize) {
  struct Case {
    std::vector<std::string> size;
    int width;
    int height;
  };
  // The empty size passes no --size at all, so the first case pins the default page of 159 by 245.
  const Case cases[] = {
      {{}, 159, 245}, {{"--size", "320x100"}, 320, 100}, {{"--size", "130x300"}, 130, 300}};
  for (const Case& c : cases) {
    // The cases write to the same path. As their sizes differ, a picture left from the previous
    // run would fail the width and height checks.
    std::string png = dir_.file("page.png");
    std::vector<std::string> args = {"BMPDrawCF", "--png", png};
    args.insert(args.end(), c.size.begin(), c.size.end());
    CommandResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The output is compared whole, so an extra line fails too. The plug-in is asked for by its
    // short name and printed with its prefix.
    EXPECT_EQ(r.out,
              "plugin: TALIX.BMPDrawCF\n"
              "settings changed: 1\n"
              "settings: 0\n");
    host::Image image;
    std::string error;
    ASSERT_TRUE(host::ReadPngImage(png, image, error)) << error;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    auto [left, right] = InkColumns(image);
    ASSERT_LT(left, right) << "no text on the page";
    // For the default width of 159 the target is 79, so the middle of the ink may lie from 76 to
    // 82.
    EXPECT_NEAR((left + right) / 2, c.width / 2, 3) << c.width << "x" << c.height;
  }
}

TEST_F(PageCommand, JsonOutput) {
  CommandResult r = Run({"TRNFade", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"plugin\": \"TALIX.TRNFade\""), std::string::npos) << r.out;
  // No --png was given, and the key is still printed, with null as its value.
  EXPECT_NE(r.out.find("\"png\": null"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"settingsChanged\": 1"), std::string::npos) << r.out;
}

TEST_F(PageCommand, ExportFiltersShowTheFormatPageBesideTheirOwn) {
  std::string png = dir_.file("export.png");
  // Pick the first format PNG export offers (1-bit) and type a colour count.
  CommandResult r = Run({"PNGExport", "--png", png, "--pick", "101", "0", "--type", "103", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("settings: 9\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  0: integer 0 "), std::string::npos) << r.out;
  // The space after the number is part of the search: without it, "integer 2" would also match 20
  // or 256. The picked index 0 shows up in setting 0 and the typed 2 in setting 2.
  EXPECT_NE(r.out.find("  2: integer 2 "), std::string::npos) << r.out;
  host::Image image;
  std::string error;
  ASSERT_TRUE(host::ReadPngImage(png, image, error)) << error;
  // The picture holds two pages of the default width and 4 more pixels: 2 * 159 + 4 = 322.
  EXPECT_EQ(image.width, 2 * 159 + 4);
}

TEST_F(PageCommand, SetChangesARecordThroughSetSettings) {
  // The record is addressed by its index: "2=16" puts 16 in setting 2, the one ClearErrors lists
  // as colors.
  CommandResult r = Run({"BMPExport", "--set", "2=16"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  2: integer 16 "), std::string::npos) << r.out;
}

// Where an action takes a control id it takes the name of the setting the control shows
// (from the plug-in's rows), to the same effect; --set takes names too.
TEST_F(PageCommand, SettingNamesStandForTheirControls) {
  // Names match in either case, as "Contrast" and "contrast" show. The --set pair differs from the
  // others: its second form uses the index 1 of the setting, not a control id. The blur row gives
  // no number in its line, so there the comparison of the two outputs does the work.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> byId;  // the same with the control id
    const char* line;               // in the printed settings
  } cases[] = {
      {{"BMPBrConCF", "--slide", "brightness", "70"},
       {"BMPBrConCF", "--slide", "1051", "70"},
       "  0: integer 70 range 0..100"},
      {{"BMPBrConCF", "--slide", "Contrast", "20"},
       {"BMPBrConCF", "--slide", "1052", "20"},
       "  1: integer 20 range 0..100"},
      {{"BMPBrConCF", "--key", "contrast", "right"},
       {"BMPBrConCF", "--key", "1052", "right"},
       "  1: integer 51 range 0..100"},
      {{"BMPBrConCF", "--set", "contrast=80"},
       {"BMPBrConCF", "--set", "1=80"},
       "  1: integer 80 range 0..100"},
      {{"BMPGaussianBlurCF", "--slide", "radius", "30"},
       {"BMPGaussianBlurCF", "--slide", "1178", "30"},
       "  0: integer "},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << c.args[2] << ": " << r.err;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args[2] << "\n" << r.out;
    // The whole output must agree, not just the one line. One press of the right key gives 51 by
    // name and again by id, so what the first run set must not carry over into the second.
    CommandResult byId = Run(c.byId);
    ASSERT_EQ(byId.status, 0) << c.byId[2] << ": " << byId.err;
    EXPECT_EQ(r.out, byId.out) << c.args[2];
  }
}

// The JSON object that follows `key` in text, as far as its closing brace.
std::string ObjectWith(const std::string& text, const std::string& key) {
  // This is a plain text search, not a JSON parser: it goes back to the nearest opening brace and
  // forward to the first closing one. It therefore suits flat objects only, and the key must lie
  // inside one. A key that is absent gives an empty string.
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t open = text.rfind('{', at);
  return text.substr(open, text.find('}', at) - open + 1);
}

TEST_F(PageCommand, JsonListsThePagesControlsAndTheSettingsTheyShow) {
  CommandResult r = Run({"BMPBrConCF", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The comma that ends each id keeps 1051 from matching a longer number that begins with the same
  // digits. The fields are looked for one by one, so their order within the object does not
  // matter.
  struct Case {
    const char* id;
    std::vector<const char*> fields;
  } cases[] = {
      {"\"id\": 1051,",
       {"\"page\": \"option\"", "\"kind\": \"slider\"", "\"setting\": 0",
        "\"caption\": \"Brightness:\"", "\"labelText\": \"0%\"", "\"settingName\": \"brightness\"",
        "\"visible\": true"}},
      {"\"id\": 1053,",
       {"\"class\": \"Static\"", "\"text\": \"0%\"", "\"kind\": \"label\"",
        "\"settingName\": \"brightness\""}},
      {"\"id\": 1052,",
       {"\"kind\": \"slider\"", "\"settingName\": \"contrast\"", "\"caption\": \"Contrast:\""}},
  };
  // Cutting the text here keeps the ids from matching anything printed before the controls. If the
  // key were absent, substr would throw and the test would fail.
  const std::string controls = r.out.substr(r.out.find("\"controls\""));
  for (const Case& c : cases) {
    const std::string object = ObjectWith(controls, c.id);
    ASSERT_FALSE(object.empty()) << c.id << "\n" << r.out;
    for (const char* field : c.fields) {
      EXPECT_NE(object.find(field), std::string::npos) << c.id << " " << field << "\n" << object;
    }
  }
  EXPECT_NE(controls.find("\"text\": \"Brightness:\""), std::string::npos) << controls;
  // The settings carry their names.
  EXPECT_NE(ObjectWith(r.out, "\"index\": 1,").find("\"name\": \"contrast\""), std::string::npos)
      << r.out;
  // A plug-in without rows still lists its page's windows, with no settings named.
  CommandResult plain = Run({"BMPExport", "--json"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("\"controls\": ["), std::string::npos);
  EXPECT_NE(plain.out.find("\"page\": \"format\""), std::string::npos);
}

// The message is a piece that must occur in the error output, not the whole of it.
struct ErrorCase {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(PageCommand, ClearErrors) {
  // Several rows pair a valid part with a bad one, so the message has to name the right culprit:
  // in "--key 1215 f13" the control exists and the key is at fault, while in "--slide 1215 3" the
  // control exists but is of the wrong kind.
  const ErrorCase cases[] = {
      {{}, "usage: kelvane page"},
      {{"NoSuchPlugin"}, "NoSuchPlugin"},
      {{"BMPDrawCF", "--click", "4321"}, "the page has no control 4321"},
      {{"BMPDrawCF", "--click", "x"}, "'x' is not a control id (the plug-in names no settings)"},
      {{"BMPBrConCF", "--slide", "bright", "70"},
       "'bright' is not a control id or the name of a setting; the settings are brightness (0), "
       "contrast (1)"},
      {{"BMPBrConCF", "--set", "0=inf"},
       "setting 'brightness' (0) takes a whole number from 0 to 100, not 'inf'"},
      {{"BMPBrConCF", "--set", "level=3"},
       "there is no setting 'level'; the settings are brightness (0), contrast (1)"},
      {{"BMPBrConCF", "--color", "brightness", "red"},
       "--color brightness: a colour is RRGGBB or RRGGBBAA in hexadecimal, not 'red'"},
      {{"BMPDrawCF", "--size", "0x10"}, "--size wants WIDTHxHEIGHT"},
      {{"BMPDrawCF", "--slide", "1215", "3"}, "control 1215 is not a slider"},
      {{"BMPDrawCF", "--key", "1215", "f13"}, "unknown key 'f13'"},
      {{"BMPDrawCF", "--set", "0=1"}, "no settings to set"},
      {{"BMPExport", "--set", "12=1"},
       "there is no setting 12; the settings are format (0), transparency (1), colors (2)"},
      {{"BMPExport", "--set", "0=seven"},
       "setting 'format' (0) takes a whole number from 0 to 11, not 'seven'"},
      {{"BMPDrawCF", "--frobnicate"}, "unknown option --frobnicate"},
      {{"BMPDrawCF", "--type", "1215"}, "--type needs 2 values"},
  };
  for (const ErrorCase& c : cases) {
    CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing may reach standard output on an error, so a run must not print part of a result
    // before it fails.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
}  // namespace kelv::test
