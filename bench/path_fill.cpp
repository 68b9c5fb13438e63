// The host's anti-aliased nonzero fill: a five-pointed star (one self-crossing contour,
// its centre wound twice) across a 4096 x 4096 canvas, as coverage alone and painted
// into an image through the drawing host, in megapixels of canvas per second.
//
//   bench_path_fill [benchmark options]
//   bench_path_fill --coverage FILE   writes the star's coverage as an 8-bit PGM (rows
//                                     from y = 0) for bench/compare_fill.sh
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/drawing_host.h"
#include "host/path_fill.h"

namespace {

using namespace kelv;

constexpr int32_t kSide = 4096;

// The star's five points, every second one joined, in 18.14 fixed point; the same
// points as bench/compare_fill.sh gives the peer.
std::vector<host::PathSegment> Star(int32_t points = 5) {
  std::vector<host::PathSegment> segments;
  const double centre = kSide / 2.0, radius = kSide * 0.47;
  auto at = [&](int i) {
    const double a = M_PI / 2 + 2 * M_PI * 2 * i / points;
    return std::pair<int32_t, int32_t>{
        static_cast<int32_t>(std::lround((centre + radius * std::cos(a)) * 16384)),
        static_cast<int32_t>(std::lround((centre + radius * std::sin(a)) * 16384))};
  };
  for (int i = 0; i < points; ++i) {
    const auto [x0, y0] = at(i);
    const auto [x1, y1] = at(i + 1);
    segments.push_back(host::PathSegment{{x0, y0}, {x1, y1}});
  }
  return segments;
}

void BM_StarCoverage(benchmark::State& state) {
  const std::vector<host::PathSegment> star = Star();
  double sum = 0;
  for (auto _ : state) {
    host::FillNonzero(star, RECT{0, 0, kSide, kSide},
                      [&](const host::CoverageBand& band) { sum += band.coverage[0]; });
  }
  benchmark::DoNotOptimize(sum);
  state.counters["Mpx/s"] = benchmark::Counter(double(kSide) * kSide / 1e6 * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StarCoverage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StarPainted(benchmark::State& state) {
  host::Image image(kSide, kSide, Pixel64{65535, 65535, 65535, 65535});
  host::Selection selection(kSide, kSide);
  host::DrawingHost host(image, selection);
  const std::vector<host::PathSegment> star = Star();
  for (auto _ : state) host.Fill(star);
  state.counters["Mpx/s"] = benchmark::Counter(double(kSide) * kSide / 1e6 * state.iterations(),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StarPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

bool WriteCoverage(const char* path) {
  std::vector<uint8_t> grey(static_cast<size_t>(kSide) * kSide, 0);
  host::FillNonzero(Star(), RECT{0, 0, kSide, kSide}, [&](const host::CoverageBand& band) {
    const int32_t width = band.rect.right - band.rect.left;
    for (int32_t y = band.rect.top; y < band.rect.bottom; ++y) {
      for (int32_t x = band.rect.left; x < band.rect.right; ++x) {
        const float c = band.coverage[(y - band.rect.top) * width + (x - band.rect.left)];
        grey[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>(std::lround(c * 255));
      }
    }
  });
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  std::fprintf(file, "P5\n%d %d\n255\n", kSide, kSide);
  const bool ok = std::fwrite(grey.data(), 1, grey.size(), file) == grey.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--coverage") == 0) return WriteCoverage(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
