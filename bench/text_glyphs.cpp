// The text tool's drawing through the module: one line of text at 12, 48 and 200 points
// as vector outlines filled by the host, and as glyph bitmaps (grey and 1-bit)
// composited, on a picture just large enough to hold it, in glyphs per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/drawing_host.h"
#include "server/host_interfaces.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/com.h"
#include "win32/kernel.h"

namespace {

using namespace kelv;

// Passed to PluginClsid in CreateTextTool to form the class id that the module is asked for.
constexpr uint8_t kTextTool = 0x11;
constexpr char kText[] = "Sphinx of black quartz, judge my vow";
// sizeof also counts the terminating zero, so one is taken off. The result is 36, with the spaces
// and the comma counted as glyphs.
constexpr int kGlyphs = sizeof kText - 1;

// The static is filled once, on the first call, and later calls return the same pointer. A failed
// load or lookup is kept as null and is not tried again. The module handle is not freed here, so
// the entry point stays callable.
HRESULT(STDAPICALLTYPE* GetClassObject())(REFCLSID, REFIID, void**) {
  static auto* entry = [] {
    HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
    FARPROC proc = module ? GetProcAddress(module, "DllGetClassObject") : nullptr;
    return reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(proc));
  }();
  return entry;
}

// Returns a tool that the caller must release, or null. The pointer starts as null, so a creation
// that leaves it untouched reaches DrawText's null test.
IBitmapTool* CreateTextTool() {
  auto getClassObject = GetClassObject();
  if (!getClassObject) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(getClassObject(PluginClsid(kTextTool), IID_IClassFactory,
                            reinterpret_cast<void**>(&factory))))
    return nullptr;
  IBitmapTool* tool = nullptr;
  factory->CreateInstance(nullptr, IID_IBitmapTool, reinterpret_cast<void**>(&tool));
  factory->Release();
  return tool;
}

SettingValue Integer(int32_t value, int32_t minimum, int32_t maximum) {
  // Value-initialization clears the members that are not set below.
  SettingValue v{};
  v.type = kSettingInteger;
  v.integer.value = value;
  v.integer.minimum = minimum;
  v.integer.maximum = maximum;
  v.enabled = 1;
  return v;
}

// points: the size; vector: outlines or bitmaps; antialias: grey bitmaps and smooth fills.
void DrawText(benchmark::State& state, int points, bool vector, bool antialias) {
  IBitmapTool* tool = CreateTextTool();
  if (!tool) {
    state.SkipWithError("the module or the text tool cannot be created");
    return;
  }
  // Points become pixels at 96 to the inch, in integer arithmetic: 12 gives 16, 48 gives 64, and
  // 200 gives 266 with the fraction dropped.
  const int pixels = points * 96 / 72;
  // Allows two thirds of the pixel size per character plus 16 spare: at 12 points that is 36 * 16
  // * 2 / 3 + 16 = 400 wide, by 32 high.
  const int32_t width = kGlyphs * pixels * 2 / 3 + 16;
  const int32_t height = pixels * 2;
  // RTF's \fs counts half points, so the size is doubled: 12 points is written as \fs24.
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs" + std::to_string(points * 2) + " " + kText + "}";
  std::u16string wide(rtf.begin(), rtf.end());
  SettingValue settings[5] = {Integer(8, -32768, 32767), Integer(pixels / 2, -32768, 32767),
                              SettingValue{}, Integer(0, 0, 2), Integer(vector ? 1 : 0, 0, 1)};
  settings[2].type = kSettingText;
  // Only a pointer is stored here, so wide must not be changed or destroyed while the setting is
  // in use.
  settings[2].text.chars = wide.data();
  settings[2].text.count = static_cast<uint32_t>(wide.size());
  if (FAILED(tool->SetSettings(settings, 5, FALSE))) {
    state.SkipWithError("the tool refused its settings");
    tool->Release();
    return;
  }
  host::Image image(width, height, Pixel64{65535, 65535, 65535, 65535});
  host::Selection selection(width, height);
  host::DrawingHost drawing(image, selection);
  drawing.SetMode(host::DrawMode::kDraw);
  drawing.SetTool(tool);
  drawing.canvas().SetAntialias(antialias);
  // Only Draw runs inside the timed loop. The loop does not clear the picture, so later passes
  // draw over earlier ones.
  for (auto _ : state) {
    if (FAILED(tool->Draw(&drawing.canvas(), 0))) {
      state.SkipWithError("Draw failed");
      break;
    }
  }
  benchmark::DoNotOptimize(image.pixels.data());
  // kIsRate divides the total by the elapsed time: 100 iterations make 3600 glyphs, which over
  // half a second is 7200 per second.
  state.counters["glyphs/s"] =
      benchmark::Counter(double(kGlyphs) * state.iterations(), benchmark::Counter::kIsRate);
  tool->Release();
}

void BM_Vector(benchmark::State& state) {
  DrawText(state, static_cast<int>(state.range(0)), true, true);
}
void BM_VectorAliased(benchmark::State& state) {
  DrawText(state, static_cast<int>(state.range(0)), true, false);
}
void BM_BitmapGrey(benchmark::State& state) {
  DrawText(state, static_cast<int>(state.range(0)), false, true);
}
void BM_BitmapOneBit(benchmark::State& state) {
  DrawText(state, static_cast<int>(state.range(0)), false, false);
}
// Each Arg is a point size, read back through state.range(0). UseRealTime measures by the wall
// clock, so time spent on threads other than the benchmark's own is counted too.
BENCHMARK(BM_Vector)->Arg(12)->Arg(48)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorAliased)
    ->Arg(12)
    ->Arg(48)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BitmapGrey)->Arg(12)->Arg(48)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BitmapOneBit)
    ->Arg(12)
    ->Arg(48)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
