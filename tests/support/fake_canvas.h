// A small in-memory host for driving color filters through their interface: a bitmap
// whose GetPixels reads from an image (a fixed pixel outside it) and whose PutPixels
// records every hand-back, settable colours, a Progress that can cancel, and a selection
// mask with its own coverage, activity and bounds. A region with a guarded buffer goes
// with them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/host_interfaces.h"
#include "support/guarded_buffer.h"
#include "support/pixel_compare.h"

namespace kelv::test {

// The host's selection: 8-bit coverage per bitmap pixel (0 outside the bitmap).
class FakeSelection : public ISelectionMask {
 public:
  FakeSelection(int32_t width, int32_t height)
      : width_(width), height_(height), coverage_(static_cast<size_t>(width) * height, 0) {}

  uint8_t& at(int32_t x, int32_t y) { return coverage_[static_cast<size_t>(y) * width_ + x]; }
  uint8_t Coverage(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return coverage_[static_cast<size_t>(y) * width_ + x];
  }
  // Sets the coverage of a rectangle (clipped to the bitmap).
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t value) {
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
      for (int32_t x = std::max(left, 0); x < std::min(right, width_); ++x) at(x, y) = value;
    }
  }

  bool active = true;
  RECT bounds = {0, 0, 0, 0};
  // What GetMask writes into the colour bytes, to show that filters read only alpha.
  uint8_t colourBytes = 0x5A;
  std::vector<PixelRequest> maskRequests;
  std::vector<std::string> calls;

  HRESULT STDMETHODCALLTYPE IsActive() override {
    calls.push_back("IsActive");
    return active ? 1 : 0;
  }
  HRESULT STDMETHODCALLTYPE SelectionReserved1() override { return Unexpected("1"); }
  HRESULT STDMETHODCALLTYPE GetMask(PixelRequest* request) override {
    calls.push_back("GetMask");
    maskRequests.push_back(*request);
    EXPECT_EQ(request->format, 0);
    auto* out = static_cast<Pixel32*>(request->pixels);
    for (int32_t y = request->top; y < request->bottom; ++y) {
      for (int32_t x = request->left; x < request->right; ++x) {
        *out++ = Pixel32{colourBytes, colourBytes, colourBytes, Coverage(x, y)};
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PutMask(PixelRequest*, int32_t) override {
    return Unexpected("PutMask");
  }
  HRESULT STDMETHODCALLTYPE SelectionReserved4() override { return Unexpected("4"); }
  HRESULT STDMETHODCALLTYPE GetBounds(RECT* out) override {
    calls.push_back("GetBounds");
    *out = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }

 private:
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "the filters do not call selection operation " << name;
    return E_NOTIMPL;
  }

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> coverage_;
};

// The queries a canvas answers beyond pixels, the replace colour, the selection and
// progress. Each family's tests name the ones its filters make; any other fails the test.
enum CanvasQueries : uint32_t {
  kPaintColorQueries = 1u << 0,  // GetColor, GetAlternateColor
  kCanvasInfoQuery = 1u << 1,    // GetCanvasInfo
};

// The alpha channel of FakeCanvas::FillPattern; the colour channels are the same in each.
enum class PatternAlpha {
  kFourSteps,    // 65535 - ((x + y) % 4) * 9000
  kElevenSteps,  // 65535 - ((7x + 3y) % 11) * 5000, never below 256
  kOpaque,
};

class FakeCanvas : public IBitmapCanvas {
 public:
  struct HandedBack {
    FilterRegion* region;  // the record the filter handed back
    FilterRegion record;   // its fields at the time
    int32_t code;
    std::vector<Pixel64> pixels;  // the buffer as it was handed back
  };

  // A width x height bitmap of transparent black that answers the given CanvasQueries.
  FakeCanvas(int32_t width, int32_t height, uint32_t queries)
      : width_(width),
        height_(height),
        queries_(queries),
        image_(static_cast<size_t>(width) * height, Pixel64{0, 0, 0, 0}) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  Pixel64& at(int32_t x, int32_t y) { return image_[static_cast<size_t>(y) * width_ + x]; }
  const Pixel64& at(int32_t x, int32_t y) const {
    return image_[static_cast<size_t>(y) * width_ + x];
  }
  // What the bitmap holds at (x, y), outside included.
  Pixel64 Source(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside;
    return at(x, y);
  }
  // Pixels that differ everywhere: every channel a different function of the position.
  void FillPattern(PatternAlpha alpha) {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        at(x, y) =
            Pixel64{static_cast<uint16_t>(x * 4099 + y * 37),
                    static_cast<uint16_t>(65535 - x * 911 - y * 3001),
                    static_cast<uint16_t>((x * y * 2003) & 0xFFFF), PatternAlphaAt(alpha, x, y)};
      }
    }
  }

  // The pixel GetPixels reports outside the image.
  Pixel64 outside = {0, 0, 0, 0};
  Pixel64 color = {0, 0, 0, 65535};
  Pixel64 alternate = {0, 0, 0, 65535};
  Pixel64 replace = {0, 0, 0, 0};
  FakeSelection* selection = nullptr;  // what GetSelection gives
  HRESULT getPixelsResult = S_OK;
  HRESULT putPixelsResult = S_OK;
  HRESULT canvasInfoResult = S_OK;
  // Called with each progress fraction; its answer is returned to the filter.
  std::function<HRESULT(float)> onProgress = [](float) { return S_OK; };

  std::vector<PixelRequest> requests;
  std::vector<HandedBack> handedBack;
  std::vector<float> progress;
  std::vector<std::string> calls;  // names of the operations, in order

  // --- IBitmapCanvas ---
  HRESULT STDMETHODCALLTYPE GetSelection(ISelectionMask** out) override {
    calls.push_back("GetSelection");
    if (out) *out = selection;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved1() override { return Unexpected("1"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved2() override { return Unexpected("2"); }
  HRESULT STDMETHODCALLTYPE PutPixels(FilterRegion* region, int32_t code) override {
    calls.push_back("PutPixels");
    HandedBack record{region, *region, code, {}};
    const int64_t w = int64_t{region->right} - region->left;
    const int64_t h = int64_t{region->bottom} - region->top;
    if (w > 0 && h > 0) record.pixels.assign(region->pixels, region->pixels + w * h);
    handedBack.push_back(std::move(record));
    return putPixelsResult;
  }
  HRESULT STDMETHODCALLTYPE StrokePath(int32_t*, int32_t, int32_t) override {
    return Unexpected("StrokePath");
  }
  HRESULT STDMETHODCALLTYPE RenderTool(RECT*) override { return Unexpected("RenderTool"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved6() override { return Unexpected("6"); }
  HRESULT STDMETHODCALLTYPE GetPixels(PixelRequest* request) override {
    calls.push_back("GetPixels");
    requests.push_back(*request);
    size_t i = 0;
    for (int32_t y = request->top; y < request->bottom; ++y) {
      for (int32_t x = request->left; x < request->right; ++x, ++i) {
        const Pixel64 p = Source(x, y);
        if (request->format == 0) {
          static_cast<Pixel32*>(request->pixels)[i] =
              Pixel32{static_cast<uint8_t>(p.blue >> 8), static_cast<uint8_t>(p.green >> 8),
                      static_cast<uint8_t>(p.red >> 8), static_cast<uint8_t>(p.alpha >> 8)};
        } else {
          static_cast<Pixel64*>(request->pixels)[i] = p;
        }
      }
    }
    return getPixelsResult;
  }
  HRESULT STDMETHODCALLTYPE CompositeMask(FilterRegion*) override {
    return Unexpected("CompositeMask");
  }
  HRESULT STDMETHODCALLTYPE CompositeRegion(FilterRegion*) override {
    return Unexpected("CompositeRegion");
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved10() override { return Unexpected("10"); }
  HRESULT STDMETHODCALLTYPE GetColor(Pixel64* out) override {
    if (!(queries_ & kPaintColorQueries)) return Unexpected("GetColor");
    calls.push_back("GetColor");
    *out = color;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved12() override { return Unexpected("12"); }
  HRESULT STDMETHODCALLTYPE GetAlternateColor(Pixel64* out) override {
    if (!(queries_ & kPaintColorQueries)) return Unexpected("GetAlternateColor");
    calls.push_back("GetAlternateColor");
    *out = alternate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved14() override { return Unexpected("14"); }
  HRESULT STDMETHODCALLTYPE GetReplaceColor(Pixel64* out) override {
    calls.push_back("GetReplaceColor");
    *out = replace;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved16() override { return Unexpected("16"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved17() override { return Unexpected("17"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved18() override { return Unexpected("18"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved19() override { return Unexpected("19"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved20() override { return Unexpected("20"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved21() override { return Unexpected("21"); }
  HRESULT STDMETHODCALLTYPE GetCanvasInfo(CanvasInfo* out) override {
    if (!(queries_ & kCanvasInfoQuery)) return Unexpected("GetCanvasInfo");
    calls.push_back("GetCanvasInfo");
    *out = CanvasInfo{1, width_, height_};
    return canvasInfoResult;
  }
  HRESULT STDMETHODCALLTYPE PickColour(const Pixel64*, int32_t, uint32_t) override {
    return Unexpected("PickColour");
  }
  HRESULT STDMETHODCALLTYPE ZoomAt(const int32_t[2], int32_t, uint32_t) override {
    return Unexpected("ZoomAt");
  }
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override {
    calls.push_back("Progress");
    progress.push_back(fraction);
    return onProgress(fraction);
  }
  HRESULT STDMETHODCALLTYPE SetCanvasState(int32_t) override {
    return Unexpected("SetCanvasState");
  }

 private:
  static uint16_t PatternAlphaAt(PatternAlpha alpha, int32_t x, int32_t y) {
    switch (alpha) {
      case PatternAlpha::kFourSteps:
        return static_cast<uint16_t>(65535 - ((x + y) % 4) * 9000);
      case PatternAlpha::kElevenSteps:
        return static_cast<uint16_t>(65535 - ((x * 7 + y * 3) % 11) * 5000);
      case PatternAlpha::kOpaque:
        break;
    }
    return 65535;
  }
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "the filters under test do not call canvas operation " << name;
    return E_NOTIMPL;
  }

  int32_t width_;
  int32_t height_;
  uint32_t queries_;
  std::vector<Pixel64> image_;
};

// A region over a rectangle of the canvas with its own buffer between two guard pixels on
// each side; the buffer's alpha holds the coverage, its colour channels a sentinel.
class TestRegion {
 public:
  // The entry value of a pixel: sentinel colour and its coverage.
  static constexpr Pixel64 Entry(uint16_t coverage) { return {0xDEAD, 0xBEEF, 0xD00D, coverage}; }

  TestRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t coverage = 65535)
      : width_(std::max(0, right - left)),
        height_(std::max(0, bottom - top)),
        storage_(count(), 2, 2) {
    for (size_t i = 0; i < count(); ++i) pixels()[i] = Entry(coverage);
    std::memset(&region, 0, sizeof(region));
    region = FilterRegion{left, top, right, bottom, 1, pixels(), left, top, right, bottom, 1.0, -7};
  }
  void SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    region.boundsLeft = left;
    region.boundsTop = top;
    region.boundsRight = right;
    region.boundsBottom = bottom;
  }
  Pixel64* pixels() { return storage_.data(); }
  // By bitmap coordinates.
  Pixel64& at(int32_t x, int32_t y) {
    return pixels()[static_cast<size_t>(y - region.top) * width_ + (x - region.left)];
  }
  // By position in the buffer: column x, row y from the region's top left corner.
  Pixel64& local(int32_t x, int32_t y) { return pixels()[static_cast<size_t>(y) * width_ + x]; }
  size_t count() const { return static_cast<size_t>(width_) * height_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  testing::AssertionResult GuardsIntact() const { return storage_.GuardsIntact(); }

  FilterRegion region;

 private:
  int32_t width_;
  int32_t height_;
  GuardedBuffer<Pixel64> storage_;
};

}  // namespace kelv::test
