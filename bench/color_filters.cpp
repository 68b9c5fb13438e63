// Throughput of the color filters: each filter applied through the module's class
// factory to a fully covered 2048 x 2048 region of an in-memory canvas, in megapixels
// per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/host_interfaces.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/com.h"
#include "win32/kernel.h"

namespace {

using namespace kelv;

constexpr int32_t kSide = 2048;
// Room around the region for the largest border a filter asks for at its defaults.
constexpr int32_t kMargin = 64;

// A canvas that copies rows of one bitmap into the requests and ignores the hand-back.
class BenchCanvas : public IBitmapCanvas {
 public:
  BenchCanvas() : stride_(kSide + 2 * kMargin), image_(static_cast<size_t>(stride_) * stride_) {
    for (int32_t y = 0; y < stride_; ++y) {
      for (int32_t x = 0; x < stride_; ++x) {
        image_[static_cast<size_t>(y) * stride_ + x] = Pixel64{
            static_cast<uint16_t>(x * 97 + y * 13), static_cast<uint16_t>(x * y),
            static_cast<uint16_t>(65535 - x * 31), static_cast<uint16_t>(65535 - (x & 255))};
      }
    }
  }

  HRESULT GetSelection(ISelectionMask** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT CanvasReserved1() override { return E_NOTIMPL; }
  HRESULT CanvasReserved2() override { return E_NOTIMPL; }
  HRESULT PutPixels(FilterRegion*, int32_t) override { return S_OK; }
  HRESULT StrokePath(int32_t*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT RenderTool(RECT*) override { return E_NOTIMPL; }
  HRESULT CanvasReserved6() override { return E_NOTIMPL; }
  HRESULT GetPixels(PixelRequest* request) override {
    const int32_t width = request->right - request->left;
    for (int32_t y = request->top; y < request->bottom; ++y) {
      const size_t row = static_cast<size_t>(y - request->top) * width;
      if (request->format == 0) {
        auto* out = static_cast<Pixel32*>(request->pixels) + row;
        for (int32_t x = 0; x < width; ++x) {
          const Pixel64 p = Source(request->left + x, y);
          out[x] = Pixel32{static_cast<uint8_t>(p.blue >> 8), static_cast<uint8_t>(p.green >> 8),
                           static_cast<uint8_t>(p.red >> 8), static_cast<uint8_t>(p.alpha >> 8)};
        }
        continue;
      }
      // Whole rows are copied; what lies outside the bitmap is empty.
      auto* out = static_cast<Pixel64*>(request->pixels) + row;
      const int32_t sy = y + kMargin;
      const int32_t from = std::clamp(request->left + kMargin, 0, stride_);
      const int32_t to = std::clamp(request->right + kMargin, 0, stride_);
      if (sy < 0 || sy >= stride_ || from >= to) {
        std::memset(out, 0, static_cast<size_t>(width) * sizeof(Pixel64));
        continue;
      }
      const int32_t before = from - (request->left + kMargin);
      const int32_t after = (request->right + kMargin) - to;
      std::memset(out, 0, static_cast<size_t>(before) * sizeof(Pixel64));
      std::memcpy(out + before, &image_[static_cast<size_t>(sy) * stride_ + from],
                  static_cast<size_t>(to - from) * sizeof(Pixel64));
      std::memset(out + before + (to - from), 0, static_cast<size_t>(after) * sizeof(Pixel64));
    }
    return S_OK;
  }
  HRESULT CompositeMask(FilterRegion*) override { return E_NOTIMPL; }
  HRESULT CompositeRegion(FilterRegion*) override { return E_NOTIMPL; }
  HRESULT CanvasReserved10() override { return E_NOTIMPL; }
  HRESULT GetColor(Pixel64* out) override {
    *out = Pixel64{1000, 20000, 40000, 32768};  // partly transparent: the compositing path
    return S_OK;
  }
  HRESULT CanvasReserved12() override { return E_NOTIMPL; }
  HRESULT GetAlternateColor(Pixel64* out) override {
    *out = Pixel64{1000, 20000, 40000, 65535};
    return S_OK;
  }
  HRESULT CanvasReserved14() override { return E_NOTIMPL; }
  HRESULT GetReplaceColor(Pixel64* out) override {
    *out = Pixel64{0, 0, 0, 0};
    return S_OK;
  }
  HRESULT CanvasReserved16() override { return E_NOTIMPL; }
  HRESULT CanvasReserved17() override { return E_NOTIMPL; }
  HRESULT CanvasReserved18() override { return E_NOTIMPL; }
  HRESULT CanvasReserved19() override { return E_NOTIMPL; }
  HRESULT CanvasReserved20() override { return E_NOTIMPL; }
  HRESULT CanvasReserved21() override { return E_NOTIMPL; }
  HRESULT GetCanvasInfo(CanvasInfo*) override { return E_NOTIMPL; }
  HRESULT PickColour(const Pixel64*, int32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT ZoomAt(const int32_t[2], int32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT Progress(float) override { return S_OK; }
  HRESULT SetCanvasState(int32_t) override { return E_NOTIMPL; }

 private:
  // The bitmap's origin is the region's top left corner; beyond the margin it is empty.
  Pixel64 Source(int32_t x, int32_t y) const {
    x += kMargin;
    y += kMargin;
    if (x < 0 || y < 0 || x >= stride_ || y >= stride_) return Pixel64{0, 0, 0, 0};
    return image_[static_cast<size_t>(y) * stride_ + x];
  }

  int32_t stride_;
  std::vector<Pixel64> image_;
};

BenchCanvas& Canvas() {
  static BenchCanvas* canvas = new BenchCanvas;
  return *canvas;
}

HRESULT (*GetClassObject())(REFCLSID, REFIID, void**) {
  static auto* entry = [] {
    HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
    FARPROC proc = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
    return reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(reinterpret_cast<void*>(proc));
  }();
  return entry;
}

IBitmapColorFilter* CreateFilter(uint8_t xx) {
  auto getClassObject = GetClassObject();
  if (!getClassObject) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(
          getClassObject(PluginClsid(xx), IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  IBitmapColorFilter* filter = nullptr;
  factory->CreateInstance(nullptr, IID_IBitmapColorFilter, reinterpret_cast<void**>(&filter));
  factory->Release();
  return filter;
}

// Applies filter xx at its default settings; flags go to Apply (the solid color filter's
// alternate bit).
void ApplyFilter(benchmark::State& state, uint8_t xx, uint32_t flags,
                 const std::vector<SettingValue>& settings = {}) {
  IBitmapColorFilter* filter = CreateFilter(xx);
  if (!filter) {
    state.SkipWithError("the module or the filter cannot be created");
    return;
  }
  if (!settings.empty() &&
      FAILED(filter->SetSettings(settings.data(), static_cast<uint32_t>(settings.size()), FALSE))) {
    state.SkipWithError("the filter refused its settings");
    filter->Release();
    return;
  }
  const size_t count = static_cast<size_t>(kSide) * kSide;
  std::vector<Pixel64> coverage(count, Pixel64{0, 0, 0, 65535});
  std::vector<Pixel64> buffer(count);
  FilterRegion region = {};
  for (auto _ : state) {
    // Filters write the coverage; each run starts from full coverage.
    state.PauseTiming();
    std::memcpy(buffer.data(), coverage.data(), count * sizeof(Pixel64));
    region = FilterRegion{0, 0, kSide, kSide, 1, buffer.data(), 0, 0, kSide, kSide, 1.0, 1003};
    state.ResumeTiming();
    HRESULT hr = filter->Apply(&Canvas(), &region, flags);
    if (FAILED(hr)) {
      state.SkipWithError("Apply failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(count) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  filter->Release();
}

#define KELV_FILTER_BENCH(name, xx, flags)  \
  void BM_##name(benchmark::State& state) { \
    ApplyFilter(state, xx, flags);          \
  }                                         \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()

KELV_FILTER_BENCH(SolidColorOpaque, 0x06, 1);
KELV_FILTER_BENCH(SolidColorComposite, 0x06, 0);
KELV_FILTER_BENCH(Invert, 0x44, 0);
KELV_FILTER_BENCH(Grayscale, 0x1C, 0);
KELV_FILTER_BENCH(BrightnessContrast, 0x1E, 0);
KELV_FILTER_BENCH(GammaCorrection, 0x29, 0);
KELV_FILTER_BENCH(Colorize, 0x27, 0);
KELV_FILTER_BENCH(Fade, 0x43, 0);
KELV_FILTER_BENCH(RandomNoise, 0x37, 0);
KELV_FILTER_BENCH(Emboss, 0x15, 0);
KELV_FILTER_BENCH(Smudge, 0x0E, 0);
KELV_FILTER_BENCH(GaussianBlur, 0x42, 0);
KELV_FILTER_BENCH(Sharpen, 0x28, 0);
KELV_FILTER_BENCH(Dilate, 0x24, 0);
KELV_FILTER_BENCH(Erode, 0x25, 0);

// The blur's cost grows linearly with the radius.
void BM_GaussianBlurRadius(benchmark::State& state) {
  SettingValue radius = {};
  radius.type = kSettingInteger;
  radius.continuous = 1;
  radius.enabled = 1;
  radius.integer.value = static_cast<int32_t>(state.range(0));
  radius.integer.maximum = 250;
  ApplyFilter(state, 0x42, 0, {radius});
}
BENCHMARK(BM_GaussianBlurRadius)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
