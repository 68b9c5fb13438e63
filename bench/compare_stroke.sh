#!/usr/bin/env bash
# Stroking a polyline across a picture with kelvane's brushes and with ImageMagick's
# stroked polyline, side by side in one run, at several tip sizes (the brushes take 1 to
# 100 pixels), anti-aliased and not.
# Whole-process seconds, and "net": minus the same tool's own read-and-write copy.
#   bench/compare_stroke.sh [BUILD_DIR] [SIDE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
side=${2:-2048}
kelvane=$build/bin/kelvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY=$work/registry.db
convert-im6.q16 -size "${side}x${side}" xc:white "$work/in.png"

# A zig-zag of 16 segments across the picture.
points=()
for i in $(seq 0 16); do
  x=$((side / 20 + i * (side * 9 / 10) / 16))
  y=$(((i % 2) ? side * 8 / 10 : side / 10))
  points+=("$x,$y")
done
path="${points[*]}"

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
"$kelvane" list >/dev/null  # the first command registers the module; not timed
# kelvane's copy: one dab of a 1-pixel tip (the stroke command's own read and write).
copy_k=$(seconds "$kelvane" stroke BMPRoundPF "$work/in.png" "$work/copy.png" --path "0,0")
copy_m=$(seconds convert-im6.q16 "$work/in.png" "$work/copy_m.png")
printf '%-28s %8s %8s %8s %8s\n' "stroke (${side}x${side})" kelvane net "IM" net
for size in 1 9 64 100; do  # 100: the largest tip the brushes take
  for aa in on off; do
    flag=()
    im_aa=(+antialias)
    [ "$aa" = on ] && im_aa=(-antialias)
    [ "$aa" = off ] && flag=(--aliased)
    k=$(seconds "$kelvane" stroke BMPRoundPF "$work/in.png" "$work/k.png" --path "$path" \
      --brush-set width=$size --brush-set hardness=1 "${flag[@]}")
    m=$(seconds convert-im6.q16 "$work/in.png" "${im_aa[@]}" -fill none -stroke black \
      -strokewidth "$size" -draw "polyline $path" "$work/m.png")
    printf '%-28s %8.2f %8.2f %8.2f %8.2f\n' "round $size, aa $aa" "$k" \
      "$(echo "$k - $copy_k" | bc)" "$m" "$(echo "$m - $copy_m" | bc)"
  done
done
