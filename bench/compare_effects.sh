#!/bin/bash
# Times `kelvane transition` against ffmpeg's xfade filter (one thread) making the same
# number of frames between two generated 1920 x 1080 pictures, and `kelvane select`
# against vips doing the nearest equivalent on a 4096 x 4096 mask (one thread).
#
#   bench/compare_effects.sh [KELVANE] [FRAMES]
#
# KELVANE defaults to build/bin/kelvane under the project root, FRAMES to 25. Each time
# covers reading the PNGs, the work and writing PNGs. xfade has no wave; its mosaic is
# pixelize, its clock radial and its slats hlslice: near, not equal. A missing tool's
# column shows "-".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="${1:-$root/build/bin/kelvane}"
frames="${2:-25}"
if [[ ! -x "$kelvane" ]]; then
  echo "compare_effects: no kelvane at $kelvane (build first, or pass its path)" >&2
  exit 1
fi
ffmpeg_tool="$(command -v ffmpeg || true)"
vips_tool="$(command -v vips || true)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
export VIPS_CONCURRENCY=1
"$kelvane" register >/dev/null

# Two pictures and a mask, made with ffmpeg's test sources when it is there.
if [[ -n "$ffmpeg_tool" ]]; then
  "$ffmpeg_tool" -v error -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 "$work/a.png"
  "$ffmpeg_tool" -v error -f lavfi -i mandelbrot=size=1920x1080 -frames:v 1 "$work/b.png"
  "$ffmpeg_tool" -v error -f lavfi -i "color=black:size=4096x4096" \
    -vf "geq=lum='if(lt(hypot(X-2048,Y-2048),1500),255,0)'" -frames:v 1 "$work/mask.png"
else
  "$kelvane" demo "$work/demo" >/dev/null 2>&1
  cp "$work/demo/transitions/TRNFade.png" "$work/a.png"
  cp "$work/demo/transitions/TRNFade.png" "$work/b.png"
  cp "$work/demo/selection/sample.png" "$work/mask.png"
fi

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "-"; return; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l | xargs printf "%.2f"
}

printf "%-10s %10s %10s   (%s frames at 1920x1080, seconds)\n" transition kelvane ffmpeg "$frames"
for pair in Fade:fade Dissolve:dissolve Slide:slideleft Wave: Mosaic:pixelize Wipe:wipeleft \
  Slats:hlslice Clock:radial; do
  name="${pair%%:*}"
  xfade="${pair#*:}"
  ours=$(seconds "$kelvane" transition "TRN$name" "$work/a.png" "$work/b.png" \
    "$work/k_%03d.png" --frames "$frames")
  theirs="-"
  if [[ -n "$ffmpeg_tool" && -n "$xfade" ]]; then
    theirs=$(seconds "$ffmpeg_tool" -v error -threads 1 -filter_threads 1 \
      -loop 1 -framerate "$frames" -t 1 -i "$work/a.png" \
      -loop 1 -framerate "$frames" -t 1 -i "$work/b.png" \
      -filter_complex "xfade=transition=$xfade:duration=1:offset=0" -frames:v "$frames" \
      -y "$work/f_%03d.png")
  fi
  printf "%-10s %10s %10s\n" "$name" "$ours" "$theirs"
done

echo
printf "%-14s %10s %10s   (4096x4096 mask, seconds)\n" modifier kelvane vips
for radius in 1 10 100; do
  for pair in Feather:gaussblur Expand:max Contract:min; do
    name="${pair%%:*}"
    op="${pair#*:}"
    ours=$(seconds "$kelvane" select "SEL$name" "$work/mask.png" "$work/k.png" --set "0=$radius")
    theirs="-"
    if [[ -n "$vips_tool" ]]; then
      if [[ "$op" == gaussblur ]]; then
        theirs=$(seconds "$vips_tool" gaussblur "$work/mask.png" "$work/v.png" \
          "$(echo "$radius / 2 + 0.5" | bc -l)")
      else
        # A square window: vips has no disc for rank filters.
        index=0
        [[ "$op" == max ]] && index=$(((2 * radius + 1) * (2 * radius + 1) - 1))
        theirs=$(seconds "$vips_tool" rank "$work/mask.png" "$work/v.png" \
          $((2 * radius + 1)) $((2 * radius + 1)) "$index")
      fi
    fi
    printf "%-14s %10s %10s\n" "$name r=$radius" "$ours" "$theirs"
  done
done
