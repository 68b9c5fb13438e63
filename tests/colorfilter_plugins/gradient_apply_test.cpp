// The gradients through the module: band colours from the settings (red, green, blue,
// alpha per band), code 1002, and the stretch limits of the settings block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/colorfilter_plugins/filter_driver.h"
#include "win32/registry.h"

namespace kelv::test {
namespace {

constexpr int kBandRecords = 66;

// The 66 band records: count, current band, then red, green, blue, alpha of each band.
std::vector<SettingValue> BandSettings(int32_t count, const std::vector<Pixel64>& colours) {
  std::vector<SettingValue> values;
  values.push_back(IntegerRecord(count, 2, 16));
  values.push_back(IntegerRecord(0, 0, count - 1, 0));
  for (int k = 0; k < 16; ++k) {
    const Pixel64 c = k < static_cast<int>(colours.size()) ? colours[k] : Pixel64{};
    values.push_back(IntegerRecord(c.red, 0, 65535));
    values.push_back(IntegerRecord(c.green, 0, 65535));
    values.push_back(IntegerRecord(c.blue, 0, 65535));
    values.push_back(IntegerRecord(c.alpha, 0, 65535));
  }
  return values;
}

std::vector<SettingValue> LinearSettings(int32_t count, const std::vector<Pixel64>& colours,
                                         double angle, double scaling) {
  std::vector<SettingValue> values = BandSettings(count, colours);
  values.push_back(RealRecord(angle, 0, 7200));
  values.push_back(RealRecord(scaling, 0, 1));
  return values;
}

std::vector<SettingValue> EllipticalSettings(int32_t count, const std::vector<Pixel64>& colours,
                                             double xScaling, double yScaling, double xOffset,
                                             double yOffset) {
  std::vector<SettingValue> values = BandSettings(count, colours);
  values.push_back(IntegerRecord(1, 0, 1, 0));
  values.push_back(RealRecord(xScaling, 0, 1));
  values.push_back(RealRecord(yScaling, 0, 1));
  values.push_back(RealRecord(xOffset, -1, 1));
  values.push_back(RealRecord(yOffset, -1, 1));
  return values;
}

const Pixel64 kBlack{0, 0, 0, 65535};
const Pixel64 kWhite{65535, 65535, 65535, 65535};

TEST(GradientApply, SettingCountsAndDefaults) {
  for (auto [xx, expected] : {std::pair{kLinearGradient, 68u}, {kEllipticalGradient, 71u}}) {
    Filter filter(xx);
    ASSERT_TRUE(filter);
    uint32_t count = 0;
    ASSERT_EQ(filter->GetSettingCount(&count), S_OK);
    EXPECT_EQ(count, expected);
    // The defaults paint: two bands, full coverage, code 1002.
    FakeCanvas host(8, 8, kCanvasInfoQuery);
    TestRegion region(0, 0, 8, 8);
    ASSERT_EQ(filter.Apply(host, region), S_OK);
    ASSERT_EQ(host.handedBack.size(), 1u);
    EXPECT_EQ(host.handedBack[0].code, kResultPaint);
    EXPECT_EQ(region.region.resultCode, kResultPaint);
    EXPECT_TRUE(host.requests.empty()) << "gradients read no source pixels";
  }
}

TEST(GradientApply, EmptyRegionHandsNothingBack) {
  for (uint8_t xx : {kLinearGradient, kEllipticalGradient}) {
    Filter filter(xx);
    FakeCanvas host(8, 8, kCanvasInfoQuery);
    TestRegion region(3, 3, 3, 8);
    EXPECT_EQ(filter.Apply(host, region), S_OK);
    EXPECT_TRUE(host.handedBack.empty());
  }
}

TEST(LinearGradientApply, BandChannelsComeFromTheirRecords) {
  Filter linear(kLinearGradient);
  // Band 0 red-ish, band 1 half-transparent blue-green: red 1000, green 2000, blue 3000.
  const Pixel64 first{3000, 2000, 1000, 65535};
  const Pixel64 second{40000, 50000, 7, 32768};
  ASSERT_EQ(linear.Set(LinearSettings(2, {first, second}, 0, 0)), S_OK);
  FakeCanvas host(100, 100, kCanvasInfoQuery);
  TestRegion region(0, 0, 100, 100);
  region.at(50, 0).alpha = 0;
  region.at(60, 99).alpha = 32768;
  ASSERT_EQ(linear.Apply(host, region), S_OK);
  EXPECT_EQ(region.at(10, 0), first);
  // Beyond the start, coverage 0 still gets the band's colour, with alpha 0.
  EXPECT_EQ(region.at(50, 0), (Pixel64{3000, 2000, 1000, 0}));
  // Band alpha 32768 at full coverage: 32768 * 65535 / 65535.
  EXPECT_EQ(region.at(10, 99), second);
  EXPECT_EQ(region.at(60, 99), (Pixel64{40000, 50000, 7, 32768 * 32768 / 65535}));
}

TEST(LinearGradientApply, BlackToWhiteAtAngleZeroRunsDownTheSelection) {
  Filter linear(kLinearGradient);
  ASSERT_EQ(linear.Set(LinearSettings(2, {kBlack, kWhite}, 0, 0)), S_OK);
  FakeCanvas host(100, 100, kCanvasInfoQuery);
  TestRegion region(0, 0, 100, 100);
  ASSERT_EQ(linear.Apply(host, region), S_OK);
  // Default stretch 1.5 + 0.05: 253 per row, mid grey in the middle of the bounds.
  EXPECT_EQ(region.at(0, 50), (Pixel64{32768, 32768, 32768, 65535}));
  EXPECT_EQ(region.at(0, 0), kBlack);
  EXPECT_EQ(region.at(0, 99), kWhite);
  for (int32_t y = 1; y < 100; ++y) EXPECT_GE(region.at(7, y).red, region.at(7, y - 1).red);
  // At 90 degrees the same ramp runs across.
  Filter across(kLinearGradient);
  ASSERT_EQ(across.Set(LinearSettings(2, {kBlack, kWhite}, 90, 0)), S_OK);
  TestRegion turned(0, 0, 100, 100);
  ASSERT_EQ(across.Apply(host, turned), S_OK);
  EXPECT_EQ(turned.at(0, 3), kBlack);
  EXPECT_EQ(turned.at(99, 3), kWhite);
  EXPECT_NEAR(turned.at(50, 3).red, 32768, 300);
}

TEST(LinearGradientApply, BandCountsOutsideTheRangeAreHeldToIt) {
  // 40 bands from stored settings: as many as there are, 16.
  std::vector<Pixel64> colours(16);
  for (int k = 0; k < 16; ++k) colours[k] = Pixel64{0, 0, static_cast<uint16_t>(k * 4000), 65535};
  for (auto [stored, effective] : {std::pair{40, 16}, {1, 2}, {-3, 2}}) {
    Filter linear(kLinearGradient);
    std::vector<SettingValue> values = LinearSettings(stored, colours, 0, 0);
    values[0].integer.maximum = 100;
    ASSERT_EQ(linear.Set(values), S_OK);
    FakeCanvas host(64, 64, kCanvasInfoQuery);
    TestRegion region(0, 0, 64, 64);
    ASSERT_EQ(linear.Apply(host, region), S_OK) << stored;
    // The last row lies beyond the end: the last effective band.
    EXPECT_EQ(region.at(0, 63), colours[effective - 1]) << stored;
    EXPECT_TRUE(region.GuardsIntact());
  }
}

TEST(EllipticalGradientApply, CentreIsBandZeroAndFarPixelsTheLastBand) {
  Filter elliptical(kEllipticalGradient);
  const Pixel64 centre{100, 200, 300, 65535}, middle{9, 9, 9, 65535}, edge{60000, 0, 5, 32768};
  ASSERT_EQ(elliptical.Set(EllipticalSettings(3, {centre, middle, edge}, 0, 0, 0, 0)), S_OK);
  FakeCanvas host(40, 40, kCanvasInfoQuery);
  TestRegion region(0, 0, 40, 40);
  region.at(0, 0).alpha = 0;
  ASSERT_EQ(elliptical.Apply(host, region), S_OK);
  ASSERT_EQ(host.handedBack.size(), 1u);
  EXPECT_EQ(host.handedBack[0].code, kResultPaint);
  EXPECT_EQ(region.at(20, 20), centre);
  // fx = 2 / 20 * 1.8 = 0.18 band per pixel: 12 pixels out is past band 2.
  EXPECT_EQ(region.at(32, 20), edge);
  EXPECT_EQ(region.at(20, 8), edge);
  EXPECT_EQ(region.at(0, 0), TestRegion::Entry(0));  // coverage 0 is left alone
}

TEST(EllipticalGradientApply, OffsetsMoveTheCentreToTheEdges) {
  Filter elliptical(kEllipticalGradient);
  const Pixel64 centre{100, 200, 300, 65535}, edge{60000, 0, 5, 65535};
  // X offset -1: the left edge; Y offset +1: the top edge.
  ASSERT_EQ(elliptical.Set(EllipticalSettings(2, {centre, edge}, 0, 0, -1, 1)), S_OK);
  FakeCanvas host(40, 40, kCanvasInfoQuery);
  TestRegion region(0, 0, 40, 40);
  ASSERT_EQ(elliptical.Apply(host, region), S_OK);
  EXPECT_EQ(region.at(0, 0), centre);
  EXPECT_EQ(region.at(39, 39), edge);
}

// ---------------------------------------------------------------------------------
// Stretch limits from the registry. The module reads them once, when it starts, so these
// tests write the registry before loading it; each runs in a process of its own.
// ---------------------------------------------------------------------------------

bool ModuleAlreadyLoaded() {
  return GetModuleHandleA(KELV_MODULE_PATH) != nullptr;
}

void WriteStretch(const char* group, const char* name, double value, DWORD type = REG_BINARY,
                  DWORD size = 8) {
  char path[260];
  std::snprintf(path, sizeof(path), "Software\\Talix\\Kelvane_Main\\Tools\\%s", group);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  EXPECT_EQ(RegSetValueExA(key, name, 0, type, bytes, size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(GradientStretchLimits, LinearLimitsComeFromTheSettingsBlock) {
  if (ModuleAlreadyLoaded()) GTEST_SKIP() << "the module started earlier in this process";
  // o = (1 - 0) * 0.95 + 0.05 = 1: 163 per row on a 100-pixel square (trunc(163.84)).
  WriteStretch("Clf.LinearGradient", "Stretch.Max", 0.95);
  WriteStretch("Clf.LinearGradient", "Stretch.Min", 0.05);
  Filter linear(kLinearGradient);
  ASSERT_EQ(linear.Set(LinearSettings(2, {kBlack, kWhite}, 0, 0)), S_OK);
  FakeCanvas host(100, 100, kCanvasInfoQuery);
  TestRegion region(0, 0, 100, 100);
  ASSERT_EQ(linear.Apply(host, region), S_OK);
  // Row 0: G = 8192 - 163 * 50 = 42, inside the range (at the defaults it is black).
  EXPECT_EQ(region.at(0, 0).red, static_cast<uint16_t>(65535u * (42u << 2) / 65535u));
  EXPECT_EQ(region.at(0, 1).red, static_cast<uint16_t>(65535u * (205u << 2) / 65535u));
}

TEST(GradientStretchLimits, LinearLimitsOfAnotherTypeOrSizeAreIgnored) {
  if (ModuleAlreadyLoaded()) GTEST_SKIP() << "the module started earlier in this process";
  WriteStretch("Clf.LinearGradient", "Stretch.Max", 0.95, REG_DWORD, 8);
  WriteStretch("Clf.LinearGradient", "Stretch.Min", 0.05, REG_BINARY, 4);
  Filter linear(kLinearGradient);
  ASSERT_EQ(linear.Set(LinearSettings(2, {kBlack, kWhite}, 0, 0)), S_OK);
  FakeCanvas host(100, 100, kCanvasInfoQuery);
  TestRegion region(0, 0, 100, 100);
  ASSERT_EQ(linear.Apply(host, region), S_OK);
  EXPECT_EQ(region.at(0, 17), kBlack);  // the defaults' 253 per row
  EXPECT_EQ(region.at(0, 50), (Pixel64{32768, 32768, 32768, 65535}));
  EXPECT_NE(region.at(0, 18).red, 0);
}

TEST(GradientStretchLimits, EllipticalLimitsComeFromTheSettingsBlock) {
  if (ModuleAlreadyLoaded()) GTEST_SKIP() << "the module started earlier in this process";
  // Horizontally fx = C * 1.0, vertically fy = C * 0.5 (scalings 0: the maxima count).
  WriteStretch("Clf.EllipticalGradient", "StretchX.Min", 0.2);
  WriteStretch("Clf.EllipticalGradient", "StretchX.Max", 1.0);
  WriteStretch("Clf.EllipticalGradient", "StretchY.Min", 0.1);
  WriteStretch("Clf.EllipticalGradient", "StretchY.Max", 0.5);
  Filter elliptical(kEllipticalGradient);
  const Pixel64 centre{0, 0, 0, 65535}, edge{65535, 65535, 65535, 65535};
  ASSERT_EQ(elliptical.Set(EllipticalSettings(2, {centre, edge}, 0, 0, 0, 0)), S_OK);
  FakeCanvas host(40, 40, kCanvasInfoQuery);
  TestRegion region(0, 0, 40, 40);
  ASSERT_EQ(elliptical.Apply(host, region), S_OK);
  // C = 1 / 20: 10 pixels across is J = 0.5, 10 pixels down J = 0.25.
  EXPECT_EQ(region.at(30, 20).red, static_cast<uint16_t>(65535u * 32767u / 65535u));
  EXPECT_EQ(region.at(20, 30).red, static_cast<uint16_t>(65535u * 16383u / 65535u));
}

}  // namespace
}  // namespace kelv::test
