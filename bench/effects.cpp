// Throughput of the transitions (frames per second at 1920 x 1080, progress 0.5, over the
// host's frames) and of the selection modifiers (a 4096 x 4096 mask holding a soft-edged
// disc, at amounts 1, 10 and 100), through the module's class factory.
#include <benchmark/benchmark.h>

#include <cmath>

#include "host/image.h"
#include "host/selection.h"
#include "host/transition_host.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/com.h"
#include "win32/kernel.h"

namespace {

using namespace kelv;

// Times transitions and selection modifiers created by class id from the module at
// KELV_MODULE_PATH. Create resolves DllGetClassObject once per interface type, asks the class
// factory for an object and returns null on failure, which the callers turn into a skipped
// benchmark. Transition runs over synthetic frames held in a host frame table, while Modifier
// takes a fresh copy of one mask per iteration. Inputs are built before the timed loops and the
// object is released after them.
template <class Interface>
Interface* Create(uint8_t xx) {
  static auto* getClassObject = [] {
    HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
    FARPROC proc = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
    return reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(reinterpret_cast<void*>(proc));
  }();
  if (!getClassObject) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(
          getClassObject(PluginClsid(xx), IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  Interface* object = nullptr;
  // Interface has to be a type usable through the pointer returned for IID_IBitmapEffect, since
  // that id is requested whatever the template argument is.
  factory->CreateInstance(nullptr, IID_IBitmapEffect, reinterpret_cast<void**>(&object));
  factory->Release();
  return object;
}

host::Image Picture(int32_t width, int32_t height, int seed) {
  host::Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The masked sum is 0 to 255, and 257 stretches it to the full 16 bits, as 255 * 257 =
      // 65535. At (10, 20) seed 1 gives 30 + 120 = 150 and v = 38550, while seed 2 gives 170 and
      // 43690, so the two frames differ.
      const auto v = static_cast<uint16_t>(((x * 3 + y * (5 + seed)) & 0xFF) * 257);
      image.at(x, y) = Pixel64{v, static_cast<uint16_t>(65535 - v), 30000, 65535};
    }
  }
  return image;
}

void Transition(benchmark::State& state, uint8_t xx) {
  constexpr int32_t kWidth = 1920, kHeight = 1080;
  ITransition* transition = Create<ITransition>(xx);
  if (!transition) {
    state.SkipWithError("cannot create the transition");
    return;
  }
  // Apply refers to frames by the ids Add returns, so all three are added before timing. The
  // destination is reused across iterations.
  host::TransitionFrames frames;
  const uint32_t start = frames.Add(Picture(kWidth, kHeight, 1));
  const uint32_t end = frames.Add(Picture(kWidth, kHeight, 2));
  const uint32_t destination = frames.Add(host::Image(kWidth, kHeight));
  for (auto _ : state) {
    const HRESULT hr =
        transition->Apply(&frames, 0.5f, 1.0f, 0, 0, kWidth, kHeight, start, end, destination);
    if (FAILED(hr)) state.SkipWithError("the transition failed");
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  transition->Release();
}

void Modifier(benchmark::State& state, uint8_t xx) {
  constexpr int32_t kSide = 4096;
  ISelectionModifier* modifier = Create<ISelectionModifier>(xx);
  if (!modifier) {
    state.SkipWithError("cannot create the modifier");
    return;
  }
  SettingValue amount = {};
  amount.type = kSettingInteger;
  amount.continuous = 1;
  amount.enabled = 1;
  amount.integer = {static_cast<int32_t>(state.range(0)), 0, 100};
  modifier->SetSettings(&amount, 1, FALSE);
  host::Selection sample(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      // The soft edge falls from 240 at r = 1500 to 0 towards 1520, so the product fits a byte; r
      // = 1510 gives 10 * 12 = 120.
      const double r = std::hypot(x - 2048.0, y - 2048.0);
      sample.set(x, y, r < 1500 ? 255 : r < 1520 ? static_cast<uint8_t>((1520 - r) * 12) : 0);
    }
  }
  for (auto _ : state) {
    // Apply gets a writable selection, so the copy restores the same input, and pausing keeps its
    // cost out of the result.
    state.PauseTiming();
    host::Selection selection = sample;
    state.ResumeTiming();
    if (FAILED(modifier->Apply(&selection))) state.SkipWithError("the modifier failed");
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
  modifier->Release();
}

// The second argument names the benchmark, as in Transition/Fade, and the third arrives as xx, the
// byte that PluginClsid turns into a class id.
BENCHMARK_CAPTURE(Transition, Fade, 0x13)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Slide, 0x1F)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Wave, 0x16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Dissolve, 0x3D)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Mosaic, 0x3E)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Wipe, 0x3F)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Slats, 0x40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transition, Clock, 0x41)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Modifier, Feather, 0x3A)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Modifier, Expand, 0x3B)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Modifier, Contract, 0x3C)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
