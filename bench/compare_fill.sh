#!/bin/bash
# The host's anti-aliased nonzero fill against cairo's on the same five-pointed star
# across a 4096 x 4096 canvas: time per fill (coverage only, one thread) side by side,
# and how far the two coverages differ.
#
#   bench/compare_fill.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/ under the project root (bench_path_fill must be built).
# cairo's development files come from the libcairo2-dev package, installed here with
# apt-get when missing; the peer is a small C program built against it in a temporary
# directory.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/bench_path_fill"
if [[ ! -x "$bench" ]]; then
  echo "compare_fill: no $bench (build first: bash scripts/build.sh release)" >&2
  exit 1
fi
if ! pkg-config --exists cairo; then
  sudo_cmd=()
  [[ "$(id -u)" != 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    libcairo2-dev >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/peer.c" <<'C'
/* The star of bench/path_fill.cpp filled by cairo into an 8-bit alpha surface. */
#include <cairo.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define SIDE 4096

static void star(cairo_t* cr) {
  const double centre = SIDE / 2.0, radius = SIDE * 0.47;
  for (int i = 0; i < 5; ++i) {
    const double a = M_PI / 2 + 2 * M_PI * 2 * i / 5;
    /* the same rounding to 1/16384 of a pixel as the host's path */
    const double x = round((centre + radius * cos(a)) * 16384) / 16384;
    const double y = round((centre + radius * sin(a)) * 16384) / 16384;
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

int main(int argc, char** argv) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, SIDE, SIDE);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  const int runs = 20;
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    star(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double ms = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
    if (ms < best) best = ms;
  }
  printf("%.2f\n", best);
  FILE* f = fopen(argv[1], "wb");
  fprintf(f, "P5\n%d %d\n255\n", SIDE, SIDE);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < SIDE; ++y) fwrite(data + (size_t)y * stride, 1, SIDE, f);
  fclose(f);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return argc > 1 ? 0 : 1;
}
C
cc -O2 -o "$work/peer" "$work/peer.c" $(pkg-config --cflags --libs cairo) -lm

ours_ms="$("$bench" --benchmark_filter=BM_StarCoverage --benchmark_min_time=1 \
  --benchmark_format=csv 2>/dev/null | awk -F, '/BM_StarCoverage/ { printf "%.2f", $3 }')"
"$bench" --coverage "$work/ours.pgm"
peer_ms="$("$work/peer" "$work/peer.pgm")"

printf '%-34s %12s %12s\n' "4096 x 4096 star, nonzero, AA" "kelvane" "cairo"
printf '%-34s %12s %12s\n' "fill, ms (coverage only)" "$ours_ms" "$peer_ms"
python3 - "$work/ours.pgm" "$work/peer.pgm" <<'PY'
import sys
def grey(path):
    data = open(path, "rb").read()
    header, rest = data.split(b"\n", 3)[:3], data.split(b"\n", 3)[3]
    return rest
a, b = grey(sys.argv[1]), grey(sys.argv[2])
diff = [abs(x - y) for x, y in zip(a, b)]
far = sum(1 for d in diff if d > 2)
print("%-34s %12d %12d" % ("covered pixels", sum(1 for x in a if x), sum(1 for x in b if x)))
print("%-34s %12.1f %12.1f" % ("total coverage (pixels)", sum(a) / 255.0, sum(b) / 255.0))
print("coverage difference: largest %d/255, mean %.4f/255, %d pixels more than 2/255 apart"
      % (max(diff), sum(diff) / len(diff), far))
PY
