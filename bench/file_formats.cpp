// Import and export throughput of the file filters, per format variant, through the
// host's drivers (the module found through an in-memory registry): megapixels per
// second for a generated 1024 x 768 picture, or for the PNG file KELV_BENCH_PICTURE
// names. KELV_BENCH_MODULE names another module to register than the one built beside
// the benchmark (to compare builds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/export_driver.h"
#include "host/file_conversion.h"
#include "host/import_driver.h"

namespace {

using namespace kelv;

// Times host::ExportFile and host::ImportFile for the entries of kVariants on one shared picture.
// main points the registry at memory, registers the module there and then adds an export and an
// import benchmark per variant; the module has to be registered before any of them runs. Export
// rewrites one scratch file in its loop, while Import writes the file once untimed and then reads
// it repeatedly. Rates scale with the size of the picture actually loaded.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

host::Image Generated() {
  host::Image image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The first two channels stay within 16 bits (1023 * 64 = 65472, 767 * 85 = 65195). The
      // third wraps: x ^ y = 1023 gives 99231, stored as 33695.
      image.at(x, y) = Pixel64{static_cast<uint16_t>(x * 64), static_cast<uint16_t>(y * 85),
                               static_cast<uint16_t>((x ^ y) * 97), 65535};
    }
  }
  return image;
}

// The picture every variant is timed on, read once.
const host::Image& Picture() {
  static const host::Image picture = [] {
    const char* path = std::getenv("KELV_BENCH_PICTURE");
    // An empty variable counts as unset. A named file that cannot be read ends the process, so no
    // rate is reported for a picture other than the one asked for.
    if (!path || !*path) return Generated();
    host::Image image;
    std::string error;
    if (!host::ReadPngImage(path, image, error)) {
      std::fprintf(stderr, "bench_file_formats: %s: %s\n", path, error.c_str());
      std::exit(1);
    }
    return image;
  }();
  return picture;
}

double Megapixels() {
  // The conversion to double comes first, so the product cannot overflow int32_t; the generated
  // picture gives 0.786432.
  return double(Picture().width) * Picture().height / 1e6;
}

struct Variant {
  const char* name;
  // Reaches the drivers only as the ending of the scratch path; Options does not pass it on.
  const char* extension;
  int32_t format;  // -1: the filter's default
  std::vector<std::string> settings;
};

const Variant kVariants[] = {
    {"bmp_24", "bmp", 7, {}},
    {"bmp_8", "bmp", 2, {}},
    {"bmp_8_rle", "bmp", 2, {"8=1"}},
    {"png_rgba", "png", 8, {}},
    {"png_rgb", "png", 7, {}},
    {"png_palette", "png", 2, {}},
    {"png_64", "png", 9, {}},
    {"jpg_q75", "jpg", -1, {}},
    {"jpg_q90_progressive", "jpg", -1, {"8=90", "9=1"}},
    {"gif_89a", "gif", -1, {}},
    {"gif_87a_interlaced", "gif", -1, {"8=0", "9=1"}},
    {"kvd", "kvd", -1, {}},
};

std::string Scratch(const Variant& v) {
  // The process id keeps concurrent runs apart, and the variant name separates entries with the
  // same extension, such as bmp_8 and bmp_8_rle.
  return "/tmp/kelvane-bench-" + std::to_string(getpid()) + "-" + v.name + "." + v.extension;
}

host::ConvertOptions Options(const Variant& v) {
  host::ConvertOptions options;
  if (v.format >= 0) options.format = v.format;
  options.assignments = v.settings;
  return options;
}

void Export(benchmark::State& state, const Variant& v) {
  const host::Document document = host::Document::SinglePicture(Picture());
  const std::string path = Scratch(v);
  for (auto _ : state) {
    host::Status status = host::ExportFile(document, path, Options(v));
    if (!status.ok) {
      state.SkipWithError(status.message.c_str());
      break;
    }
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(Megapixels(), benchmark::Counter::kIsIterationInvariantRate);
  unlink(path.c_str());
}

void Import(benchmark::State& state, const Variant& v) {
  const std::string path = Scratch(v);
  // Import makes its own input, so it also works when a command line filter leaves the export
  // benchmarks out.
  host::Status status =
      host::ExportFile(host::Document::SinglePicture(Picture()), path, Options(v));
  if (!status.ok) {
    state.SkipWithError(status.message.c_str());
    return;
  }
  for (auto _ : state) {
    // Declared inside the loop so that each import starts from an empty document; building and
    // destroying it is part of the time.
    host::Document document;
    status = host::ImportFile(path, {}, document);
    if (!status.ok) {
      state.SkipWithError(status.message.c_str());
      break;
    }
    benchmark::DoNotOptimize(document.frames.data());
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(Megapixels(), benchmark::Counter::kIsIterationInvariantRate);
  unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // A registry of this run only, holding the module built beside the benchmark.
  setenv("KELVANE_REGISTRY", ":memory:", 1);
  const char* module = std::getenv("KELV_BENCH_MODULE");
  // An unset or empty variable falls back to KELV_MODULE_PATH.
  host::Status status = host::RegisterModule(module && *module ? module : KELV_MODULE_PATH);
  if (!status.ok) {
    std::fprintf(stderr, "bench_file_formats: %s\n", status.message.c_str());
    return 1;
  }
  for (const Variant& v : kVariants) {
    // The lambda keeps a reference to v and runs later, which works because kVariants lives at
    // namespace scope.
    benchmark::RegisterBenchmark((std::string("export/") + v.name).c_str(),
                                 [&v](benchmark::State& s) { Export(s, v); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("import/") + v.name).c_str(),
                                 [&v](benchmark::State& s) { Import(s, v); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
