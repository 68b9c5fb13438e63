// The drop shadow through the module: the selection's coverage read around the region,
// blurred, offset and coloured, handed back on a record of its own with code 1015.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

std::vector<SettingValue> ShadowSettings(int32_t horizontal, int32_t vertical, double blur,
                                         Pixel64 colour) {
  return {IntegerRecord(horizontal, -1000, 1000),
          IntegerRecord(vertical, -1000, 1000),
          RealRecord(blur, 0, 100),
          IntegerRecord(colour.red, 0, 65535),
          IntegerRecord(colour.green, 0, 65535),
          IntegerRecord(colour.blue, 0, 65535),
          IntegerRecord(colour.alpha, 0, 65535)};
}

// The whole documented computation, from the selection's coverage, for one pixel of the
// shadow record: R's rectangle (left, top) and size, offset (dx, dy), radius o.
struct ShadowReference {
  const FakeSelection& selection;
  int64_t left, top, width, height, dx, dy, o;
  Pixel64 colour;

  Pixel64 At(int64_t i, int64_t j) const {
    const int64_t n = 2 * o + 1;
    const double g = n * 0.5;
    std::vector<uint32_t> k(n);
    uint32_t sum = 0;
    for (int64_t t = 0; t < n; ++t) {
      k[t] = static_cast<uint32_t>(255 * std::exp(-std::pow((t - g) * 1.3 / g, 2)));
      sum += k[t];
    }
    // Blurred coverage at R's pixel (i, j): the vertical pass over horizontal sums, with
    // the taps starting o before the pixel.
    const int64_t x = left + i, y = top + j;
    uint64_t vertical = 0;
    for (int64_t r = 0; r < n; ++r) {
      uint64_t horizontal = 0;
      for (int64_t c = 0; c < n; ++c) {
        horizontal += k[c] * selection.Coverage(static_cast<int32_t>(x - o + c),
                                                static_cast<int32_t>(y - o + r));
      }
      vertical += k[r] * (horizontal / sum);
    }
    const uint32_t b = static_cast<uint32_t>(vertical / sum);
    const uint32_t q =
        selection.Coverage(static_cast<int32_t>(x + dx), static_cast<int32_t>(y + dy));
    if (b == 0 || q == 255) return Pixel64{0, 0, 0, 0};
    return Pixel64{colour.blue, colour.green, colour.red,
                   static_cast<uint16_t>(((255 - q) * b * colour.alpha) >> 16)};
  }
};

// A selection with soft edges: a disc of full coverage with a ramp around it.
void SoftDisc(FakeSelection& selection, double cx, double cy, double radius) {
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      selection.at(x, y) =
          d <= radius ? 255
                      : (d >= radius + 4 ? 0 : static_cast<uint8_t>(255 * (radius + 4 - d) / 4));
    }
  }
}

TEST(DropShadowApply, HandsTheShadowBackOnItsOwnRecord) {
  Filter shadow(kDropShadow);
  ASSERT_TRUE(shadow);
  const Pixel64 colour{1000, 2000, 3000, 40000};
  ASSERT_EQ(shadow.Set(ShadowSettings(3, -2, 0, colour)), S_OK);
  FakeCanvas host(40, 40, kCanvasInfoQuery);
  FakeSelection selection(40, 40);
  selection.Fill(10, 10, 20, 20, 255);
  host.selection = &selection;
  TestRegion region(10, 10, 20, 20);
  ASSERT_EQ(shadow.Apply(host, region), S_OK);

  ASSERT_EQ(host.handedBack.size(), 1u);
  const auto& back = host.handedBack[0];
  EXPECT_EQ(back.code, kResultShadow);
  EXPECT_EQ(back.record.resultCode, kResultShadow);
  // Offset (3, 2): positive vertical settings move the shadow up, so -2 moves it down.
  EXPECT_EQ(back.record.left, 13);
  EXPECT_EQ(back.record.top, 12);
  EXPECT_EQ(back.record.right, 23);
  EXPECT_EQ(back.record.bottom, 22);
  EXPECT_EQ(back.record.format, 1);
  // Blur 0 grows nothing: the region's own buffer carries the shadow.
  // (Copied out: the packed records keep their pointers at a 4-byte offset.)
  const Pixel64* handedPixels = back.record.pixels;
  EXPECT_TRUE(handedPixels == region.pixels());
  // Pixel p of the buffer lands at p + (3, 2): hidden where the selection covers that
  // place, the shadow colour where it does not.
  const Pixel64 visible{1000, 2000, 3000, static_cast<uint16_t>((255u * 255u * 40000u) >> 16)};
  for (int32_t j = 0; j < 10; ++j) {
    for (int32_t i = 0; i < 10; ++i) {
      const bool hidden = i + 3 < 10 && j + 2 < 10;
      EXPECT_EQ(back.pixels[j * 10 + i], hidden ? Pixel64{} : visible) << i << "," << j;
    }
  }
  // The coverage was read once over the union of R and R' (blur 0: no margin).
  ASSERT_EQ(selection.maskRequests.size(), 1u);
  EXPECT_EQ(selection.maskRequests[0].left, 10);
  EXPECT_EQ(selection.maskRequests[0].top, 10);
  EXPECT_EQ(selection.maskRequests[0].right, 23);
  EXPECT_EQ(selection.maskRequests[0].bottom, 22);
  EXPECT_EQ(region.region.resultCode, -7) << "the region keeps the host's code";
}

TEST(DropShadowApply, BlurGrowsTheFirstRegionsAndMatchesTheReference) {
  struct Case {
    const char* name;
    int32_t left, top, right, bottom;  // the region, a part of the bounds (8, 6)-(32, 30)
    bool grown;
  } cases[] = {
      {"top-left tile", 8, 6, 20, 18, true},
      {"left column", 8, 18, 20, 30, true},
      {"interior tile", 20, 18, 32, 30, false},
  };
  const Pixel64 colour{65535, 30000, 100, 65535};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filter shadow(kDropShadow);
    ASSERT_EQ(shadow.Set(ShadowSettings(5, 4, 1.5, colour)), S_OK);
    FakeCanvas host(40, 40, kCanvasInfoQuery);
    FakeSelection selection(40, 40);
    SoftDisc(selection, 20, 18, 7);
    host.selection = &selection;
    TestRegion region(c.left, c.top, c.right, c.bottom);
    region.SetBounds(8, 6, 32, 30);
    region.region.scale = 2.0;  // blur 3 pixels, offset (10, -8)
    ASSERT_EQ(shadow.Apply(host, region), S_OK);
    ASSERT_EQ(host.handedBack.size(), 1u);
    const auto& back = host.handedBack[0];
    const int32_t o = 3, dx = 10, dy = -8;
    const int32_t left = c.left - (c.left == 8 ? o : 0);
    const int32_t top = c.top - (c.top == 6 ? o : 0);
    EXPECT_EQ(back.record.left, left + dx);
    EXPECT_EQ(back.record.top, top + dy);
    EXPECT_EQ(back.record.right, c.right + dx);
    EXPECT_EQ(back.record.bottom, c.bottom + dy);
    const Pixel64* handedPixels = back.record.pixels;
    EXPECT_EQ(handedPixels == region.pixels(), !c.grown);
    const ShadowReference reference{selection, left, top, c.right - left, c.bottom - top,
                                    dx,        dy,   o,   colour};
    int mismatches = 0, shaded = 0;
    for (int64_t j = 0; j < reference.height; ++j) {
      for (int64_t i = 0; i < reference.width; ++i) {
        const Pixel64 expected = reference.At(i, j);
        const Pixel64& actual = back.pixels[j * reference.width + i];
        shaded += actual.alpha != 0;
        if (actual != expected && ++mismatches <= 3) {
          ADD_FAILURE() << "pixel " << i << "," << j << ": " << actual << " expected " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(shaded, 0);
    // The working rectangle: R and R' united, grown by o.
    ASSERT_EQ(selection.maskRequests.size(), 1u);
    EXPECT_EQ(selection.maskRequests[0].left, left - o);
    EXPECT_EQ(selection.maskRequests[0].top, top + dy - o);
    EXPECT_EQ(selection.maskRequests[0].right, c.right + dx + o);
    EXPECT_EQ(selection.maskRequests[0].bottom, c.bottom + o);
    EXPECT_TRUE(region.GuardsIntact());
  }
}

TEST(DropShadowApply, AnOpaqueSelectionWithoutOffsetCastsNothing) {
  Filter shadow(kDropShadow);
  ASSERT_EQ(shadow.Set(ShadowSettings(0, 0, 4, Pixel64{1, 2, 3, 65535})), S_OK);
  FakeCanvas host(20, 20, kCanvasInfoQuery);
  FakeSelection selection(20, 20);
  selection.Fill(0, 0, 20, 20, 255);
  host.selection = &selection;
  TestRegion region(2, 2, 18, 18);
  region.SetBounds(0, 0, 20, 20);
  ASSERT_EQ(shadow.Apply(host, region), S_OK);
  ASSERT_EQ(host.handedBack.size(), 1u);
  for (const Pixel64& p : host.handedBack[0].pixels) EXPECT_EQ(p, (Pixel64{}));
}

TEST(DropShadowApply, DefaultsAndNoSelection) {
  // Defaults: offset (10, 10), blur 5, grey at half alpha. Without a selection the mask
  // stays empty and the shadow is all 0, still handed back.
  Filter shadow(kDropShadow);
  uint32_t count = 0;
  ASSERT_EQ(shadow->GetSettingCount(&count), S_OK);
  EXPECT_EQ(count, 7u);
  FakeCanvas host(30, 30, kCanvasInfoQuery);
  TestRegion region(10, 10, 20, 20);
  ASSERT_EQ(shadow.Apply(host, region), S_OK);
  ASSERT_EQ(host.handedBack.size(), 1u);
  const auto& back = host.handedBack[0];
  EXPECT_EQ(back.code, kResultShadow);
  EXPECT_EQ(back.record.left, 5 + 10);  // grown by 5, moved right by 10
  EXPECT_EQ(back.record.top, 5 - 10);   // and up by 10
  EXPECT_EQ(back.record.right, 30);
  EXPECT_EQ(back.record.bottom, 10);
  for (const Pixel64& p : back.pixels) EXPECT_EQ(p, (Pixel64{}));
}

TEST(DropShadowApply, DefaultColourIsHalfTransparentGrey) {
  Filter shadow(kDropShadow);
  FakeCanvas host(60, 60, kCanvasInfoQuery);
  FakeSelection selection(60, 60);
  selection.Fill(20, 20, 30, 30, 255);
  host.selection = &selection;
  TestRegion region(20, 20, 30, 30);
  ASSERT_EQ(shadow.Apply(host, region), S_OK);
  ASSERT_EQ(host.handedBack.size(), 1u);
  uint16_t strongest = 0;
  for (const Pixel64& p : host.handedBack[0].pixels) {
    if (p.alpha == 0) continue;
    EXPECT_EQ(p.red, 16384);
    EXPECT_EQ(p.green, 16384);
    EXPECT_EQ(p.blue, 16384);
    strongest = std::max(strongest, p.alpha);
  }
  EXPECT_GT(strongest, 0);
  EXPECT_LE(strongest, (255u * 255u * 32768u) >> 16);
}

}  // namespace
}  // namespace kelv::test
