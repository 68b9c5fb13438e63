// A small in-memory host bitmap for driving color filters through their interface:
// GetPixels reads from an image (a fixed pixel outside it), PutPixels records what was
// handed back, the three colours are settable and Progress can cancel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/host_interfaces.h"

// Comparison and printing of pixels for the assertions; beside the types so that
// argument-dependent lookup finds them.
namespace kelv {

// Compares the four channels exactly, without tolerance, so a filter that is off by one in 16 bits
// fails. The guard check in TestRegion relies on it too.
inline bool operator==(const Pixel64& a, const Pixel64& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

inline std::ostream& operator<<(std::ostream& out, const Pixel64& p) {
  return out << "{b " << p.blue << ", g " << p.green << ", r " << p.red << ", a " << p.alpha << "}";
}

}  // namespace kelv

namespace kelv::test {

// Stands in for the host while a filter runs. The operations it serves append their names to
// calls, so a test can check their order as well as the requests, returned regions and progress
// values; the others fail the test through Unexpected.
class FakeCanvas : public IBitmapCanvas {
 public:
  struct Request {
    int32_t left, top, right, bottom, format;
  };
  // Snapshot of one PutPixels call. The pointer tells which region came back, copy keeps its
  // fields as they were then, and pixels is a separate copy because copy.pixels still points at
  // the caller's buffer, which may change later.
  struct HandedBack {
    FilterRegion* region;
    FilterRegion copy;
    int32_t code;
    std::vector<Pixel64> pixels;  // the buffer as it was handed back
  };

  FakeCanvas(int32_t width, int32_t height) : width_(width), height_(height) {
    image_.assign(static_cast<size_t>(width) * height, Pixel64{0, 0, 0, 0});
  }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // No range check: coordinates must lie inside the image. Source is the one to use for positions
  // that may fall outside.
  Pixel64& at(int32_t x, int32_t y) { return image_[static_cast<size_t>(y) * width_ + x]; }
  const Pixel64& at(int32_t x, int32_t y) const {
    return image_[static_cast<size_t>(y) * width_ + x];
  }
  // The pixel GetPixels reports outside the image.
  Pixel64 outside = {0, 0, 0, 0};
  // What the bitmap holds at (x, y), outside included.
  Pixel64 Source(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside;
    return at(x, y);
  }

  Pixel64 color = {0, 0, 0, 65535};
  Pixel64 alternate = {0, 0, 0, 65535};
  Pixel64 replace = {0, 0, 0, 0};
  // Returned only after the call has done its work, so with a failure set here the request is
  // still recorded and the pixels are still delivered.
  HRESULT getPixelsResult = S_OK;
  HRESULT putPixelsResult = S_OK;
  // Called with each progress fraction; its answer is returned to the filter.
  std::function<HRESULT(float)> onProgress = [](float) { return S_OK; };

  std::vector<Request> requests;
  std::vector<HandedBack> handedBack;
  std::vector<float> progress;
  std::vector<std::string> calls;  // names of the operations, in order

  // --- IBitmapCanvas ---
  HRESULT GetSelection(ISelectionMask** out) override {
    calls.push_back("GetSelection");
    // Success with a null mask tells the filter that there is no selection.
    if (out) *out = nullptr;
    return S_OK;
  }
  HRESULT CanvasReserved1() override { return Unexpected("1"); }
  HRESULT CanvasReserved2() override { return Unexpected("2"); }
  HRESULT PutPixels(FilterRegion* region, int32_t code) override {
    calls.push_back("PutPixels");
    HandedBack record{region, *region, code, {}};
    // Widened before subtracting, so that extreme rectangles cannot overflow 32 bits.
    const int64_t w = int64_t{region->right} - region->left;
    const int64_t h = int64_t{region->bottom} - region->top;
    // The buffer is taken as packed, with w pixels per row and no padding. An empty or inverted
    // rectangle leaves pixels empty and its buffer is not read.
    if (w > 0 && h > 0) record.pixels.assign(region->pixels, region->pixels + w * h);
    handedBack.push_back(std::move(record));
    return putPixelsResult;
  }
  HRESULT StrokePath(int32_t*, int32_t, int32_t) override { return Unexpected("StrokePath"); }
  HRESULT RenderTool(RECT*) override { return Unexpected("RenderTool"); }
  HRESULT CanvasReserved6() override { return Unexpected("6"); }
  HRESULT GetPixels(PixelRequest* request) override {
    calls.push_back("GetPixels");
    requests.push_back(
        {request->left, request->top, request->right, request->bottom, request->format});
    // Runs on across rows, so the destination is packed and filled from the top left. A request
    // for x 2 to 4 and y 0 to 3 writes entries 0 to 5.
    size_t i = 0;
    for (int32_t y = request->top; y < request->bottom; ++y) {
      for (int32_t x = request->left; x < request->right; ++x, ++i) {
        const Pixel64 p = Source(x, y);
        // Format 0 asks for 8-bit pixels, and any other value gets 16-bit ones. Narrowing keeps
        // the high byte without rounding: 65535 becomes 255 and 0xBEEF becomes 0xBE.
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
  HRESULT CompositeMask(FilterRegion*) override { return Unexpected("CompositeMask"); }
  HRESULT CompositeRegion(FilterRegion*) override { return Unexpected("CompositeRegion"); }
  HRESULT CanvasReserved10() override { return Unexpected("10"); }
  HRESULT GetColor(Pixel64* out) override {
    calls.push_back("GetColor");
    *out = color;
    return S_OK;
  }
  HRESULT CanvasReserved12() override { return Unexpected("12"); }
  HRESULT GetAlternateColor(Pixel64* out) override {
    calls.push_back("GetAlternateColor");
    *out = alternate;
    return S_OK;
  }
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
  HRESULT GetCanvasInfo(CanvasInfo*) override { return Unexpected("GetCanvasInfo"); }
  HRESULT PickColour(const Pixel64*, int32_t, uint32_t) override {
    return Unexpected("PickColour");
  }
  HRESULT ZoomAt(const int32_t[2], int32_t, uint32_t) override { return Unexpected("ZoomAt"); }
  HRESULT Progress(float fraction) override {
    calls.push_back("Progress");
    // Stored before the callback runs, so the fraction at which a test cancels is in the list too.
    progress.push_back(fraction);
    return onProgress(fraction);
  }
  HRESULT SetCanvasState(int32_t) override { return Unexpected("SetCanvasState"); }

 private:
  // ADD_FAILURE does not stop the test: the filter carries on with E_NOTIMPL, and the test fails
  // even if the filter ignores that result.
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "color filters do not call canvas operation " << name;
    return E_NOTIMPL;
  }

  int32_t width_;
  int32_t height_;
  std::vector<Pixel64> image_;
};

// A region over a rectangle of the canvas with its own buffer; the buffer's alpha holds
// the coverage, its colour channels a sentinel.
class TestRegion {
 public:
  TestRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t coverage = 65535)
      : width_(std::max(0, right - left)), height_(std::max(0, bottom - top)) {
    // Two guard pixels on each side of the buffer.
    storage_.assign(static_cast<size_t>(width_) * height_ + 4,
                    Pixel64{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD});
    // The colours are recognisable junk, so a pixel the filter did not write can be told from a
    // result by comparing it with Entry.
    for (size_t i = 0; i < count(); ++i) pixels()[i] = Pixel64{0xDEAD, 0xBEEF, 0xD00D, coverage};
    // Clears the fields not set below, so the filter sees zeros there instead of leftover memory.
    std::memset(&region, 0, sizeof(region));
    region.left = left;
    region.top = top;
    region.right = right;
    region.bottom = bottom;
    region.format = 1;
    // Points into this object's storage, so the TestRegion has to outlive the filter's use of
    // region. A copy of it would still point at the first one's buffer.
    region.pixels = pixels();
    region.boundsLeft = left;
    region.boundsTop = top;
    region.boundsRight = right;
    region.boundsBottom = bottom;
    region.scale = 1.0;
    // An arbitrary starting value, so that a test can tell whether the result code was written.
    region.resultCode = -7;
  }
  // Skips the two leading guard pixels.
  Pixel64* pixels() { return storage_.data() + 2; }
  // Coordinates count from the region's own corner, not the canvas's: at(0, 0) is the canvas pixel
  // (left, top).
  Pixel64& at(int32_t x, int32_t y) { return pixels()[static_cast<size_t>(y) * width_ + x]; }
  size_t count() const { return static_cast<size_t>(width_) * height_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Checks the two pixels at each end of the storage, which catches writes just outside the buffer
  // but not those further away. For an empty region the storage is only these four guards.
  bool GuardsIntact() const {
    for (int i : {0, 1}) {
      if (!(storage_[i] == Pixel64{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD})) return false;
      if (!(storage_[storage_.size() - 1 - i] == Pixel64{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD})) {
        return false;
      }
    }
    return true;
  }
  // The entry value of a pixel: sentinel colour and its coverage.
  static Pixel64 Entry(uint16_t coverage) { return Pixel64{0xDEAD, 0xBEEF, 0xD00D, coverage}; }

  FilterRegion region;

 private:
  int32_t width_;
  int32_t height_;
  std::vector<Pixel64> storage_;
};

// Integer and real setting records as a host would build them.
inline SettingValue IntegerRecord(int32_t value, int32_t minimum, int32_t maximum) {
  SettingValue record;
  // Zeroed first, so that members not set here hold no stray data. The value is not checked
  // against its limits, so a test can build a record that is out of range.
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.continuous = 1;
  record.enabled = 1;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
  return record;
}

inline SettingValue RealRecord(double value, double minimum, double maximum) {
  SettingValue record;
  std::memset(&record, 0, sizeof(record));
  // The type has to agree with the member filled in below, real here and integer in the function
  // above, since it tells the reader which one holds the value.
  record.type = kSettingReal;
  record.continuous = 1;
  record.enabled = 1;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
  return record;
}

}  // namespace kelv::test
