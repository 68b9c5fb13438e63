// Flip and mirror of the module through the host's driver: selections of any shape,
// regions and threads, the HostContext category flip is used in, and the selection
// object it asks for its bounds.
#include <gtest/gtest.h>

#include <mutex>

#include "server/interface_ids.h"
#include "tests/canvas/filter_setup.h"

namespace kelv::host::module_filters {
namespace {

enum class Shape { kNone, kRect, kEllipse };

struct FlipCase {
  const char* name;
  const char* word;
  bool rows;  // flip; mirror works on columns
  Shape shape;
  RECT rect;
  int32_t tileSize;
  int threads;
};

void PrintTo(const FlipCase& c, std::ostream* out) {
  *out << c.name;
}

class FlipThroughTheDriver : public testing::TestWithParam<FlipCase> {};

TEST_P(FlipThroughTheDriver, MatchesThePlainReference) {
  const FlipCase& c = GetParam();
  FilterSetup setup;
  ASSERT_TRUE(Prepare(c.word, {}, setup));
  constexpr int32_t kWidth = 37, kHeight = 29;
  const Image source = Picture(kWidth, kHeight);
  const Selection selection =
      c.shape == Shape::kRect      ? Selection::Rectangle(kWidth, kHeight, c.rect)
      : c.shape == Shape::kEllipse ? Selection::Ellipse(kWidth, kHeight, c.rect)
                                   : Selection::Everything(kWidth, kHeight);
  Image image = source;
  ApplyOptions options;
  options.selection = c.shape == Shape::kNone ? nullptr : &selection;
  options.tileSize = c.tileSize;
  options.threads = c.threads;
  ApplyReport report;
  const Status status = ApplyColorFilter(setup.job, image, options, &report);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(report.handBacks, report.regions);
  EXPECT_TRUE(SameImage(image, FlipReference(source, selection, c.rows)));
}

const FlipCase kFlipCases[] = {
    {"FlipWholePicture", "BMPFlipCF", true, Shape::kNone, {}, 256, 1},
    {"FlipRectangle", "BMPFlipCF", true, Shape::kRect, {5, 3, 30, 20}, 256, 1},
    // Regions of a few rows each read rows from the other end of the bounds.
    {"FlipRectangleInStrips", "BMPFlipCF", true, Shape::kRect, {5, 3, 30, 20}, 4, 4},
    {"FlipEllipseSoftEdges", "BMPFlipCF", true, Shape::kEllipse, {2, 4, 33, 27}, 6, 3},
    {"MirrorWholePicture", "BMPMirrorCF", false, Shape::kNone, {}, 256, 1},
    {"MirrorRectangleInColumns", "BMPMirrorCF", false, Shape::kRect, {1, 2, 36, 10}, 5, 4},
    {"MirrorEllipseSoftEdges", "BMPMirrorCF", false, Shape::kEllipse, {3, 1, 30, 26}, 8, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlipThroughTheDriver, testing::ValuesIn(kFlipCases),
                         [](const testing::TestParamInfo<FlipCase>& info) {
                           return std::string(info.param.name);
                         });

// Passes every operation to the module's object; notes the HostContext category and
// hands the filter regions whose bounds are the region itself, as a host that filters
// a selection piece by piece without telling the pieces' whole might.
class RegionBoundsHost final : public IBitmapColorFilter {
 public:
  RegionBoundsHost(ComPtr<IBitmapColorFilter> inner, std::vector<uint32_t>& categories,
                   std::mutex& mutex)
      : inner_(std::move(inner)), categories_(categories), mutex_(mutex) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return inner_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Initialize(void* reserved) override {
    return inner_->Initialize(reserved);
  }
  HRESULT STDMETHODCALLTYPE Terminate() override { return inner_->Terminate(); }
  HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t* flags, uint32_t* documents) override {
    return inner_->GetPluginType(flags, documents);
  }
  HRESULT STDMETHODCALLTYPE GetNames(PluginNames* names) override {
    return inner_->GetNames(names);
  }
  HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext* context) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      categories_.push_back(context->category);
    }
    return inner_->SetHostContext(context);
  }
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite* site, HWND parent) override {
    return inner_->CreateOptionPage(site, parent);
  }
  HRESULT STDMETHODCALLTYPE DestroyOptionPage() override { return inner_->DestroyOptionPage(); }
  HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND parent) override {
    return inner_->ResizeOptionPage(parent);
  }
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) override {
    return inner_->GetSettings(values, count);
  }
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count,
                                        BOOL update) override {
    return inner_->SetSettings(values, count, update);
  }
  HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t* count) override {
    return inner_->GetSettingCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t category, uint32_t state, HBITMAP* bitmap) override {
    return inner_->GetBitmap(category, state, bitmap);
  }
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override {
    FilterRegion piece = *region;
    piece.boundsLeft = piece.left;
    piece.boundsTop = piece.top;
    piece.boundsRight = piece.right;
    piece.boundsBottom = piece.bottom;
    return inner_->Apply(host, &piece, flags);
  }

 private:
  ComPtr<IBitmapColorFilter> inner_;
  std::vector<uint32_t>& categories_;
  std::mutex& mutex_;
  ULONG count_ = 1;
};

struct CategoryCase {
  const char* name;
  uint32_t category;  // job.category; 0 lets the driver choose
  uint32_t seen;      // what the filter must be told
  bool selectionBounds;
};

TEST(FlipCategoryTest, FlipTakesTheSelectionsBoundsInItsOwnCategory) {
  const CategoryCase cases[] = {
      // The driver tells flip the color filter category it is used in, 0x10000 (its
      // only one), and flip then asks the selection for its bounds.
      {"chosen by the driver", 0, 0x10000, true},
      {"given", 0x10000, 0x10000, true},
      // In another category flip keeps to the bounds of the regions it is given.
      {"another category", 0x20000, 0x20000, false},
  };
  for (const CategoryCase& c : cases) {
    FilterSetup setup;
    ASSERT_TRUE(Prepare("BMPFlipCF", {}, setup));
    std::vector<uint32_t> categories;
    std::mutex mutex;
    const FilterFactory real = setup.job.create;
    setup.job.create = [&](ComPtr<IBitmapColorFilter>& out) {
      ComPtr<IBitmapColorFilter> inner;
      const HRESULT hr = real(inner);
      if (FAILED(hr)) return hr;
      out = ComPtr<IBitmapColorFilter>(new RegionBoundsHost(std::move(inner), categories, mutex));
      return S_OK;
    };
    setup.job.category = c.category;
    const Image source = Picture(24, 20);
    const Selection selection = Selection::Rectangle(24, 20, RECT{3, 2, 21, 18});
    Image image = source;
    ApplyOptions options;
    options.selection = &selection;
    options.tileSize = 4;
    options.threads = 2;
    ASSERT_TRUE(ApplyColorFilter(setup.job, image, options).ok) << c.name;
    ASSERT_EQ(categories.size(), 2u) << c.name;
    for (uint32_t category : categories) EXPECT_EQ(category, c.seen) << c.name;
    const Image flipped = FlipReference(source, selection, true);
    if (c.selectionBounds) {
      EXPECT_TRUE(SameImage(image, flipped)) << c.name;
    } else {
      // Each 4-row strip turned upside down within itself.
      EXPECT_FALSE(SameImage(image, flipped)) << c.name;
      EXPECT_TRUE(Same(image.at(5, 2), source.at(5, 5))) << c.name;
      EXPECT_TRUE(Same(image.at(5, 17), source.at(5, 14))) << c.name;
    }
  }
}

}  // namespace
}  // namespace kelv::host::module_filters
