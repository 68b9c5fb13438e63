#!/bin/bash
# Times reading layered PSD files: `kelvane inspect` (which reads every layer) against
# ImageMagick reading every layer, and kelvane reading a file's merged image against
# Pillow, at 8 and 16 bits per channel.
#
#   bench/compare_psd.sh [KELVANE] [SIZE] [LAYERS]
#
# KELVANE defaults to build/bin/kelvane under the project root, SIZE (the side in pixels)
# to 4096, LAYERS to 8. Each time is the best of three runs, one thread each. Needs
# convert-im6.q16 (imagemagick) for the inputs; Pillow (python3-pil) is optional.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="${1:-$root/build/bin/kelvane}"
size="${2:-4096}"
layers="${3:-8}"
if [[ ! -x "$kelvane" ]]; then
  echo "compare_psd: no kelvane at $kelvane (build first, or pass its path)" >&2
  exit 1
fi
convert_tool="$(command -v convert-im6.q16 || true)"
if [[ -z "$convert_tool" ]]; then
  echo "compare_psd: convert-im6.q16 (imagemagick) is needed for the inputs" >&2
  exit 1
fi
pillow=""
if /usr/bin/python3 -c "import PIL" 2>/dev/null; then pillow=/usr/bin/python3; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
export MAGICK_THREAD_LIMIT=1
"$kelvane" register >/dev/null

# One plasma picture; the layers are shifted copies of it, each a little smaller than
# the canvas so that every one has its own rectangle. The first picture of the list is
# the merged image.
"$convert_tool" -seed 7 -size "${size}x${size}" plasma:fractal "$work/base.miff"
make_psd() {  # depth, output, layers
  local args=("$work/base.miff" "$work/base.miff")
  local k
  for ((k = 1; k < $3; k++)); do
    args+=("(" "$work/base.miff" -roll "+$((k * 97))+$((k * 53))" -crop "$((size - k * 64))x$((size - k * 32))+0+0" -repage "+$((k * 16))+$((k * 8))" ")")
  done
  "$convert_tool" "${args[@]}" -depth "$1" "$2"
}
make_psd 8 "$work/layers8.psd" "$layers"
make_psd 16 "$work/layers16.psd" "$layers"
# The flat files keep only the merged image: the layer section is dropped (length 0), so
# that every reader takes the merged image.
drop_layers() {  # input, output
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 26
for _ in range(2):  # colour mode data, image resources
    at += 4 + struct.unpack(">I", data[at:at + 4])[0]
length = struct.unpack(">I", data[at:at + 4])[0]
open(sys.argv[2], "wb").write(data[:at] + b"\0\0\0\0" + data[at + 4 + length:])
PY
}
for depth in 8 16; do
  "$convert_tool" "$work/base.miff" -depth "$depth" "$work/one$depth.psd"
  drop_layers "$work/one$depth.psd" "$work/flat$depth.psd"
done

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

pillow_merged() { "$pillow" -c "from PIL import Image; im = Image.open('$1'); im.load()"; }

printf "%d x %d pixels, %d layers, one thread each, seconds (best of 3)\n" "$size" "$size" "$layers"
printf "%-34s %10s %10s\n" "reading" "kelvane" "other"
for depth in 8 16; do
  k=$(seconds "$kelvane" inspect "$work/layers$depth.psd")
  c=$(seconds "$convert_tool" -limit thread 1 "$work/layers$depth.psd" null:)
  printf "%-34s %10s %10s\n" "every layer, $depth-bit (convert)" "$k" "$c"
  k=$(seconds "$kelvane" inspect "$work/flat$depth.psd")
  p="n/a"
  [[ -n "$pillow" ]] && p=$(seconds pillow_merged "$work/flat$depth.psd")
  printf "%-34s %10s %10s\n" "merged image, $depth-bit (Pillow)" "$k" "$p"
done
