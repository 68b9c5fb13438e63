// The command line's readable settings: colours into four records (--set INDEX=#...),
// gradient bands (--band), fill choices (--fill) and where a page's fill records lie;
// and the region margin of the filters whose hand-backs spread past their regions.
#include <gtest/gtest.h>

#include <cmath>

#include "server/interface_ids.h"
#include "tests/canvas/filter_setup.h"

namespace kelv::host::module_filters {
namespace {

// The range matters as much as the value, because an assignment is checked against it: 65535 is
// refused by a record made with -4000 to 4000. Fields not set here stay zero through the empty
// braces.
SettingValue Integer(int32_t value, int32_t minimum, int32_t maximum) {
  SettingValue v{};
  v.type = kSettingInteger;
  v.continuous = 1;
  v.enabled = 1;
  v.integer.value = value;
  v.integer.minimum = minimum;
  v.integer.maximum = maximum;
  return v;
}

// Unlike Integer, this leaves continuous and enabled at zero. A record of this type cannot be a
// colour channel or a band record, which the refusal tests below rely on.
SettingValue Real(double value, double minimum, double maximum) {
  SettingValue v{};
  v.type = kSettingReal;
  v.real.value = value;
  v.real.minimum = minimum;
  v.real.maximum = maximum;
  return v;
}

// Every value of a list as text, to see that a refusal changed nothing.
std::vector<std::string> Values(const SettingList& list) {
  // Text gives integer and real records one comparable form, so a single vector comparison covers
  // the whole list, whatever the types in it.
  std::vector<std::string> values;
  for (uint32_t i = 0; i < list.size(); ++i) values.push_back(SettingValueText(list[i]));
  return values;
}

// A move-like list: two offsets, then a fill choice (mode 0..5 and four channels).
SettingList MoveLike() {
  // By index: 0 and 1 are the offsets, 2 is the mode, 3 to 6 are red, green, blue and alpha. The
  // colour starts as opaque black. Index 6 is the last, so a colour can start no later than 3.
  const SettingValue records[] = {Integer(0, -4000, 4000), Integer(0, -4000, 4000),
                                  Integer(0, 0, 5),        Integer(0, 0, 65535),
                                  Integer(0, 0, 65535),    Integer(0, 0, 65535),
                                  Integer(65535, 0, 65535)};
  return SettingList(records, 7);
}

// A gradient-like list: the band records, then an angle and a scaling.
SettingList GradientLike(int32_t bands = 2) {
  // Record 0 is the band count and record 1 a 0 or 1 choice. Records 2 to 65 hold 16 bands of four
  // channels whatever the count says, so the reals land at 66 and 67. The values 1000 + k all
  // differ, so a write to the wrong band shows up.
  std::vector<SettingValue> records = {Integer(bands, 2, 16), Integer(0, 0, 1)};
  for (int k = 0; k < 64; ++k) records.push_back(Integer(1000 + k, 0, 65535));
  records.push_back(Real(0, 0, 7200));
  records.push_back(Real(0, 0, 1));
  return SettingList(records.data(), static_cast<uint32_t>(records.size()));
}

// One assignment in the form INDEX=VALUE. On success only the records listed in values are
// checked; on refusal error need only occur somewhere in the message.
struct ColourCase {
  const char* assignment;
  bool ok;
  std::vector<std::pair<size_t, int32_t>> values;  // when ok
  const char* error;                               // when not: part of the message
};

// Each two-digit channel is widened to 16 bits by repeating the byte, that is times 257: 0x80
// becomes 0x8080 and 0xff becomes 65535. Six digits leave the alpha opaque.
TEST(ColourSettingTest, HashValuesFillFourRecords) {
  // Two refusals look alike but differ. From 4 the colour would need records 4 to 7, and 7 does
  // not exist. From 0 there are four whole-number records, but red 65535 does not fit the offset's
  // range.
  const ColourCase cases[] = {
      {"3=#ff8000", true, {{3, 65535}, {4, 0x8080}, {5, 0}, {6, 65535}}, ""},
      {"3=#10203040", true, {{3, 0x1010}, {4, 0x2020}, {5, 0x3030}, {6, 0x4040}}, ""},
      // Plain values still work beside colours.
      {"2=4", true, {{2, 4}}, ""},
      {"4=#ff0000", false, {}, "setting 4 starts no colour: a colour takes four settings"},
      {"0=#ff0000", false, {}, "setting 0 takes a whole number from -4000 to 4000, not '65535'"},
      {"3=#ff00", false, {}, "setting 3: a colour is RRGGBB or RRGGBBAA"},
      {"3=#gg0000", false, {}, "setting 3: a colour is RRGGBB or RRGGBBAA"},
      {"9=#ff0000", false, {}, "there is no setting 9; the settings are 0 to 6"},
      {"5=#ff0000", false, {}, "setting 5 starts no colour"},
      {"x=#ff0000", false, {}, "there is no setting 'x'"},
  };
  // Each case gets a fresh list, so an accepted assignment cannot influence the next case.
  for (const ColourCase& c : cases) {
    SettingList list = MoveLike();
    const std::vector<std::string> before = Values(list);
    std::string error;
    EXPECT_EQ(ApplySettingAssignment(list, SettingGuide(), c.assignment, error), c.ok)
        << c.assignment << ": " << error;
    if (c.ok) {
      for (const auto& [index, value] : c.values) {
        EXPECT_EQ(list[index].integer.value, value) << c.assignment << " record " << index;
      }
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.assignment << ": " << error;
      // A refusal must be all or nothing: no channel may be left written when the assignment as a
      // whole fails.
      EXPECT_EQ(Values(list), before) << c.assignment;
    }
  }
}

TEST(ColourSettingTest, ARealAmongTheFourIsRefused) {
  SettingList list = GradientLike();
  const std::vector<std::string> before = Values(list);
  std::string error;
  // A colour at 64 would cover 64 to 67. The first two are whole numbers and 66 is the angle, so
  // the message must name 66 and not the index that was typed.
  EXPECT_FALSE(ApplySettingAssignment(list, SettingGuide(), "64=#ffffff", error));
  EXPECT_EQ(error,
            "setting 64 starts no colour: setting 66 is not a whole number (a colour takes "
            "four whole-number settings)");
  EXPECT_EQ(Values(list), before);
}

// For refused cases count, first and rgba are placeholders and are not looked at.
struct BandCase {
  const char* assignment;
  bool ok;
  int32_t count;  // number of bands after
  size_t first;   // the band's red record
  int32_t rgba[4];
  const char* error;
};

TEST(BandSettingTest, BandsAreCountedFromOneAndRaiseTheCount) {
  // Band K has its red record at 2 + 4 * (K - 1): band 3 starts at 10 and band 16 at 62, ending at
  // 65. The list starts with two bands, so setting band 3 raises the count to 3, while setting
  // band 1 leaves it at 2.
  const BandCase cases[] = {
      {"1=#ff0000", true, 2, 2, {65535, 0, 0, 65535}, ""},
      {"2=#00ff0080", true, 2, 6, {0, 65535, 0, 0x8080}, ""},
      {"3=#0000ff", true, 3, 10, {0, 0, 65535, 65535}, ""},
      {"16=#ffffff", true, 16, 62, {65535, 65535, 65535, 65535}, ""},
      {"0=#ff0000", false, 0, 0, {}, "--band: the bands are numbered 1 to 16, not 0"},
      {"17=#ff0000", false, 0, 0, {}, "--band: the bands are numbered 1 to 16, not 17"},
      {"one=#ff0000", false, 0, 0, {}, "--band takes K=#RRGGBB[AA] with a band number"},
      {"2", false, 0, 0, {}, "--band takes K=#RRGGBB[AA] with a band number, not '2'"},
      {"2=red", false, 0, 0, {}, "--band 2: a colour is RRGGBB or RRGGBBAA in hexadecimal"},
  };
  for (const BandCase& c : cases) {
    SettingList list = GradientLike();
    ASSERT_TRUE(HasColourBands(list));
    const std::vector<std::string> before = Values(list);
    std::string error;
    EXPECT_EQ(ApplyBandOverride(list, SettingGuide(), c.assignment, error), c.ok)
        << c.assignment << ": " << error;
    if (c.ok) {
      EXPECT_EQ(list[0].integer.value, c.count) << c.assignment;
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[c.first + i].integer.value, c.rgba[i]) << c.assignment << " " << i;
      }
      // The other bands keep their colours.
      for (size_t r = 2; r < 66; ++r) {
        // Skips the four channels just checked. The loop starts at 2 because record 0, the count,
        // may rightly have changed.
        if (r >= c.first && r < c.first + 4) continue;
        EXPECT_EQ(SettingValueText(list[r]), before[r]) << c.assignment << " " << r;
      }
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.assignment << ": " << error;
      EXPECT_EQ(Values(list), before) << c.assignment;
    }
  }
}

TEST(BandSettingTest, AHigherCountStaysAndOnlyGradientsHaveBands) {
  // Starts with five bands, so setting band 2 must not lower the count to 2.
  SettingList list = GradientLike(5);
  std::string error;
  ASSERT_TRUE(ApplyBandOverride(list, SettingGuide(), "2=#123456", error)) << error;
  EXPECT_EQ(list[0].integer.value, 5);

  SettingList move = MoveLike();
  EXPECT_FALSE(HasColourBands(move));
  EXPECT_FALSE(ApplyBandOverride(move, SettingGuide(), "1=#ff0000", error));
  EXPECT_EQ(error, "--band: the plug-in has no colour bands (only the gradients have)");
  // Band-sized lists of another shape are not taken for bands.
  std::vector<SettingValue> records(70, Integer(0, 0, 65535));
  EXPECT_FALSE(HasColourBands(SettingList(records.data(), 70)));
  // Only the first record changes here, and its range of 2 to 16 is what turns the same 70 records
  // into a band list. The real put at 40 then falls among the channel records and undoes that.
  records[0] = Integer(2, 2, 16);
  EXPECT_TRUE(HasColourBands(SettingList(records.data(), 70)));
  records[40] = Real(0, 0, 1);
  EXPECT_FALSE(HasColourBands(SettingList(records.data(), 70)));
}

TEST(FillSettingTest, ModesByNumberOrName) {
  // The expected value -1 means the text is no mode. Case does not matter, a space, hyphen or
  // underscore may join the words, and the first word alone is enough. A longer word that merely
  // begins with a mode's name, such as keepx, is not accepted.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"5", 5},
      {"6", -1},
      {"-1", -1},
      {"transparent", 0},
      {"Keep", 1},
      {"keep original", 1},
      {"keep-original", 1},
      {"COLOR", 2},
      {"replace", 3},
      {"Replace color", 3},
      {"replace_color", 3},
      {"wrap", 4},
      {"wrap-around", 4},
      {"tile", 5},
      {"", -1},
      {"sideways", -1},
      {"keepx", -1},
      {"1.5", -1},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(ParseFillMode(text), mode) << text;
}

// Here error is the whole message, compared for equality, unlike the substrings in the colour and
// band cases.
struct FillCase {
  const char* text;
  bool ok;
  int32_t mode;
  int32_t rgba[4];
  const char* error;
};

TEST(FillSettingTest, TheModeMustBeOfferedAndTheColourIsOptional) {
  // Bit m of the mask offers mode m: 31 is 1 + 2 + 4 + 8 + 16. Tile would need bit 5, worth 32, so
  // it is refused although the mode record's own range goes up to 5.
  const FillRecords fill{2, 31};  // modes 0 to 4, as the move page offers
  // Cases without a colour expect the opaque black the list started with. The # before the digits
  // may be left out. With an empty mode the message is about the mode, even though the colour
  // after it is well formed.
  const FillCase cases[] = {
      {"wrap", true, 4, {0, 0, 0, 65535}, ""},
      {"1", true, 1, {0, 0, 0, 65535}, ""},
      {"color,#102030", true, 2, {0x1010, 0x2020, 0x3030, 65535}, ""},
      {"color,ff000080", true, 2, {65535, 0, 0, 0x8080}, ""},
      {"tile",
       false,
       0,
       {},
       "--fill: the fill choice offers transparent (0), keep (1), "
       "color (2), replace (3), wrap (4), not tile (5)"},
      {"sideways",
       false,
       0,
       {},
       "--fill takes MODE[,#RRGGBB[AA]] with MODE one of "
       "transparent (0), keep (1), color (2), replace (3), wrap (4), "
       "not 'sideways'"},
      {"color,#12",
       false,
       0,
       {},
       "--fill: a colour is RRGGBB or RRGGBBAA in hexadecimal, not '#12'"},
      {",#123456",
       false,
       0,
       {},
       "--fill takes MODE[,#RRGGBB[AA]] with MODE one of "
       "transparent (0), keep (1), color (2), replace (3), wrap (4), "
       "not ''"},
  };
  for (const FillCase& c : cases) {
    SettingList list = MoveLike();
    const std::vector<std::string> before = Values(list);
    std::string error;
    EXPECT_EQ(ApplyFillOverride(list, SettingGuide(), fill, c.text, error), c.ok)
        << c.text << ": " << error;
    if (c.ok) {
      EXPECT_EQ(list[2].integer.value, c.mode) << c.text;
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[3 + i].integer.value, c.rgba[i]) << c.text << " " << i;
      }
      // The offset before the fill records must not be touched.
      EXPECT_EQ(list[0].integer.value, 0) << c.text;
    } else {
      EXPECT_EQ(error, c.error) << c.text;
      EXPECT_EQ(Values(list), before) << c.text;
    }
  }
  // Records that do not fit the list.
  SettingList list = MoveLike();
  std::string error;
  // A fill choice takes five records, the mode and four channels. From 3 they would run to 7, past
  // the last index 6. Keep is offered by the mask, so the position alone causes the refusal.
  EXPECT_FALSE(ApplyFillOverride(list, SettingGuide(), FillRecords{3, 31}, "keep", error));
  EXPECT_EQ(error, "--fill: the fill choice's records are not in the settings");
}

struct LayoutCase {
  const char* word;
  std::vector<std::pair<uint32_t, uint32_t>> fills;  // first record, choice mask
};

TEST(SettingsLayoutTest, FillRecordsAreFoundWhereThePageStoresThem) {
  // The masks read as sums of mode bits: 47 is 1 + 2 + 4 + 8 + 32, every mode but wrap (4), and 13
  // is 1 + 4 + 8, which leaves transparent, color and replace. An empty list means the filter has
  // no fill choice.
  const LayoutCase cases[] = {
      {"BMPMoveCF", {{2, 31}}},    {"BMPSizeCF", {{3, 47}}}, {"BMPRotateCF", {{2, 47}}},
      {"BMPFadeCF", {{1, 13}}},    {"BMPShadowCF", {}},      {"BMPLinearGradCF", {}},
      {"BMPEllipticalGradCF", {}}, {"BMPFlipCF", {}},        {"BMPMirrorCF", {}},
  };
  for (const LayoutCase& c : cases) {
    FilterSetup setup;
    ASSERT_TRUE(Prepare(c.word, {}, setup));
    // This has to be an ASSERT, since the loop below indexes both lists by the same i.
    ASSERT_EQ(setup.layout.fills.size(), c.fills.size()) << c.word;
    for (size_t i = 0; i < c.fills.size(); ++i) {
      EXPECT_EQ(setup.layout.fills[i].first, c.fills[i].first) << c.word;
      EXPECT_EQ(setup.layout.fills[i].choiceMask, c.fills[i].second) << c.word;
      // The host's fill control starts at the first mode offered, opaque black.
      const uint32_t first = c.fills[i].first;
      // Every mask above includes bit 0, so the first mode offered is 0 in each case. The record
      // at first + 4 is the alpha.
      EXPECT_EQ(setup.settings[first].integer.value, 0) << c.word;
      EXPECT_EQ(setup.settings[first + 4].integer.value, 65535) << c.word;
    }
  }
}

TEST(SettingsLayoutTest, GradientsAreKnownByTheirBandRecords) {
  for (const char* word : {"BMPLinearGradCF", "BMPEllipticalGradCF"}) {
    FilterSetup setup;
    ASSERT_TRUE(Prepare(word, {}, setup));
    EXPECT_TRUE(HasColourBands(setup.settings)) << word;
  }
  // These filters have settings of their own, so it is the shape of the list that must tell them
  // from gradients.
  for (const char* word : {"BMPShadowCF", "BMPMoveCF", "BMPColorizeCF"}) {
    FilterSetup setup;
    ASSERT_TRUE(Prepare(word, {}, setup));
    EXPECT_FALSE(HasColourBands(setup.settings)) << word;
  }
}

TEST(RegionMarginTest, OnlyTheShadowReachesPastItsBounds) {
  const CLSID shadow = PluginClsid(0x21);
  // Puts the blur in record 2 of seven; the other records are filler.
  auto withBlur = [](SettingValue blur) {
    std::vector<SettingValue> records(7, Integer(0, -1000, 1000));
    records[2] = blur;
    return SettingList(records.data(), 7);
  };
  const SettingList blur32 = withBlur(Real(3.2, 0, 100));
  const SettingList blur0 = withBlur(Real(0, 0, 100));
  const SettingList negative = withBlur(Real(-5, 0, 100));
  const SettingList huge = withBlur(Real(1e12, 0, 100));
  const SettingList integer = withBlur(Integer(6, 0, 100));
  // The blur is scaled first and rounded up afterwards: 3.2 * 2.0 is 6.4, giving 7, whereas
  // rounding first would give 8.
  EXPECT_EQ(RegionMargin(shadow, &blur32, 1.0), 4);
  EXPECT_EQ(RegionMargin(shadow, &blur32, 2.0), 7);
  EXPECT_EQ(RegionMargin(shadow, &blur0, 1.0), 0);
  // A negative blur counts by its size, an enormous one is capped at 4000, and a whole-number
  // record works as well as a real one.
  EXPECT_EQ(RegionMargin(shadow, &negative, 1.0), 5);
  EXPECT_EQ(RegionMargin(shadow, &huge, 1.0), 4000);
  EXPECT_EQ(RegionMargin(shadow, &integer, 1.0), 6);
  // Without settings the margin is 100 and not 0, so a missing list is not treated as no blur.
  EXPECT_EQ(RegionMargin(shadow, nullptr, 1.0), 100);
  // The same list that gave the shadow a margin of 4 is passed, so the 0 can only come from the
  // class id.
  for (uint8_t other : {0x37, 0x1B, 0x1C, 0x1D}) {
    EXPECT_EQ(RegionMargin(PluginClsid(other), &blur32, 1.0), 0) << int(other);
  }
}

}  // namespace
}  // namespace kelv::host::module_filters
