// Throughput of the color filters: each filter applied through the module's class
// factory to a fully covered 2048 x 2048 region of an in-memory canvas, in megapixels
// per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "bench/bench_canvas.h"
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

// Answers both pixel formats; the paint color is partly transparent so the solid color
// filter takes its compositing path.
bench::BenchCanvas& Canvas() {
  static auto* canvas =
      new bench::BenchCanvas({.side = kSide,
                              .margin = kMargin,
                              .pixels32 = true,
                              .pixels64 = true,
                              .canvasInfo = std::nullopt,
                              .color = Pixel64{1000, 20000, 40000, 32768},
                              .alternateColor = Pixel64{1000, 20000, 40000, 65535},
                              .replaceColor = Pixel64{0, 0, 0, 0}});
  return *canvas;
}

HRESULT(STDAPICALLTYPE* GetClassObject())(REFCLSID, REFIID, void**) {
  static auto* entry = [] {
    HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
    FARPROC proc = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
    return reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(proc));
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
KELV_FILTER_BENCH(Flip, 0x2B, 0);
KELV_FILTER_BENCH(Mirror, 0x2E, 0);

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
