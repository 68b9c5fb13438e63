// A small in-memory host for the geometric, shadow and gradient filters: a bitmap that
// answers GetPixels (a fixed pixel outside it) and GetCanvasInfo, records every
// hand-back, and a selection mask with its own coverage, activity and bounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "server/host_interfaces.h"

namespace kelv::test {

// Stands in for the host around the filters. A test fills the FakeHost image and, if wanted,
// points `selection` at a FakeSelection; a filter then reads both through GetPixels and GetMask,
// which copy the asked rectangle into the caller's buffer, packed row by row. What PutPixels
// receives is stored in handedBack and never changes the image, so later reads still see the
// source. Host and selection each log calls in a list of their own, and operations a filter is not
// expected to use fail the test. Region supplies the record and the guarded pixel buffer that a
// filter works on.
inline bool SamePixel(const Pixel64& a, const Pixel64& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// Wraps a pixel for printing, so that no stream operator has to be defined for Pixel64 itself.
struct ShowPixel {
  Pixel64 p;
};
inline std::ostream& operator<<(std::ostream& out, const ShowPixel& s) {
  return out << "{b " << s.p.blue << ", g " << s.p.green << ", r " << s.p.red << ", a " << s.p.alpha
             << "}";
}

// Pixel64 comparison with a readable failure message.
#define EXPECT_PIXEL_EQ(actual, expected)                                \
  EXPECT_TRUE(::kelv::test::SamePixel((actual), (expected)))             \
      << "actual " << ::kelv::test::ShowPixel{(actual)} << ", expected " \
      << ::kelv::test::ShowPixel {                                       \
    (expected)                                                           \
  }

// The host's selection: 8-bit coverage per bitmap pixel (0 outside the bitmap).
class FakeSelection : public ISelectionMask {
 public:
  // Coverage starts at 0, so nothing is selected until at() or Fill sets it.
  FakeSelection(int32_t width, int32_t height)
      : width_(width), height_(height), coverage_(static_cast<size_t>(width) * height, 0) {}

  // Unchecked: x and y must lie inside the bitmap. Coverage is the reader for arbitrary positions.
  uint8_t& at(int32_t x, int32_t y) { return coverage_[static_cast<size_t>(y) * width_ + x]; }
  uint8_t Coverage(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return coverage_[static_cast<size_t>(y) * width_ + x];
  }
  // Sets the coverage of a rectangle (clipped to the bitmap).
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t value) {
    // Right and bottom are exclusive. Fill(-2, 0, 3, 1, v) sets x = 0, 1 and 2 of row 0; an empty
    // or inverted rectangle sets nothing.
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
      for (int32_t x = std::max(left, 0); x < std::min(right, width_); ++x) at(x, y) = value;
    }
  }

  // The activity and the bounds are answers of their own: Fill changes neither, so a test that
  // needs them to agree with the coverage sets them itself.
  bool active = true;
  RECT bounds = {0, 0, 0, 0};
  // What GetMask writes into the colour bytes, to show that filters read only alpha.
  uint8_t colourBytes = 0x5A;
  // Copies of the request records only; the pixel pointer in each still refers to the caller's
  // buffer.
  std::vector<PixelRequest> maskRequests;
  std::vector<std::string> calls;

  // Both answers are success codes, so a caller has to compare the value: SUCCEEDED cannot tell
  // active from inactive.
  HRESULT IsActive() override {
    calls.push_back("IsActive");
    return active ? 1 : 0;
  }
  HRESULT SelectionReserved1() override { return Unexpected("1"); }
  // The output is written as Pixel32 whatever the request says, which is why the format must be 0.
  // The caller's buffer needs room for (right - left) x (bottom - top) pixels.
  HRESULT GetMask(PixelRequest* request) override {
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
  HRESULT PutMask(PixelRequest*, int32_t) override { return Unexpected("PutMask"); }
  HRESULT SelectionReserved4() override { return Unexpected("4"); }
  HRESULT GetBounds(RECT* out) override {
    calls.push_back("GetBounds");
    *out = bounds;
    return S_OK;
  }
  // Progress is accepted but left out of `calls`, so a check of the call order does not depend on
  // how often a filter reports.
  HRESULT Progress(float) override { return S_OK; }

 private:
  // Marks the test as failed without ending it; the error code then lets the filter return by its
  // own failure path.
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "the filters do not call selection operation " << name;
    return E_NOTIMPL;
  }

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> coverage_;
};

class FakeHost : public IBitmapCanvas {
 public:
  // One PutPixels call. The pointer inside `record` still refers to the filter's buffer, which may
  // be gone later, so checks should read the copy in `pixels`.
  struct HandedBack {
    FilterRegion record;
    int32_t code;
    std::vector<Pixel64> pixels;
  };

  FakeHost(int32_t width, int32_t height)
      : width_(width), height_(height), image_(static_cast<size_t>(width) * height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  Pixel64& at(int32_t x, int32_t y) { return image_[static_cast<size_t>(y) * width_ + x]; }
  // Any position is allowed here, which lets GetPixels serve rectangles that reach past the
  // bitmap's edges.
  Pixel64 Source(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside;
    return image_[static_cast<size_t>(y) * width_ + x];
  }
  // Every channel a different function of the position; alpha stays at 256 or more.
  void FillPattern() {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        // The casts wrap modulo 65536: blue at (16, 0) is 65584 - 65536 = 48. At (2, 3) the pixel
        // is blue 8309, green 54710, red 12018, alpha 60535. The lowest alpha is 65535 - 10 * 5000
        // = 15535, so it stays above zero when cut to 8 bits too.
        at(x, y) = Pixel64{static_cast<uint16_t>(x * 4099 + y * 37),
                           static_cast<uint16_t>(65535 - x * 911 - y * 3001),
                           static_cast<uint16_t>((x * y * 2003) & 0xFFFF),
                           static_cast<uint16_t>(65535 - ((x * 7 + y * 3) % 11) * 5000)};
      }
    }
  }

  Pixel64 outside = {0, 0, 0, 0};
  Pixel64 replace = {0, 0, 0, 0};
  FakeSelection* selection = nullptr;  // what GetSelection gives
  // These codes are returned after the call has done its work: even with a failure set, the
  // request is logged and the output is filled.
  HRESULT getPixelsResult = S_OK;
  HRESULT canvasInfoResult = S_OK;
  HRESULT putPixelsResult = S_OK;
  std::vector<PixelRequest> requests;
  std::vector<HandedBack> handedBack;
  std::vector<std::string> calls;

  // Succeeds with a null pointer when no selection was set, so "no selection" is not an error
  // here.
  HRESULT GetSelection(ISelectionMask** out) override {
    calls.push_back("GetSelection");
    *out = selection;
    return S_OK;
  }
  HRESULT CanvasReserved1() override { return Unexpected("1"); }
  HRESULT CanvasReserved2() override { return Unexpected("2"); }
  HRESULT PutPixels(FilterRegion* region, int32_t code) override {
    calls.push_back("PutPixels");
    HandedBack record{*region, code, {}};
    // Widened before subtracting, so that extreme coordinates cannot overflow. An empty or
    // inverted rectangle is still recorded, but its pixel pointer is not read.
    const int64_t w = int64_t{region->right} - region->left;
    const int64_t h = int64_t{region->bottom} - region->top;
    if (w > 0 && h > 0) record.pixels.assign(region->pixels, region->pixels + w * h);
    handedBack.push_back(std::move(record));
    return putPixelsResult;
  }
  HRESULT StrokePath(int32_t*, int32_t, int32_t) override { return Unexpected("StrokePath"); }
  HRESULT RenderTool(RECT*) override { return Unexpected("RenderTool"); }
  HRESULT CanvasReserved6() override { return Unexpected("6"); }
  HRESULT GetPixels(PixelRequest* request) override {
    calls.push_back("GetPixels");
    requests.push_back(*request);
    // Runs on across the rows, so the output has no gap between them.
    size_t i = 0;
    for (int32_t y = request->top; y < request->bottom; ++y) {
      for (int32_t x = request->left; x < request->right; ++x, ++i) {
        const Pixel64 p = Source(x, y);
        if (request->format == 0) {
          // Format 0 keeps the high byte of each channel, cut and not rounded: 0xABCD becomes 0xAB
          // and 0x00FF becomes 0.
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
  HRESULT CompositeMask(FilterRegion*) override { return Unexpected("CompositeMask"); }
  HRESULT CompositeRegion(FilterRegion*) override { return Unexpected("CompositeRegion"); }
  HRESULT CanvasReserved10() override { return Unexpected("10"); }
  HRESULT GetColor(Pixel64*) override { return Unexpected("GetColor"); }
  HRESULT CanvasReserved12() override { return Unexpected("12"); }
  HRESULT GetAlternateColor(Pixel64*) override { return Unexpected("GetAlternateColor"); }
  HRESULT CanvasReserved14() override { return Unexpected("14"); }
  HRESULT GetReplaceColor(Pixel64* out) override {
    calls.push_back("GetReplaceColor");
    *out = replace;
    return S_OK;
  }
  HRESULT CanvasReserved16() override { return Unexpected("16"); }
  HRESULT CanvasReserved17() override { return Unexpected("17"); }
  HRESULT CanvasReserved18() override { return Unexpected("18"); }
  HRESULT CanvasReserved19() override { return Unexpected("19"); }
  HRESULT CanvasReserved20() override { return Unexpected("20"); }
  HRESULT CanvasReserved21() override { return Unexpected("21"); }
  HRESULT GetCanvasInfo(CanvasInfo* out) override {
    calls.push_back("GetCanvasInfo");
    *out = CanvasInfo{1, width_, height_};
    return canvasInfoResult;
  }
  HRESULT PickColour(const Pixel64*, int32_t, uint32_t) override {
    return Unexpected("PickColour");
  }
  HRESULT ZoomAt(const int32_t[2], int32_t, uint32_t) override { return Unexpected("ZoomAt"); }
  HRESULT Progress(float) override { return S_OK; }
  HRESULT SetCanvasState(int32_t) override { return Unexpected("SetCanvasState"); }

 private:
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "the filters do not call canvas operation " << name;
    return E_NOTIMPL;
  }

  int32_t width_;
  int32_t height_;
  std::vector<Pixel64> image_;
};

// A region with its own buffer between guard pixels; alpha holds the coverage, the
// colour channels a sentinel.
class Region {
 public:
  static constexpr Pixel64 kGuard = {0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD};
  static constexpr Pixel64 Entry(uint16_t coverage) { return {0xDEAD, 0xBEEF, 0xD00D, coverage}; }

  // An inverted rectangle counts as size 0 in that direction, while the record keeps the
  // coordinates as given.
  Region(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t coverage = 65535)
      : width_(std::max(0, right - left)), height_(std::max(0, bottom - top)) {
    // Two guard pixels on each side: a 2 x 1 region stores six pixels, with its own at indexes 2
    // and 3.
    storage_.assign(count() + 4, kGuard);
    for (size_t i = 0; i < count(); ++i) pixels()[i] = Entry(coverage);
    std::memset(&region, 0, sizeof(region));
    // The record points into storage_, so the vector must not be resized afterwards, and a copied
    // Region would still point at the original's buffer. The bounds start out equal to the
    // rectangle.
    region = FilterRegion{left, top, right, bottom, 1, pixels(), left, top, right, bottom, 1.0, -7};
  }
  void SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    region.boundsLeft = left;
    region.boundsTop = top;
    region.boundsRight = right;
    region.boundsBottom = bottom;
  }
  Pixel64* pixels() { return storage_.data() + 2; }
  // By bitmap coordinates.
  Pixel64& at(int32_t x, int32_t y) {
    // Counts from the record's current left and top but with the width fixed at construction, so a
    // test that moves the record's corner shifts this mapping. There is no range check.
    return pixels()[static_cast<size_t>(y - region.top) * width_ + (x - region.left)];
  }
  size_t count() const { return static_cast<size_t>(width_) * height_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool GuardsIntact() const {
    // Even an empty region stores four guards, so size() - 2 cannot wrap below zero.
    for (size_t i : {size_t{0}, size_t{1}, storage_.size() - 2, storage_.size() - 1}) {
      if (!SamePixel(storage_[i], kGuard)) return false;
    }
    return true;
  }

  FilterRegion region;

 private:
  int32_t width_;
  int32_t height_;
  std::vector<Pixel64> storage_;
};

inline SettingValue IntegerRecord(int32_t value, int32_t minimum, int32_t maximum,
                                  uint16_t continuous = 1) {
  SettingValue record;
  // Clearing the whole record first gives the fields not set below a known value of zero.
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.continuous = continuous;
  record.enabled = 1;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
  return record;
}

inline SettingValue RealRecord(double value, double minimum, double maximum) {
  SettingValue record;
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingReal;
  record.continuous = 1;
  record.enabled = 1;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
  return record;
}

}  // namespace kelv::test
