// Throughput of the geometric and gradient filters: rotate, size, move and the two
// gradients applied through the module's class factory to a fully covered 2048 x 2048
// region of an in-memory canvas, in megapixels per second.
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

// Times geometric and gradient filters on a region of kSide x kSide pixels. Each benchmark builds
// a list of setting records with Integer, Real, AppendFill and Bands, then hands it to
// ApplyFilter, which creates the filter, sets the records and times Apply. The records carry no
// names, so their order in the list is what tells the filter which setting is which. The canvas
// and the module's entry point are created on first use and shared by all the benchmarks.
constexpr int32_t kSide = 2048;

// Answers 64-bit pixel requests and GetCanvasInfo; no margin around the region.
bench::BenchCanvas& Canvas() {
  // Kept until the process ends. With no margin, pixels requested outside the region come back
  // empty, and 32-bit requests get E_INVALIDARG. The two colours left empty answer E_NOTIMPL.
  static auto* canvas = new bench::BenchCanvas({.side = kSide,
                                                .margin = 0,
                                                .pixels32 = false,
                                                .pixels64 = true,
                                                .canvasInfo = CanvasInfo{1, kSide, kSide},
                                                .color = std::nullopt,
                                                .alternateColor = std::nullopt,
                                                .replaceColor = Pixel64{0, 0, 0, 65535}});
  return *canvas;
}

IBitmapColorFilter* CreateFilter(uint8_t xx) {
  // The lookup runs once. If it fails, the null entry point is kept too, so later calls return
  // null and their benchmarks are skipped.
  static auto* getClassObject = [] {
    HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
    FARPROC proc = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
    return reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(proc));
  }();
  if (!getClassObject) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(
          getClassObject(PluginClsid(xx), IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  IBitmapColorFilter* filter = nullptr;
  factory->CreateInstance(nullptr, IID_IBitmapColorFilter, reinterpret_cast<void**>(&filter));
  // The factory is needed only to create the object; the filter holds its own reference, which
  // ApplyFilter releases.
  factory->Release();
  return filter;
}

SettingValue Integer(int32_t value, int32_t minimum, int32_t maximum, uint16_t continuous = 1) {
  // Zeroing first leaves fields not set below at 0. Callers pass continuous = 0 for records that
  // pick among a few choices, such as the fill mode.
  SettingValue record = {};
  record.type = kSettingInteger;
  record.continuous = continuous;
  record.enabled = 1;
  record.integer.value = value;
  record.integer.minimum = minimum;
  record.integer.maximum = maximum;
  return record;
}

SettingValue Real(double value, double minimum, double maximum) {
  SettingValue record = {};
  // The type has to match the member filled in: kSettingReal goes with real, kSettingInteger with
  // integer.
  record.type = kSettingReal;
  record.continuous = 1;
  record.enabled = 1;
  record.real.value = value;
  record.real.minimum = minimum;
  record.real.maximum = maximum;
  return record;
}

void AppendFill(std::vector<SettingValue>& values, int32_t mode) {
  // Adds five records: the mode, then four colour channels. Rotate, size and move put them after
  // their own settings, so rotate sends 2 + 5 = 7 records.
  values.push_back(Integer(mode, 0, 5, 0));
  for (int i = 0; i < 3; ++i) values.push_back(Integer(20000, 0, 65535));
  values.push_back(Integer(65535, 0, 65535));
}

// The 66 band records: `count` bands of distinct colours.
std::vector<SettingValue> Bands(int32_t count) {
  // Two leading records plus 16 * 4 channels make 66. All 16 bands are written whatever the count,
  // so settings appended afterwards keep their positions.
  std::vector<SettingValue> values = {Integer(count, 2, 16), Integer(0, 0, count - 1, 0)};
  for (int32_t k = 0; k < 16; ++k) {
    // The mask wraps large products into 16 bits: k = 8 gives 72000 - 65536 = 6464. Band 1 becomes
    // 9000, 61535, 23000, 40000.
    values.push_back(Integer((k * 9000) & 0xFFFF, 0, 65535));
    values.push_back(Integer((65535 - k * 4000) & 0xFFFF, 0, 65535));
    values.push_back(Integer((k * 23000) & 0xFFFF, 0, 65535));
    values.push_back(Integer(k % 2 ? 40000 : 65535, 0, 65535));
  }
  return values;
}

void ApplyFilter(benchmark::State& state, uint8_t xx, const std::vector<SettingValue>& settings) {
  IBitmapColorFilter* filter = CreateFilter(xx);
  if (!filter) {
    state.SkipWithError("the module or the filter cannot be created");
    return;
  }
  // Settings are applied once, before timing, and a refusal skips the benchmark instead of timing
  // the filter with other values.
  if (FAILED(filter->SetSettings(settings.data(), static_cast<uint32_t>(settings.size()), FALSE))) {
    state.SkipWithError("the filter refused its settings");
    filter->Release();
    return;
  }
  const size_t count = static_cast<size_t>(kSide) * kSide;
  std::vector<Pixel64> coverage(count, Pixel64{0, 0, 0, 65535});
  std::vector<Pixel64> buffer(count);
  for (auto _ : state) {
    state.PauseTiming();
    // Apply works in place on buffer, so full coverage is copied back before each run, outside the
    // measured time. The region is rebuilt as well, because Apply gets a writable pointer to it.
    std::memcpy(buffer.data(), coverage.data(), count * sizeof(Pixel64));
    FilterRegion region{0, 0, kSide, kSide, 1, buffer.data(), 0, 0, kSide, kSide, 1.0, 1000};
    state.ResumeTiming();
    if (FAILED(filter->Apply(&Canvas(), &region, 0))) {
      state.SkipWithError("Apply failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  // The counter is multiplied by the iterations and divided by the time. One pass is 4.194304 MP,
  // so 10 ms per pass reads as about 419 MP/s.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(count) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  filter->Release();
}

// Rotate by 30 degrees at 100% (clear fill) and by 45 degrees at 70% wrapping around
// the bounds.
void BM_Rotate(benchmark::State& state) {
  std::vector<SettingValue> values = {Real(30, 0, 7200), Real(100, 0.05, 10000)};
  AppendFill(values, 0);
  ApplyFilter(state, 0x2F, values);
}
// UseRealTime bases the rate on wall clock time, so work a filter might do on other threads is not
// left out.
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateZoomWrap(benchmark::State& state) {
  // At 70% the picture covers 0.7 * 0.7 = 49% of the area, which leaves much of the region to fill
  // mode 5.
  std::vector<SettingValue> values = {Real(45, 0, 7200), Real(70, 0.05, 10000)};
  AppendFill(values, 5);
  ApplyFilter(state, 0x2F, values);
}
BENCHMARK(BM_RotateZoomWrap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Size at 200% (the default) and shrinking to 37% x 61% keeping the uncovered pixels.
void BM_Size(benchmark::State& state) {
  std::vector<SettingValue> values = {Integer(200, 5, 6400), Integer(200, 5, 6400),
                                      Integer(0, 0, 1, 0)};
  AppendFill(values, 0);
  ApplyFilter(state, 0x30, values);
}
BENCHMARK(BM_Size)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SizeShrinkKeep(benchmark::State& state) {
  // 37% x 61% covers about 23% of the area, so most of the output is pixels kept by fill mode 1.
  std::vector<SettingValue> values = {Integer(37, 5, 6400), Integer(61, 5, 6400),
                                      Integer(0, 0, 1, 0)};
  AppendFill(values, 1);
  ApplyFilter(state, 0x30, values);
}
BENCHMARK(BM_SizeShrinkKeep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Move(benchmark::State& state) {
  // Two offsets of opposite sign, then the fill records.
  std::vector<SettingValue> values = {Integer(100, -4000, 4000), Integer(-50, -4000, 4000)};
  AppendFill(values, 4);
  ApplyFilter(state, 0x1D, values);
}
BENCHMARK(BM_Move)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinearGradient(benchmark::State& state) {
  std::vector<SettingValue> values = Bands(static_cast<int32_t>(state.range(0)));
  // Records 67 and 68 follow the bands, giving 68 in all for either band count.
  values.push_back(Real(33, 0, 7200));
  values.push_back(Real(0.25, 0, 1));
  ApplyFilter(state, 0x1B, values);
}
// 2 and 16 are the ends of the range Bands declares for the count.
BENCHMARK(BM_LinearGradient)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EllipticalGradient(benchmark::State& state) {
  std::vector<SettingValue> values = Bands(static_cast<int32_t>(state.range(0)));
  // Five records follow the 66 of Bands: a two-way choice, two values from 0 to 1 and two from -1
  // to 1, making 71.
  values.push_back(Integer(1, 0, 1, 0));
  values.push_back(Real(0.3, 0, 1));
  values.push_back(Real(0.3, 0, 1));
  values.push_back(Real(0.1, -1, 1));
  values.push_back(Real(-0.2, -1, 1));
  ApplyFilter(state, 0x34, values);
}
BENCHMARK(BM_EllipticalGradient)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
