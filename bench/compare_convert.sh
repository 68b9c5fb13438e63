#!/bin/bash
# Times `kelvane convert` against ImageMagick's convert on the same files in one run:
# each pair of formats converts one generated picture, every tool on one thread.
#
#   bench/compare_convert.sh [KELVANE] [SIZE]
#
# KELVANE defaults to build/bin/kelvane under the project root, SIZE (the picture's side
# in pixels) to 2000. Each time is the best of three runs and covers reading, converting
# and writing. Needs convert-im6.q16 (imagemagick).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="${1:-$root/build/bin/kelvane}"
size="${2:-2000}"
if [[ ! -x "$kelvane" ]]; then
  echo "compare_convert: no kelvane at $kelvane (build first, or pass its path)" >&2
  exit 1
fi
convert_tool="$(command -v convert-im6.q16 || true)"
if [[ -z "$convert_tool" ]]; then
  echo "compare_convert: convert-im6.q16 (imagemagick) is needed for the inputs" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
export MAGICK_THREAD_LIMIT=1
"$kelvane" register >/dev/null

# The inputs: one plasma picture in each format, written by ImageMagick.
"$convert_tool" -seed 7 -size "${size}x${size}" plasma:fractal -depth 8 -type TrueColor "PNG24:$work/in.png"
"$convert_tool" "$work/in.png" -type TrueColor "BMP3:$work/in.bmp"
"$convert_tool" "$work/in.png" -quality 90 "$work/in.jpg"
"$convert_tool" "$work/in.png" -colors 256 -type Palette "BMP3:$work/in8.bmp"

# Best of three runs, in seconds, or "fail".
seconds() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$work/err"; then
      echo "fail"
      return
    fi
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
  done
  echo "$best"
}

# input | output | extra kelvane options | extra convert options (before the output)
pairs=(
  "in.png|out.bmp||-type TrueColor BMP3:"
  "in.bmp|out.png||PNG32:"
  "in.png|out.png||PNG32:"
  "in.jpg|out.png||PNG24:"
  "in.png|out.jpg|--set 8=75|-quality 75 "
  "in.bmp|out.jpg|--set 8=75|-quality 75 "
  "in8.bmp|out8.png|--format 2|-type Palette PNG8:"
  "in.png|out8.bmp|--format 2|-colors 256 -type Palette BMP3:"
  "in.png|out8rle.bmp|--format 2 --set 8=1|-colors 256 -type Palette -compress RLE BMP3:"
)

printf "%d x %d pixels, one thread each, seconds (best of 3: read + convert + write)\n" "$size" "$size"
printf "%-24s %10s %10s\n" "conversion" "kelvane" "convert"
for row in "${pairs[@]}"; do
  IFS='|' read -r in out kopts cprefix <<<"$row"
  # shellcheck disable=SC2086
  k=$(seconds "$kelvane" convert "$work/$in" "$work/k-$out" $kopts)
  copts="${cprefix% *}"
  [[ "$copts" == "$cprefix" ]] && copts=""
  format="${cprefix##* }"
  # shellcheck disable=SC2086
  c=$(seconds "$convert_tool" "$work/$in" -limit thread 1 $copts "$format$work/c-$out")
  printf "%-24s %10s %10s\n" "$in -> $out" "$k" "$c"
done
