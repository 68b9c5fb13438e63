// The in-memory canvas the filter benchmarks apply their filters to: one synthetic
// bitmap copied into the pixel requests; the hand-back is ignored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "server/host_interfaces.h"

namespace kelv::bench {

// What a benchmark's canvas answers. Anything left empty answers E_NOTIMPL.
struct BenchCanvasOptions {
  int32_t side = 2048;    // the region the benchmark covers, from (0, 0) to (side, side)
  int32_t margin = 0;     // bitmap beyond the region on every side; further out it is empty
  bool pixels32 = false;  // GetPixels answers kPixelFormat32 requests
  bool pixels64 = true;   // GetPixels answers kPixelFormat64 requests
  std::optional<CanvasInfo> canvasInfo;
  std::optional<Pixel64> color;
  std::optional<Pixel64> alternateColor;
  std::optional<Pixel64> replaceColor;
};

// A square bitmap of side + 2 * margin pixels whose top left corner lies at (-margin,
// -margin), so the region's origin is the bitmap's pixel (margin, margin). GetPixels
// copies whole rows and fills what lies outside the bitmap with empty pixels.
class BenchCanvas : public IBitmapCanvas {
 public:
  explicit BenchCanvas(const BenchCanvasOptions& options)
      : options_(options),
        stride_(options.side + 2 * options.margin),
        image_(static_cast<size_t>(stride_) * stride_) {
    // Every channel varies differently across the bitmap, alpha included, so no filter
    // meets a flat or opaque picture.
    for (int32_t y = 0; y < stride_; ++y) {
      for (int32_t x = 0; x < stride_; ++x) {
        image_[static_cast<size_t>(y) * stride_ + x] = Pixel64{
            static_cast<uint16_t>(x * 97 + y * 13), static_cast<uint16_t>(x * y),
            static_cast<uint16_t>(65535 - x * 31), static_cast<uint16_t>(65535 - (x & 255))};
      }
    }
  }

  HRESULT STDMETHODCALLTYPE GetSelection(ISelectionMask** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PutPixels(FilterRegion*, int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE StrokePath(int32_t*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenderTool(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPixels(PixelRequest* request) override {
    if (request->format == kPixelFormat32 && options_.pixels32) return Copy32(*request);
    if (request->format == kPixelFormat64 && options_.pixels64) return Copy64(*request);
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE CompositeMask(FilterRegion*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CompositeRegion(FilterRegion*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetColor(Pixel64* out) override { return Answer(options_.color, out); }
  HRESULT STDMETHODCALLTYPE CanvasReserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAlternateColor(Pixel64* out) override {
    return Answer(options_.alternateColor, out);
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetReplaceColor(Pixel64* out) override {
    return Answer(options_.replaceColor, out);
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanvasReserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanvasInfo(CanvasInfo* out) override {
    return Answer(options_.canvasInfo, out);
  }
  HRESULT STDMETHODCALLTYPE PickColour(const Pixel64*, int32_t, uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ZoomAt(const int32_t[2], int32_t, uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetCanvasState(int32_t) override { return E_NOTIMPL; }

 private:
  template <typename T>
  static HRESULT Answer(const std::optional<T>& value, T* out) {
    if (!value) return E_NOTIMPL;
    *out = *value;
    return S_OK;
  }

  // The pixel at region coordinates (x, y); empty beyond the bitmap.
  Pixel64 Source(int32_t x, int32_t y) const {
    x += options_.margin;
    y += options_.margin;
    if (x < 0 || y < 0 || x >= stride_ || y >= stride_) return Pixel64{0, 0, 0, 0};
    return image_[static_cast<size_t>(y) * stride_ + x];
  }

  HRESULT Copy32(const PixelRequest& request) const {
    const int32_t width = request.right - request.left;
    if (width <= 0) return S_OK;
    auto* out = static_cast<Pixel32*>(request.pixels);
    for (int32_t y = request.top; y < request.bottom; ++y, out += width) {
      for (int32_t x = 0; x < width; ++x) {
        const Pixel64 p = Source(request.left + x, y);
        out[x] = Pixel32{static_cast<uint8_t>(p.blue >> 8), static_cast<uint8_t>(p.green >> 8),
                         static_cast<uint8_t>(p.red >> 8), static_cast<uint8_t>(p.alpha >> 8)};
      }
    }
    return S_OK;
  }

  HRESULT Copy64(const PixelRequest& request) const {
    const int32_t width = request.right - request.left;
    if (width <= 0) return S_OK;
    const int32_t margin = options_.margin;
    const int32_t from = std::clamp(request.left + margin, 0, stride_);
    const int32_t to = std::clamp(request.right + margin, 0, stride_);
    auto* out = static_cast<Pixel64*>(request.pixels);
    for (int32_t y = request.top; y < request.bottom; ++y, out += width) {
      const int32_t sy = y + margin;
      if (sy < 0 || sy >= stride_ || from >= to) {
        std::memset(out, 0, static_cast<size_t>(width) * sizeof(Pixel64));
        continue;
      }
      const int32_t before = from - (request.left + margin);
      const int32_t after = (request.right + margin) - to;
      std::memset(out, 0, static_cast<size_t>(before) * sizeof(Pixel64));
      std::memcpy(out + before, &image_[static_cast<size_t>(sy) * stride_ + from],
                  static_cast<size_t>(to - from) * sizeof(Pixel64));
      std::memset(out + before + (to - from), 0, static_cast<size_t>(after) * sizeof(Pixel64));
    }
    return S_OK;
  }

  BenchCanvasOptions options_;
  int32_t stride_;
  std::vector<Pixel64> image_;
};

}  // namespace kelv::bench
