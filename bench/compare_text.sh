#!/usr/bin/env bash
# Drawing text with kelvane's text tool and with ImageMagick's -annotate, side by side in
# one run: a page of Liberation Sans (kelvane asks for Arial) at 12, 48 and 200 points on
# a white picture, kelvane as vector outlines and as glyph bitmaps. kelvane counts sizes
# at 96 dpi, so ImageMagick gets -density 96 for glyphs of the same pixel size.
# Whole-process seconds, "net" (minus the same tool's own read-and-write copy) and glyphs
# per second of the net time.
#   bench/compare_text.sh [BUILD_DIR] [SIDE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
side=${2:-2048}
kelvane=$build/bin/kelvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY=$work/registry.db
convert-im6.q16 -size "${side}x${side}" xc:white "$work/in.png"

pangram="Sphinx of black quartz, judge my vow. The quick brown fox jumps over the lazy dog. "
# Lines of text filling the picture at a size: as many characters of the pangram as fit
# across (about 0.55 em each), as many lines as fit down (about 1.2 em each).
page() {
  local px=$1 cols rows line text="" i
  cols=$((side * 100 / (px * 55)))
  rows=$((side * 10 / (px * 12)))
  [ "$rows" -lt 1 ] && rows=1
  line=""
  while [ ${#line} -lt "$cols" ]; do line+=$pangram; done
  line=${line:0:$cols}
  for ((i = 0; i < rows; i++)); do text+="$line"$'\n'; done
  printf '%s' "${text%$'\n'}"
}

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
rate() { echo "scale=0; $1 / ($2 + 0.005)" | bc; }
"$kelvane" list >/dev/null  # the first command registers the module; not timed
copy_k=$(seconds "$kelvane" draw BMPDrawFont "$work/in.png" "$work/copy.png" --at 0,0 --text "")
copy_m=$(seconds convert-im6.q16 "$work/in.png" "$work/copy_m.png")
printf '%-22s %7s %8s %8s %10s %8s %8s %10s\n' "text (${side}x${side})" glyphs \
  kelvane net "glyphs/s" IM net "glyphs/s"
for points in 12 48 200; do
  px=$((points * 96 / 72))
  text=$(page "$px")
  glyphs=$(printf '%s' "$text" | tr -d '\n' | wc -c)
  top=$((px * 12 / 10))
  m=$(seconds convert-im6.q16 "$work/in.png" -density 96 -font Liberation-Sans \
    -pointsize "$points" -annotate "+0+$top" "$text" "$work/m.png")
  net_m=$(echo "$m - $copy_m" | bc)
  for form in vector bitmap; do
    flag=()
    [ "$form" = bitmap ] && flag=(--bitmap)
    k=$(seconds "$kelvane" draw BMPDrawFont "$work/in.png" "$work/k.png" --at "0,$top" \
      --text "$text" --size "$points" "${flag[@]}")
    net_k=$(echo "$k - $copy_k" | bc)
    printf '%-22s %7d %8.2f %8.2f %10d %8.2f %8.2f %10d\n' "$points pt, $form" "$glyphs" \
      "$k" "$net_k" "$(rate "$glyphs" "$net_k")" "$m" "$net_m" "$(rate "$glyphs" "$net_m")"
  done
done
