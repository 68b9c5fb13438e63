#!/bin/bash
# Times kelvane against ffmpeg on movies in one run, ffmpeg on one thread:
#   decoding 300 frames of 1280 x 720 Motion JPEG and of uncompressed 24-bit video, and
#   writing the 300 frames uncompressed and as Motion JPEG (from the uncompressed movie).
#
#   bench/compare_avi.sh [KELVANE] [FRAMES]
#
# KELVANE defaults to build/bin/kelvane under the project root, FRAMES to 300. kelvane
# decodes with `inspect`, which reads every frame through the import filter; ffmpeg
# decodes to 24-bit BGR into its null output. Writing reads the uncompressed movie on
# both sides. Each time is the best of three runs; the ratio is kelvane / ffmpeg. The
# host holds a whole document in memory and refuses one of more than 2^28 pixels in all
# (291 frames of 1280 x 720): beyond that kelvane's rows say "fail" and the reason follows.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="${1:-$root/build/bin/kelvane}"
frames="${2:-300}"
if [[ ! -x "$kelvane" ]]; then
  echo "compare_avi: no kelvane at $kelvane (build first, or pass its path)" >&2
  exit 1
fi
if ! command -v ffmpeg >/dev/null; then
  echo "compare_avi: ffmpeg is needed for the inputs and the comparison" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
"$kelvane" register >/dev/null

# The inputs: a moving test pattern, 25 frames per second.
source=(-f lavfi -i "testsrc2=size=1280x720:rate=25" -frames:v "$frames")
ffmpeg -v error -threads 1 "${source[@]}" -c:v rawvideo -pix_fmt bgr24 "$work/raw.avi"
ffmpeg -v error -threads 1 "${source[@]}" -c:v mjpeg -q:v 4 -pix_fmt yuvj420p "$work/mjpeg.avi"

# Best of three runs, in seconds, or "fail".
seconds() {
  local best="" start end t
  for _ in 1 2 3; do
    rm -f "$work"/out-*.avi
    start=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$work/err"; then
      head -n 2 "$work/err" >>"$work/failures"
      echo "fail"
      return
    fi
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
  done
  echo "$best"
}

ff=(ffmpeg -v error -y -threads 1)
row() {
  local name="$1" k="$2" f="$3" ratio="-"
  if [[ "$k" != fail && "$f" != fail ]]; then
    ratio=$(awk -v k="$k" -v f="$f" 'BEGIN { printf "%.2f", k / f }')
  fi
  printf "%-34s %10s %10s %8s\n" "$name" "$k" "$f" "$ratio"
}

printf "%d frames of 1280 x 720, seconds (best of 3); ratio = kelvane / ffmpeg -threads 1\n" "$frames"
printf "%-34s %10s %10s %8s\n" "work" "kelvane" "ffmpeg" "ratio"
row "decode Motion JPEG" \
  "$(seconds "$kelvane" inspect "$work/mjpeg.avi")" \
  "$(seconds "${ff[@]}" -i "$work/mjpeg.avi" -pix_fmt bgr24 -f null -)"
row "decode uncompressed" \
  "$(seconds "$kelvane" inspect "$work/raw.avi")" \
  "$(seconds "${ff[@]}" -i "$work/raw.avi" -pix_fmt bgr24 -f null -)"
row "write uncompressed (from raw)" \
  "$(seconds "$kelvane" convert "$work/raw.avi" "$work/out-k.avi" --video-compressor DIB)" \
  "$(seconds "${ff[@]}" -i "$work/raw.avi" -c:v rawvideo -pix_fmt bgr24 "$work/out-f.avi")"
row "write Motion JPEG (from raw)" \
  "$(seconds "$kelvane" convert "$work/raw.avi" "$work/out-k.avi" --video-compressor MJPG)" \
  "$(seconds "${ff[@]}" -i "$work/raw.avi" -c:v mjpeg -q:v 4 -pix_fmt yuvj420p "$work/out-f.avi")"
if [[ -s "$work/failures" ]]; then
  echo "failures:"
  sort -u "$work/failures" | sed 's/^/  /'
fi
