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

# The geometric rows keep the picture's size and turn or scale it about its centre with
# bilinear interpolation, uncovered pixels transparent, as the kelvane filters do:
# convert's distort with the point filter (plain interpolation, no area resampling) and
# vips' affine with the output area of the input and the centre moved to the origin and
# back. kelvane's size filter shrinks the whole picture (no selection) to 70 %.
half=$((size / 2))
centre="--idx=-$half --idy=-$half --odx=$half --ody=$half --oarea=0,0,$size,$size"
im_bilinear="-virtual-pixel transparent -filter point -interpolate bilinear"
vips_bilinear="--interpolate=bilinear $centre"
cos30=0.8660254037844387
sin30=0.5

# name | kelvane filter and settings | convert operation | vips operation (positional
# arguments after in out; words that begin with -- are its options)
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
  "flip|BMPFlipCF|-flip|flip vertical"
  "mirror|BMPMirrorCF|-flop|flip horizontal"
  "rotate 30 bilinear|BMPRotateCF --set 0=30|$im_bilinear -distort SRT 30|affine $cos30,$sin30,-$sin30,$cos30 $vips_bilinear"
  "resize 70% bilinear|BMPSizeCF --set 0=70 --set 1=70|$im_bilinear -distort SRT 0.7,0|affine 0.7,0,0,0.7 $vips_bilinear"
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
    # Options go before "--", which keeps negative positional numbers from reading as
    # options. Commas in a word separate the numbers of one array argument.
    opts=()
    positional=()
    for word in "$@"; do
      word="${word//,/ }"
      if [[ "$word" == --* ]]; then opts+=("$word"); else positional+=("$word"); fi
    done
    v=$(seconds "$vips_tool" --vips-concurrency=1 "$op" "${opts[@]}" -- "$in" "$work/v.png" \
      "${positional[@]}")
  fi
  printf "%-20s %10s %10s %10s\n" "$name" "$k" "$c" "$v"
done
