// Banded work against a whole copy: every color filter of bounded reach gives the same
// picture when the driver keeps only a band's original rows and their margin as when it
// reads a whole copy, over random pictures, selections and tile sizes whose bands are
// thinner than the margins; and a filter that reads beyond its margin is caught.
#include <gtest/gtest.h>

#include <random>

#include "tests/canvas/filter_setup.h"
#include "tests/canvas/stand_in_filter.h"
#include "win32/crt.h"

namespace kelv::host::module_filters {
namespace {

struct BandCase {
  const char* word;
  std::vector<std::string> set;
};

// Translucent random pixels: the filters that weigh by alpha see every kind of pixel.
Image RandomPicture(int32_t width, int32_t height, std::mt19937& random) {
  Image image(width, height);
  std::uniform_int_distribution<int> channel(0, 65535);
  for (Pixel64& p : image.pixels) {
    p = Pixel64{static_cast<uint16_t>(channel(random)), static_cast<uint16_t>(channel(random)),
                static_cast<uint16_t>(channel(random)), static_cast<uint16_t>(channel(random))};
  }
  return image;
}

Selection RandomMask(int32_t width, int32_t height, std::mt19937& random) {
  Selection selection(width, height);
  std::uniform_int_distribution<int> coverage(0, 3);
  for (int32_t y = 2; y < height - 3; ++y) {
    for (int32_t x = 1; x < width - 2; ++x) {
      const int c = coverage(random);
      selection.set(x, y, c == 0 ? 0 : c == 1 ? 255 : static_cast<uint8_t>(x * 7 + y));
    }
  }
  return selection;
}

void PrintTo(const BandCase& c, std::ostream* out) {
  *out << c.word;
  for (const std::string& s : c.set) *out << " " << s;
}

class BandedApply : public testing::TestWithParam<BandCase> {};

TEST_P(BandedApply, GivesWhatAWholeCopyGives) {
  const BandCase& c = GetParam();
  FilterSetup setup;
  ASSERT_TRUE(Prepare(c.word, Changes{c.set}, setup));
  const int32_t margin = ReadMargin(setup.job.clsid, setup.job.settings, 1.0);
  ASSERT_GE(margin, 0) << "not a filter of bounded reach";
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(c.word)));
  constexpr int32_t kWidth = 41, kHeight = 97;
  const Image source = RandomPicture(kWidth, kHeight, random);
  const Selection mask = RandomMask(kWidth, kHeight, random);
  const Selection rect = Selection::Rectangle(kWidth, kHeight, RECT{3, 5, 37, 90});
  const Selection ellipse = Selection::Ellipse(kWidth, kHeight, RECT{-4, 2, 40, 96});
  const Selection* selections[] = {nullptr, &rect, &ellipse, &mask};
  // Bands of 1, 3 and 7 rows lie well within most margins; 32 rows nearer the edges.
  for (const int32_t tile : {1, 3, 7, 32}) {
    for (const Selection* selection : selections) {
      for (const int threads : {1, 3}) {
        SCOPED_TRACE("tile " + std::to_string(tile) + ", threads " + std::to_string(threads) +
                     (selection ? "" : ", no selection"));
        ApplyOptions options;
        options.selection = selection;
        options.tileSize = tile;
        options.threads = threads;
        Image banded = source;
        ApplyReport report;
        crt::srand(7);  // random noise draws the same numbers in both runs
        Status status = ApplyColorFilter(setup.job, banded, options, &report);
        ASSERT_TRUE(status.ok) << status.message;
        const RECT bounds = selection ? selection->Bounds() : RECT{0, 0, kWidth, kHeight};
        EXPECT_EQ(report.banded, tile + margin < bounds.bottom - bounds.top);
        EXPECT_FALSE(report.strayed);
        options.wholeCopy = true;
        Image whole = source;
        crt::srand(7);
        status = ApplyColorFilter(setup.job, whole, options, &report);
        ASSERT_TRUE(status.ok) << status.message;
        EXPECT_FALSE(report.banded);
        ASSERT_TRUE(SameImage(banded, whole));
      }
    }
  }
}

const BandCase kBandCases[] = {
    {"BMPDrawCF", {}},
    {"BMPBrConCF", {}},
    {"BMPColorizeCF", {}},
    {"BMPGrayScaleCF", {}},
    {"BMPGammaCF", {}},
    {"BMPFadeCF", {}},
    {"BMPInvertCF", {}},
    {"BMPNoiseCF", {}},
    {"BMPLinearGradCF", {}},
    {"BMPEllipticalGradCF", {}},
    {"BMPSharpenCF", {}},
    {"BMPEmbossCF", {}},
    {"BMPDilateCF", {}},
    {"BMPErodeCF", {}},
    {"BMPSmudgeCF", {"0=5"}},
    {"BMPSmudgeCF", {"0=60"}},
    {"BMPGaussianBlurCF", {"0=1"}},
    {"BMPGaussianBlurCF", {"0=48"}},
    {"BMPGaussianBlurCF", {"0=200"}},
};

std::string CaseName(const testing::TestParamInfo<BandCase>& info) {
  std::string name = info.param.word;
  for (const std::string& s : info.param.set) {
    name += "_";
    for (char ch : s) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryFilterOfBoundedReach, BandedApply, testing::ValuesIn(kBandCases),
                         CaseName);

// Filters that may read anywhere, and blurs whose radius is not known, read a whole copy.
TEST(ReadMarginTest, BoundedOnlyWhereTheTableSaysSo) {
  ASSERT_TRUE(RegisterModule(KELV_MODULE_PATH).ok);
  struct Row {
    const char* word;
    int32_t margin;
  };
  for (const Row& row :
       {Row{"BMPFlipCF", -1}, Row{"BMPMirrorCF", -1}, Row{"BMPMoveCF", -1}, Row{"BMPSizeCF", -1},
        Row{"BMPRotateCF", -1}, Row{"BMPShadowCF", -1}, Row{"BMPGaussianBlurCF", -1},
        Row{"BMPInvertCF", 0}, Row{"BMPEmbossCF", 1}}) {
    PluginDescription plugin;
    ASSERT_TRUE(FindPlugin(row.word, plugin).ok) << row.word;
    EXPECT_EQ(ReadMargin(plugin.registration.clsid, nullptr, 1.0), row.margin) << row.word;
  }
  // The blur's border: trunc(|48 x 1.9| x 0.1) + 4 = 13, and one row more.
  FilterSetup blur;
  ASSERT_TRUE(Prepare("BMPGaussianBlurCF", Changes{{"0=48"}}, blur));
  EXPECT_EQ(ReadMargin(blur.job.clsid, blur.job.settings, 1.0), 14);
  EXPECT_EQ(ReadMargin(blur.job.clsid, blur.job.settings, 2.0), 23);
}

// Stand-ins with the CLSID of a filter of bounded reach that break its bounds: one reads
// the whole picture, one reads its own region again after handing it back (a filter of
// margin 0 reads straight from the picture). The driver notices and fails instead of
// giving a wrong picture.
enum class Breach { kReadsEverything, kReadsAfterHandBack };

// Reads and hands back as the breach says.
stand_in::ApplyFunction Breaking(Breach breach) {
  return [breach](IBitmapCanvas* host, FilterRegion* region, uint32_t) {
    CanvasInfo info{};
    host->GetCanvasInfo(&info);
    std::vector<Pixel64> all(static_cast<size_t>(info.width) * info.height);
    PixelRequest own{region->left,   region->top,    region->right,
                     region->bottom, kPixelFormat64, all.data()};
    if (breach == Breach::kReadsEverything) {
      PixelRequest request{0, 0, info.width, info.height, kPixelFormat64, all.data()};
      host->GetPixels(&request);
    } else {
      host->GetPixels(&own);
    }
    const HRESULT hr = host->PutPixels(region, kResultFinal);
    if (breach == Breach::kReadsAfterHandBack) host->GetPixels(&own);
    return hr;
  };
}

TEST(BandedApplyTest, AFilterBreakingItsBoundsFails) {
  ASSERT_TRUE(RegisterModule(KELV_MODULE_PATH).ok);
  PluginDescription invert;
  ASSERT_TRUE(FindPlugin("BMPInvertCF", invert).ok);
  for (const Breach breach : {Breach::kReadsEverything, Breach::kReadsAfterHandBack}) {
    SCOPED_TRACE(static_cast<int>(breach));
    ColorFilterJob job;
    job.clsid = invert.registration.clsid;
    stand_in::Journal journal;
    job.create = stand_in::StandIn(journal, Breaking(breach));
    Image image = Picture(16, 40);
    ApplyOptions options;
    options.tileSize = 8;
    options.threads = 1;
    ApplyReport report;
    const Status status = ApplyColorFilter(job, image, options, &report);
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(report.banded);
    EXPECT_TRUE(report.strayed);
    // Read from a whole copy, the same stand-in is fine.
    image = Picture(16, 40);
    options.wholeCopy = true;
    EXPECT_TRUE(ApplyColorFilter(job, image, options, &report).ok);
    EXPECT_FALSE(report.strayed);
  }
}

}  // namespace
}  // namespace kelv::host::module_filters
