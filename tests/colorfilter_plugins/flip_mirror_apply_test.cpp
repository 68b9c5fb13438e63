// Flip and mirror through the module: rows and columns taken from the other side of the
// bounds (for flip in category 0x10000, the active selection's), blended by coverage,
// handed back once with code 1000.
#include <gtest/gtest.h>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

// No alpha is set here, so the expectation relies on the region starting out fully covered: each
// pixel must be exactly its counterpart, with no share of its own.
TEST(FlipApply, FullCoverageTakesTheOppositeRowOfTheBounds) {
  Filter flip(kFlip);
  ASSERT_TRUE(flip);
  FakeCanvas host(16, 24, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  // A strip of the bounds (2, 3)-(14, 21): rows 5..8 come from rows 18..15.
  TestRegion region(2, 5, 14, 9);
  // The bounds, not the region, fix the axis. Reflected within its own edges, row 5 would come
  // from row 8 (5 + 9 - 1 - 5); within the bounds it comes from row 18.
  region.SetBounds(2, 3, 14, 21);
  ASSERT_EQ(flip.Apply(host, region), S_OK);
  for (int32_t y = 5; y < 9; ++y) {
    for (int32_t x = 2; x < 14; ++x) {
      EXPECT_EQ(region.at(x, y), host.Source(x, 3 + 21 - 1 - y)) << x << "," << y;
    }
  }
  ASSERT_EQ(host.handedBack.size(), 1u);
  EXPECT_EQ(host.handedBack[0].code, kResultFinal);
  EXPECT_EQ(region.region.resultCode, kResultFinal);
  EXPECT_EQ(host.handedBack[0].record.left, 2);
  EXPECT_EQ(host.handedBack[0].record.top, 5);
  EXPECT_TRUE(region.GuardsIntact());
  // Without the category the selection is not asked for.
  for (const std::string& call : host.calls) EXPECT_NE(call, "GetSelection");
}

// The region's alpha carries the coverage into Apply and the image's alpha out of it, so alpha is
// mixed like the colours. Giving each column one coverage value crosses every value with all four
// rows.
TEST(FlipApply, PartialCoverageMixesThePixelWithItsCounterpart) {
  Filter flip(kFlip);
  FakeCanvas host(4, 4, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  TestRegion region(0, 0, 4, 4);
  const uint16_t coverage[4] = {0, 1, 32768, 65535};
  for (int32_t x = 0; x < 4; ++x) {
    for (int32_t y = 0; y < 4; ++y) region.at(x, y).alpha = coverage[x];
  }
  ASSERT_EQ(flip.Apply(host, region), S_OK);
  // Truncating division, as the filter must do it. 32 bits are enough because the weights sum to
  // 65535, which keeps the sum at or below 65535 * 65535, just under 2^32. With p = 1000, e = 3000
  // and m = 32768 the sum is 131071000 and the result 2000.
  auto mix = [](uint32_t p, uint32_t e, uint32_t m) {
    return static_cast<uint16_t>((p * (65535 - m) + e * m) / 65535);
  };
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const Pixel64 p = host.Source(x, y), e = host.Source(x, 3 - y);
      const uint32_t m = coverage[x];
      const Pixel64 expected = m == 0 ? p
                                      : Pixel64{mix(p.blue, e.blue, m), mix(p.green, e.green, m),
                                                mix(p.red, e.red, m), mix(p.alpha, e.alpha, m)};
      EXPECT_EQ(region.at(x, y), expected) << x << "," << y;
    }
  }
}

// The region is 37 columns by 5 rows inside larger bounds, so both counterparts reach outside it:
// row y pairs with row 6 - y and column x with column 44 - x.
TEST(FlipMirrorApply, WideRegionsFullyOrPartlyCoveredMatchTheBlendOfEveryPixel) {
  // Wider than the blocks of columns mirror reads, with a partial last block.
  const uint16_t kCoverage[] = {0, 1, 32768, 65534, 65535};
  for (uint8_t xx : {kFlip, kMirror}) {
    for (bool partly : {false, true}) {
      SCOPED_TRACE(std::string(xx == kFlip ? "flip" : "mirror") + (partly ? " partly" : ""));
      Filter filter(xx);
      FakeCanvas host(45, 7, kCanvasInfoQuery);
      host.FillPattern(PatternAlpha::kElevenSteps);
      TestRegion region(3, 1, 40, 6);
      region.SetBounds(0, 0, 45, 7);
      // Computed from the position rather than read back, since Apply overwrites the alpha that
      // held it. A step in x adds 7, which is 2 modulo 5, so any five neighbouring columns of a
      // row meet all five coverages.
      auto coverage = [&](int32_t x, int32_t y) -> uint32_t {
        return partly ? kCoverage[(x * 7 + y * 3) % 5] : 65535;
      };
      for (int32_t y = 1; y < 6; ++y) {
        for (int32_t x = 3; x < 40; ++x)
          region.at(x, y).alpha = static_cast<uint16_t>(coverage(x, y));
      }
      ASSERT_EQ(filter.Apply(host, region), S_OK);
      auto mix = [](uint32_t p, uint32_t e, uint32_t m) {
        return static_cast<uint16_t>((p * (65535 - m) + e * m) / 65535);
      };
      for (int32_t y = 1; y < 6; ++y) {
        for (int32_t x = 3; x < 40; ++x) {
          const Pixel64 p = host.Source(x, y);
          const Pixel64 e = xx == kFlip ? host.Source(x, 7 - 1 - y) : host.Source(45 - 1 - x, y);
          const uint32_t m = coverage(x, y);
          const Pixel64 expected = m == 0
                                       ? p
                                       : Pixel64{mix(p.blue, e.blue, m), mix(p.green, e.green, m),
                                                 mix(p.red, e.red, m), mix(p.alpha, e.alpha, m)};
          ASSERT_EQ(region.at(x, y), expected) << x << "," << y;
        }
      }
      EXPECT_TRUE(region.GuardsIntact());
      // The region once, then each counterpart row or column in order.
      ASSERT_EQ(host.requests.size(), xx == kFlip ? 1u + 5u : 1u + 37u);
      // Request 0 is the region itself, so request k belongs to the region's row or column number
      // k - 1. For flip the tops run 5, 4, 3, 2, 1; for mirror the lefts run from 41 down to 5.
      for (size_t k = 1; k < host.requests.size(); ++k) {
        const int32_t at = static_cast<int32_t>(k) - 1;
        EXPECT_EQ(xx == kFlip ? host.requests[k].top : host.requests[k].left,
                  xx == kFlip ? 7 - 1 - (1 + at) : 45 - 1 - (3 + at))
            << k;
      }
    }
  }
}

struct SelectionCase {
  const char* name;
  uint32_t category;
  bool haveSelection;
  bool active;
  int32_t expectedTop;  // the bounds whose rows are swapped
  int32_t expectedBottom;
};

// Rows 7 to 9 tell the two axes apart: within the selection's rows 6 to 12, row 7 takes row 10 (6
// + 12 - 1 - 7), while within the full bounds it takes row 12. All but the first case must fall
// back to the full bounds.
TEST(FlipApply, SelectionBoundsInCategory0x10000) {
  const SelectionCase cases[] = {
      {"selection used", 0x10000, true, true, 6, 12},
      {"inactive selection", 0x10000, true, false, 0, 20},
      {"no selection", 0x10000, false, false, 0, 20},
      {"other category", 0x2000, true, true, 0, 20},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new filter for each case keeps the category set for one from reaching the next.
    Filter flip(kFlip);
    flip.SetCategory(c.category);
    FakeCanvas host(10, 20, kCanvasInfoQuery);
    host.FillPattern(PatternAlpha::kElevenSteps);
    FakeSelection selection(10, 20);
    selection.active = c.active;
    selection.bounds = RECT{1, 6, 9, 12};
    if (c.haveSelection) host.selection = &selection;
    TestRegion region(0, 7, 10, 10);
    region.SetBounds(0, 0, 10, 20);
    ASSERT_EQ(flip.Apply(host, region), S_OK);
    for (int32_t y = 7; y < 10; ++y) {
      EXPECT_EQ(region.at(4, y), host.Source(4, c.expectedTop + c.expectedBottom - 1 - y))
          << "row " << y;
    }
    // The category alone decides whether the host is asked, so the call is expected even when
    // there is no selection to return.
    const bool asked = std::count(host.calls.begin(), host.calls.end(), "GetSelection") > 0;
    EXPECT_EQ(asked, c.category == 0x10000);
    const bool bounded =
        std::count(selection.calls.begin(), selection.calls.end(), "GetBounds") > 0;
    // An inactive selection is fetched but its bounds are not queried.
    EXPECT_EQ(bounded, c.haveSelection && c.active && c.category == 0x10000);
  }
}

TEST(MirrorApply, AVerticalStripTakesColumnsFromTheOtherSide) {
  Filter mirror(kMirror);
  ASSERT_TRUE(mirror);
  mirror.SetCategory(0x10000);  // mirror never consults the selection
  FakeCanvas host(30, 8, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  FakeSelection selection(30, 8);
  // Reflecting within these bounds would send column 5 to column -3 (0 + 3 - 1 - 5), so any use of
  // them would show in the pixels.
  selection.bounds = RECT{0, 0, 3, 3};
  host.selection = &selection;
  TestRegion region(5, 1, 9, 7);
  region.SetBounds(4, 0, 28, 8);
  // One uncovered pixel inside a covered column: it must keep its own source pixel although column
  // 25, its counterpart, is still read for the rows around it.
  region.at(6, 3).alpha = 0;
  ASSERT_EQ(mirror.Apply(host, region), S_OK);
  for (int32_t y = 1; y < 7; ++y) {
    for (int32_t x = 5; x < 9; ++x) {
      const Pixel64 expected =
          (x == 6 && y == 3) ? host.Source(x, y) : host.Source(4 + 28 - 1 - x, y);
      EXPECT_EQ(region.at(x, y), expected) << x << "," << y;
    }
  }
  ASSERT_EQ(host.handedBack.size(), 1u);
  EXPECT_EQ(host.handedBack[0].code, kResultFinal);
  EXPECT_TRUE(selection.calls.empty());
  for (const std::string& call : host.calls) EXPECT_NE(call, "GetSelection");
  // One read of the region and one of each source column.
  EXPECT_EQ(host.requests.size(), 1u + 4u);
  // Column 5 pairs with column 26, so the first read is the strip from 26 to 27, limited to the
  // region's rows 1 to 7.
  EXPECT_EQ(host.requests[1].left, 4 + 28 - 1 - 5);
  EXPECT_EQ(host.requests[1].right, 4 + 28 - 5);
  EXPECT_EQ(host.requests[1].top, 1);
  EXPECT_EQ(host.requests[1].bottom, 7);
}

TEST(FlipMirrorApply, ACoverageTableThatCannotBeAllocatedIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stops on impossible sizes instead of failing";
#else
  for (uint8_t xx : {kFlip, kMirror}) {
    Filter filter(xx);
    FakeCanvas host(4, 4, kCanvasInfoQuery);
    // 2^30 x 2^30 pixels: the coverage table alone would need 2^61 bytes.
    TestRegion region(0, 0, 1, 1);
    // The region is built as a single pixel and only its record is enlarged afterwards, so the
    // test itself does not need the huge buffer.
    region.region.right = 1 << 30;
    region.region.bottom = 1 << 30;
    EXPECT_EQ(filter->Apply(&host, &region.region, 0), E_OUTOFMEMORY) << int{xx};
    // The table has to be allocated before the first host call: on failure nothing has been read
    // and the region is not handed back.
    EXPECT_TRUE(host.calls.empty());
  }
#endif
}

TEST(FlipMirrorApply, EmptyRegionIsStillHandedBack) {
  for (uint8_t xx : {kFlip, kMirror}) {
    Filter filter(xx);
    FakeCanvas host(4, 4, kCanvasInfoQuery);
    // Zero columns wide but one row high. Returning early for lack of pixels would still have to
    // go through the hand-back.
    TestRegion region(2, 2, 2, 3);
    EXPECT_EQ(filter.Apply(host, region), S_OK);
    ASSERT_EQ(host.handedBack.size(), 1u);
    EXPECT_EQ(host.handedBack[0].code, kResultFinal);
  }
}

}  // namespace
}  // namespace kelv::test
