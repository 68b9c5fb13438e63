#!/bin/bash
# Times `kelvane apply` against ImageMagick's convert and libvips' vips doing the nearest
# equivalent operation on one generated picture, every tool on one thread, in one run.
#
#   bench/compare_filters.sh [KELVANE] [SIZE]
#
# KELVANE defaults to build/bin/kelvane under the project root, SIZE (the picture's side
# in pixels) to 2000. Each time covers reading the PNG, the operation and writing a PNG.
# Needs convert-im6.q16 (imagemagick) and vips (libvips-tools); a missing tool's column
# shows "-".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="${1:-$root/build/bin/kelvane}"
size="${2:-2000}"
if [[ ! -x "$kelvane" ]]; then
  echo "compare_filters: no kelvane at $kelvane (build first, or pass its path)" >&2
  exit 1
fi
convert_tool="$(command -v convert-im6.q16 || true)"
vips_tool="$(command -v vips || true)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
export MAGICK_THREAD_LIMIT=1
export VIPS_CONCURRENCY=1

in="$work/in.png"
if [[ -n "$convert_tool" ]]; then
  "$convert_tool" -seed 7 -size "${size}x${size}" plasma:fractal -depth 8 -type TrueColor "PNG24:$in"
else
  # Without ImageMagick the demo's test picture stands in (a small one).
  "$kelvane" demo "$work/demo" >/dev/null 2>&1
  cp "$work/demo/filters/test_picture.png" "$in"
fi
"$kelvane" register >/dev/null

# vips morphology by rank: the largest (dilate) or smallest (erode) of a 3 x 3 window.
# The filters and convert's Diamond:1 use the centre and its four direct neighbours.

# name | kelvane filter and settings | convert operation | vips operation (args after in out)
# The first row only reads and writes (a fully transparent solid colour changes nothing),
# to tell the cost of the PNG files from that of the operations.
operations=(
  "read + write only|BMPDrawCF --color 00000000||copy"
  "gaussian blur|BMPGaussianBlurCF --set 0=50|-gaussian-blur 0x5.2|gaussblur 5.2"
  "brightness/contrast|BMPBrConCF --set 0=60 --set 1=70|-brightness-contrast 20x40|linear 1.4 -25"
  "grayscale|BMPGrayScaleCF|-grayscale Average|colourspace b-w"
  "invert|BMPInvertCF|-negate|invert"
  "sharpen|BMPSharpenCF|-sharpen 0x1|sharpen"
  "dilate|BMPDilateCF|-morphology Dilate Diamond:1|rank 3 3 8"
  "erode|BMPErodeCF|-morphology Erode Diamond:1|rank 3 3 0"
)

# Seconds taken by a command, or "fail".
seconds() {
  local start end
  start=$(date +%s.%N)
  if ! "$@" >/dev/null 2>"$work/err"; then
    echo "fail"
    return
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

printf "%d x %d pixels, one thread each, seconds (read + operation + write)\n" "$size" "$size"
printf "%-20s %10s %10s %10s\n" "operation" "kelvane" "convert" "vips"
for row in "${operations[@]}"; do
  IFS='|' read -r name filter im vipsop <<<"$row"
  # shellcheck disable=SC2086
  k=$(seconds "$kelvane" apply $filter "$in" "$work/k.png" --threads 1)
  c="-"
  if [[ -n "$convert_tool" ]]; then
    # shellcheck disable=SC2086
    c=$(seconds "$convert_tool" "$in" -limit thread 1 $im "$work/c.png")
  fi
  v="-"
  if [[ -n "$vips_tool" ]]; then
    set -- $vipsop
    op="$1"
    shift
    v=$(seconds "$vips_tool" --vips-concurrency=1 "$op" -- "$in" "$work/v.png" "$@")
  fi
  printf "%-20s %10s %10s %10s\n" "$name" "$k" "$c" "$v"
done
