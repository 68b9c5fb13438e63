#!/usr/bin/env bash
# Flood fill from one seed with kelvane's paint tool, vips draw_flood and ImageMagick's
# floodfill, side by side in one run: a picture that is one region, and a serpentine
# maze whose corridor covers about half of it. Whole-process seconds, and "net": minus
# the same tool's own read-and-write copy.
#   bench/compare_flood.sh [BUILD_DIR] [SIDE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
side=${2:-4096}
kelvane=$build/bin/kelvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY=$work/registry.db

convert-im6.q16 -size "${side}x${side}" xc:white "$work/one.png"
# Walls every 16 rows, each open at alternate ends.
draw=()
for ((y = 8; y < side; y += 16)); do
  if (((y / 16) % 2)); then draw+=("rectangle 0,$y $((side - 17)),$((y + 7))")
  else draw+=("rectangle 16,$y $((side - 1)),$((y + 7))"); fi
done
convert-im6.q16 -size "${side}x${side}" xc:white -fill black -draw "${draw[*]}" "$work/maze.png"

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
"$kelvane" list >/dev/null  # the first command registers the module; not timed
printf '%-10s %8s %8s %8s %8s %8s %8s\n' picture kelvane net vips net IM net
for picture in one maze; do
  in=$work/$picture.png
  ck=$(seconds "$kelvane" stroke BMPRoundPF "$in" "$work/ck.png" --path "0,0")
  k=$(seconds "$kelvane" draw BMPDrawPaint "$in" "$work/k.png" --color FF0000 \
    --gesture "down 2,2; up 2,2")
  cv=$(seconds vips copy "$in" "$work/cv.png")
  # draw_flood paints in place, so the picture goes through vips' own format.
  v=$(seconds bash -c "vips copy '$in' '$work/v.v' && vips draw_flood '$work/v.v' '255 0 0' 2 2 &&
    vips copy '$work/v.v' '$work/v.png'")
  cm=$(seconds convert-im6.q16 "$in" "$work/cm.png")
  m=$(seconds convert-im6.q16 "$in" -fill red -fuzz 0 -draw "color 2,2 floodfill" "$work/m.png")
  printf '%-10s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n' "$picture" "$k" "$(echo "$k - $ck" | bc)" \
    "$v" "$(echo "$v - $cv" | bc)" "$m" "$(echo "$m - $cm" | bc)"
done
