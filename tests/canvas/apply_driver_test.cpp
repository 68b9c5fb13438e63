// The color filter driver with host-side stand-in filters: regions, buffers on entry,
// merging, threads, cancelling and failures; selections from the command line.
#include "host/apply_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "tests/canvas/stand_in_filter.h"

namespace kelv::host {
namespace {

bool Same(const Pixel64& a, const Pixel64& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

using stand_in::ApplyFunction;
using stand_in::Journal;
using stand_in::StandIn;

// Writes a colour into every pixel, keeps the coverage, hands back with `code`.
ApplyFunction Fill(Pixel64 colour, int32_t code) {
  return [colour, code](IBitmapCanvas* host, FilterRegion* region, uint32_t) {
    // Rows are packed without padding, so width times height covers the buffer. The cast comes
    // before the multiplication, so the product is not formed in 32 bits.
    const size_t n =
        static_cast<size_t>(region->right - region->left) * (region->bottom - region->top);
    for (size_t i = 0; i < n; ++i) {
      // On entry alpha holds the selection's coverage, not the picture's alpha, so the colour goes
      // back with the coverage it came with.
      region->pixels[i] = Pixel64{colour.blue, colour.green, colour.red, region->pixels[i].alpha};
    }
    region->resultCode = code;
    return host->PutPixels(region, code);
  };
}

// Inverts the colour channels read from the host (neighbour-free, exact).
ApplyFunction InvertFromHost() {
  return [](IBitmapCanvas* host, FilterRegion* region, uint32_t) {
    const int32_t w = region->right - region->left, h = region->bottom - region->top;
    std::vector<Pixel64> source(static_cast<size_t>(w) * h);
    // Asks the host for the region's own rectangle instead of using the region's buffer. The
    // threads test relies on this to show that GetPixels still gives the original picture while
    // other regions are being handed back.
    PixelRequest request{region->left,   region->top, region->right,
                         region->bottom, 1,           source.data()};
    if (FAILED(host->GetPixels(&request))) return E_FAIL;
    for (size_t i = 0; i < source.size(); ++i) {
      const Pixel64& s = source[i];
      region->pixels[i] =
          Pixel64{static_cast<uint16_t>(65535 - s.blue), static_cast<uint16_t>(65535 - s.green),
                  static_cast<uint16_t>(65535 - s.red), region->pixels[i].alpha};
    }
    return host->PutPixels(region, 1003);
  };
}

Image Gradient(int32_t width, int32_t height) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Blue grows by 300 per column and green by 300 per row, so no two pixels are alike and a
      // misplaced region shows. The widest picture here has 97 columns, and 96 x 300 = 28800 does
      // not wrap.
      image.at(x, y) = Pixel64{static_cast<uint16_t>(x * 300), static_cast<uint16_t>(y * 300),
                               static_cast<uint16_t>((x * y) % 65536), 65535};
    }
  }
  return image;
}

TEST(ApplyDriverTest, RegionsTileTheSelectionBoundsOnceWithCoverageInAlpha) {
  Journal journal;
  Image image = Gradient(50, 40);
  const Image original = image;
  Selection selection = Selection::Ellipse(50, 40, RECT{5, 4, 45, 36});
  ColorFilterJob job;
  job.clsid = PluginClsid(0x1C);
  job.create = StandIn(journal, Fill(Pixel64{0, 0, 0, 0}, 1003));
  ApplyOptions options;
  options.selection = &selection;
  options.tileSize = 16;
  options.threads = 1;
  ApplyReport report;
  ASSERT_TRUE(ApplyColorFilter(job, image, options, &report).ok);
  EXPECT_EQ(report.threads, 1);
  // Tiling has to start at the corner of the bounds: on a grid from 0, rows 4 to 36 would touch
  // three tiles of 16, not two.
  EXPECT_EQ(report.regions, 3 * 2);  // 40 x 32 in tiles of 16
  EXPECT_EQ(report.handBacks, report.regions);

  // Counts visits per picture pixel, with rows from the top: a gap leaves 0 and an overlap gives
  // 2.
  std::vector<int> seen(50 * 40, 0);
  ASSERT_EQ(journal.regions.size(), 6u);
  for (size_t r = 0; r < journal.regions.size(); ++r) {
    const FilterRegion& region = journal.regions[r];
    EXPECT_EQ(region.format, kPixelFormat64);
    EXPECT_EQ(region.boundsLeft, 5);
    // Counting y upward leaves these numbers as they are: in 40 rows, 4 to 36 becomes 40 - 36 = 4
    // to 40 - 4 = 36.
    EXPECT_EQ(region.boundsTop, 4);
    EXPECT_EQ(region.boundsRight, 45);
    EXPECT_EQ(region.boundsBottom, 36);
    const double scale = region.scale;  // unaligned in the record: read it by value
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(region.resultCode, 1003);  // the preset
    const int32_t w = region.right - region.left;
    for (int32_t y = region.top; y < region.bottom; ++y) {
      const int32_t row = 39 - y;  // regions count y upward from the bottom row
      for (int32_t x = region.left; x < region.right; ++x) {
        ++seen[row * 50 + x];
        const Pixel64& entry = journal.entries[r][(y - region.top) * w + (x - region.left)];
        const Pixel64& s = original.at(x, row);
        // Colours arrive unblended, as in the picture; alpha alone is replaced, by the widened
        // coverage.
        EXPECT_TRUE(Same(entry, (Pixel64{s.blue, s.green, s.red, Widen(selection.at(x, row))})));
      }
    }
  }
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      const bool inBounds = x >= 5 && x < 45 && y >= 4 && y < 36;
      EXPECT_EQ(seen[y * 50 + x], inBounds ? 1 : 0) << x << "," << y;
      // Black blended by the coverage: untouched outside, black where fully inside.
      if (selection.at(x, y) == 0) {
        EXPECT_TRUE(Same(image.at(x, y), original.at(x, y)));
      }
      if (selection.at(x, y) == 255) {
        EXPECT_TRUE(Same(image.at(x, y), (Pixel64{0, 0, 0, 65535})));
      }
    }
  }
  // The job names no category, so its single object is given 0x1000, and given it once.
  EXPECT_EQ(journal.categories, (std::vector<uint32_t>{0x1000}));
}

TEST(ApplyDriverTest, WithoutASelectionTheWholeImageIsOneInactiveSelection) {
  Journal journal;
  Image image = Gradient(10, 6);
  bool sawInactive = false;
  ColorFilterJob job;
  job.create =
      StandIn(journal, [&sawInactive](IBitmapCanvas* host, FilterRegion* region, uint32_t f) {
        ISelectionMask* mask = nullptr;
        host->GetSelection(&mask);
        RECT bounds{};
        // The order of this chain matters: the mask is tested for null before use, and bounds is
        // read after GetBounds has succeeded.
        sawInactive = mask && mask->IsActive() == 0 && SUCCEEDED(mask->GetBounds(&bounds)) &&
                      bounds.right == 10 && bounds.bottom == 6;
        return Fill(Pixel64{1, 2, 3, 0}, 1000)(host, region, f);
      });
  ASSERT_TRUE(ApplyColorFilter(job, image, ApplyOptions{}).ok);
  EXPECT_TRUE(sawInactive);
  for (const Pixel64& p : image.pixels) EXPECT_TRUE(Same(p, (Pixel64{1, 2, 3, 65535})));
}

TEST(ApplyDriverTest, ThreadsGiveTheSameResultWithOneObjectEach) {
  const Image original = Gradient(97, 61);
  const Selection selection = Selection::Ellipse(97, 61, RECT{3, 2, 90, 60});
  // Filtering changes the picture in place, so each run starts from its own copy.
  Image single = original, multi = original;
  Journal one, many;
  ColorFilterJob job;
  job.clsid = PluginClsid(0x44);
  ApplyOptions options;
  options.selection = &selection;
  // The bounds of 87 x 58 make 11 x 8 = 88 tiles, enough work for four threads.
  options.tileSize = 8;
  options.threads = 1;
  job.create = StandIn(one, InvertFromHost());
  ASSERT_TRUE(ApplyColorFilter(job, single, options).ok);
  options.threads = 4;
  job.create = StandIn(many, InvertFromHost());
  ApplyReport report;
  ASSERT_TRUE(ApplyColorFilter(job, multi, options, &report).ok);
  EXPECT_EQ(report.threads, 4);
  EXPECT_EQ(many.objects.load(), 4);
  EXPECT_EQ(single.pixels.size(), multi.pixels.size());
  EXPECT_EQ(std::memcmp(single.pixels.data(), multi.pixels.data(), single.pixels.size() * 8), 0);
  // Every region read the picture as it was: inverting twice would give it back.
  EXPECT_TRUE(Same(single.at(48, 30),
                   (Pixel64{static_cast<uint16_t>(65535 - original.at(48, 30).blue),
                            static_cast<uint16_t>(65535 - original.at(48, 30).green),
                            static_cast<uint16_t>(65535 - original.at(48, 30).red), 65535})));
}

TEST(ApplyDriverTest, FiltersOfTheOneThreadTableUseOneObject) {
  struct Case {
    uint8_t clsid;
    bool oneThread;
  } cases[] = {{0x37, true}, {0x21, true}, {0x44, false}, {0x42, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunsOnOneThread(PluginClsid(c.clsid)), c.oneThread) << int(c.clsid);
    Journal journal;
    Image image = Gradient(64, 64);
    ColorFilterJob job;
    job.clsid = PluginClsid(c.clsid);
    job.create = StandIn(journal, Fill(Pixel64{}, 1003));
    ApplyOptions options;
    options.tileSize = 8;
    // Three threads are asked for in every case, and 64 regions would keep them busy, so a count
    // of 1 comes from the table and not from a lack of work.
    options.threads = 3;
    ApplyReport report;
    ASSERT_TRUE(ApplyColorFilter(job, image, options, &report).ok);
    EXPECT_EQ(report.threads, c.oneThread ? 1 : 3) << int(c.clsid);
    EXPECT_EQ(journal.objects.load(), report.threads);
    // With several objects the journal's order depends on how the threads interleave, so order is
    // checked for one thread alone.
    if (c.oneThread) {
      // In region order, row by row.
      for (size_t i = 1; i < journal.regions.size(); ++i) {
        const FilterRegion& a = journal.regions[i - 1];
        const FilterRegion& b = journal.regions[i];
        EXPECT_TRUE(b.top > a.top || (b.top == a.top && b.left > a.left));
      }
    }
  }
}

TEST(ApplyDriverTest, SettingsGoToEveryObject) {
  Journal journal;
  Image image = Gradient(32, 32);
  SettingValue records[2] = {};
  records[0].type = kSettingInteger;
  records[1].type = kSettingInteger;
  SettingList settings(records, 2);
  ColorFilterJob job;
  job.create = StandIn(journal, Fill(Pixel64{}, 1003));
  job.settings = &settings;
  job.category = 0x20000;
  ApplyOptions options;
  options.tileSize = 8;
  options.threads = 2;
  ASSERT_TRUE(ApplyColorFilter(job, image, options).ok);
  // One entry per object: two threads make two objects, and each receives both settings.
  EXPECT_EQ(journal.settingCounts, (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(journal.categories, (std::vector<uint32_t>{0x20000, 0x20000}));

  // The same records passed as a list of one are turned down, and the run has to fail instead of
  // filtering without settings.
  SettingList wrong(records, 1);
  job.settings = &wrong;
  Status status = ApplyColorFilter(job, image, options);
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.message.find("refused its settings"), std::string::npos);
}

TEST(ApplyDriverTest, FailuresAndCancellingStopTheWork) {
  Journal journal;
  Image image = Gradient(40, 40);
  const Image original = image;
  ColorFilterJob job;
  // The first region, at left 0, succeeds without handing anything back; the second, at left 16,
  // fails. With one thread the third is never started, hence exactly 2 journal entries.
  job.create = StandIn(journal, [](IBitmapCanvas*, FilterRegion* region, uint32_t) {
    return region->left >= 16 ? E_OUTOFMEMORY : S_OK;
  });
  ApplyOptions options;
  options.tileSize = 16;
  options.threads = 1;
  ApplyReport report;
  Status status = ApplyColorFilter(job, image, options, &report);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(report.status, E_OUTOFMEMORY);
  EXPECT_NE(status.message.find("0x8007000E"), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("(16,0)-(32,16)"), std::string::npos) << status.message;
  EXPECT_EQ(journal.regions.size(), 2u);

  // A host that cancels in the first progress report: the filter returns the negative
  // answer, nothing is handed back.
  Journal cancelled;
  // Tiles of 16 and one thread carry over from the failed run, but the journal is new, so its
  // count starts at 0.
  job.create = StandIn(cancelled, [](IBitmapCanvas* host, FilterRegion* region, uint32_t) {
    const HRESULT hr = host->Progress(0.0f);
    if (hr < 0) return hr;
    return host->PutPixels(region, 1000);
  });
  options.progress = [](double) { return false; };
  status = ApplyColorFilter(job, image, options, &report);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cancelled");
  EXPECT_EQ(report.status, E_ABORT);
  EXPECT_EQ(report.handBacks, 0);
  EXPECT_EQ(cancelled.regions.size(), 1u);
  // The same picture went through both runs, and neither handed a region back, so it has to be
  // unchanged.
  EXPECT_EQ(std::memcmp(image.pixels.data(), original.pixels.data(), image.pixels.size() * 8), 0);
}

TEST(ApplyDriverTest, ProgressRisesToOne) {
  Journal journal;
  Image image = Gradient(40, 40);
  std::vector<double> seen;
  ColorFilterJob job;
  job.create = StandIn(journal, [](IBitmapCanvas* host, FilterRegion* region, uint32_t) {
    host->Progress(0.5f);
    return host->PutPixels(region, 1003);
  });
  ApplyOptions options;
  options.tileSize = 20;
  options.threads = 1;
  options.progress = [&seen](double f) {
    seen.push_back(f);
    return true;
  };
  ASSERT_TRUE(ApplyColorFilter(job, image, options).ok);
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_DOUBLE_EQ(seen.back(), 1.0);
  // Tiles of 20 make 4 regions, so half of the first one is 0.5 / 4 = 0.125 of the whole run.
  EXPECT_DOUBLE_EQ(seen.front(), 0.5 / 4);
}

TEST(ApplyDriverTest, EmptySelectionsAndMismatchedSizes) {
  Journal journal;
  Image image = Gradient(10, 10);
  ColorFilterJob job;
  job.create = StandIn(journal, Fill(Pixel64{}, 1000));
  Selection nothing(10, 10);
  ApplyOptions options;
  options.selection = &nothing;
  ApplyReport report;
  ASSERT_TRUE(ApplyColorFilter(job, image, options, &report).ok);
  // Selecting nothing is a success with no work, and not even a filter object is created.
  EXPECT_EQ(report.regions, 0);
  EXPECT_EQ(journal.objects.load(), 0);

  // A selection has to match the picture's 10 x 10 size; a smaller one is an error, not a partial
  // selection.
  Selection small(5, 5);
  options.selection = &small;
  EXPECT_FALSE(ApplyColorFilter(job, image, options).ok);
  Image empty;
  EXPECT_FALSE(ApplyColorFilter(job, empty, ApplyOptions{}).ok);
}

// ---- selections
// --------------------------------------------------------------------------------------

TEST(CommandValuesTest, Selections) {
  struct Case {
    const char* text;
    bool ok;
    // Right and bottom are exclusive, and bounds are clipped to the 20 x 10 picture: rect:2,3,4,5
    // ends at 2 + 4 = 6 and 3 + 5 = 8, while rect:-5,-5,10,10 keeps 0 to 5 both ways.
    RECT bounds;
  } cases[] = {
      {"rect:2,3,4,5", true, {2, 3, 6, 8}},
      {"rect:-5,-5,10,10", true, {0, 0, 5, 5}},
      {"ellipse:0,0,20,10", true, {0, 0, 20, 10}},
      {"rect:1,2,3", false, {}},
      {"rect:1,2,0,3", false, {}},
      {"circle:1,2,3,4", false, {}},
      {"mask:/nonexistent/mask.png", false, {}},
      {"rect", false, {}},
  };
  for (const Case& c : cases) {
    // Starts at 0 x 0, so the width of 20 checked below has to come from the parser.
    Selection out(0, 0);
    std::string error;
    EXPECT_EQ(ParseSelection(c.text, 20, 10, out, error), c.ok) << c.text << ": " << error;
    if (c.ok) {
      const RECT r = out.Bounds();
      EXPECT_TRUE(r.left == c.bounds.left && r.top == c.bounds.top && r.right == c.bounds.right &&
                  r.bottom == c.bounds.bottom)
          << c.text;
      EXPECT_EQ(out.width(), 20);
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

// Frame and layer lists: numbers, ranges with both ends, lists in any order with
// repeats, each below the count.
TEST(CommandValuesTest, NumberLists) {
  struct Case {
    const char* text;
    std::vector<int32_t> numbers;  // empty: refused
  } cases[] = {
      {"0", {0}},
      {"4", {4}},
      {"1-3", {1, 2, 3}},
      {"3,0,1-2,1", {0, 1, 2, 3}},
      {"0-4", {0, 1, 2, 3, 4}},
      {"5", {}},
      {"-1", {}},
      {"2-1", {}},
      {"1-5", {}},
      {"", {}},
      {"1,", {}},
      {"a", {}},
      {"1-", {}},
  };
  for (const Case& c : cases) {
    // Seeded with a number no case expects, so a parser that appended instead of replacing would
    // fail.
    std::vector<int32_t> out = {99};
    std::string error;
    // A count of 5 allows 0 to 4, so 1-5 is refused for its end and 2-1 for running backwards.
    // Accepted lists come out sorted without repeats: 3,0,1-2,1 gives 0, 1, 2, 3.
    EXPECT_EQ(ParseNumberList(c.text, 5, "--frame", out, error), !c.numbers.empty()) << c.text;
    if (!c.numbers.empty()) {
      EXPECT_EQ(out, c.numbers) << c.text;
    } else {
      EXPECT_EQ(error.rfind("--frame ", 0), 0u) << c.text << ": " << error;
    }
  }
}

}  // namespace
}  // namespace kelv::host
