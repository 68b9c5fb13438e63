#!/bin/bash
# The whole side-by-side comparison in one interleaved run: every colour filter with a
# counterpart, and every shared file format read and written, by kelvane against vips,
# Pillow, ImageMagick and ffmpeg, at each picture size and thread count, with each
# process's peak memory. Writes a Markdown table (stdout, and the file given by -o).
#
#   bench/compare_all.sh [-s "1024 4096 8192"] [-t "1 4 8"] [-r REPEATS] [-o FILE]
#                        [-k KELVANE] [-l SECONDS]
#
# Every time is a whole process (read, operation, write), the median of REPEATS runs;
# the runs of all tools go round in turn so that a busy machine slows them alike. "net"
# is the time minus the same tool's own copy (read the PNG, write an uncompressed
# picture) at the same size and threads. Pillow has no threads and is run once per size.
# Settings are matched: blur setting 48 is sigma 5 and 194 sigma 20; rotate and resize
# keep the canvas and use bilinear interpolation. A missing tool's column shows "-"; a
# run longer than SECONDS (default 120) is stopped and shows "timeout".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
kelvane="$root/build/bin/kelvane"
sizes="1024 4096"
threads="1 4 8"
repeats=3
limit=120
out=""
while getopts "s:t:r:o:k:l:" opt; do
  case "$opt" in
    s) sizes="$OPTARG" ;;
    t) threads="$OPTARG" ;;
    r) repeats="$OPTARG" ;;
    o) out="$OPTARG" ;;
    k) kelvane="$OPTARG" ;;
    l) limit="$OPTARG" ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
[[ -x "$kelvane" ]] || { echo "compare_all: no kelvane at $kelvane (build first)" >&2; exit 1; }
im="$(command -v convert-im6.q16 || true)"
vips="$(command -v vips || true)"
ffmpeg="$(command -v ffmpeg || true)"
python=/usr/bin/python3
$python -c "import PIL" 2>/dev/null || python=""
[[ -x /usr/bin/time ]] || { echo "compare_all: needs /usr/bin/time (Debian: time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KELVANE_REGISTRY="$work/registry.db"
"$kelvane" register >/dev/null

# vips takes an array as one argument of numbers separated by spaces: the rows below
# write them with commas, and this turns each argument's commas into spaces.
cat >"$work/vips.sh" <<EOF
#!/bin/bash
args=()
for a in "\$@"; do args+=("\${a//,/ }"); done
exec $vips "\${args[@]}"
EOF
chmod +x "$work/vips.sh"

cat >"$work/pil.py" <<'EOF'
import sys
from PIL import Image, ImageChops, ImageEnhance, ImageFilter

op, source, target = sys.argv[1:4]
im = Image.open(source)
im.load()
w, h = im.size
s = 0.7
ops = {
    "copy": lambda i: i,
    "blur5": lambda i: i.filter(ImageFilter.GaussianBlur(5)),
    "blur20": lambda i: i.filter(ImageFilter.GaussianBlur(20)),
    "brcon": lambda i: ImageEnhance.Contrast(ImageEnhance.Brightness(i).enhance(1.2)).enhance(1.4),
    "gray": lambda i: i.convert("L"),
    "invert": lambda i: ImageChops.invert(i),
    "sharpen": lambda i: i.filter(ImageFilter.SHARPEN),
    "emboss": lambda i: i.filter(ImageFilter.EMBOSS),
    "dilate": lambda i: i.filter(ImageFilter.MaxFilter(3)),
    "erode": lambda i: i.filter(ImageFilter.MinFilter(3)),
    "flip": lambda i: i.transpose(Image.Transpose.FLIP_TOP_BOTTOM),
    "mirror": lambda i: i.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
    "rotate": lambda i: i.rotate(30, resample=Image.Resampling.BILINEAR),
    "resize": lambda i: i.transform(i.size, Image.Transform.AFFINE,
                                    (1 / s, 0, w / 2 - w / 2 / s, 0, 1 / s, h / 2 - h / 2 / s),
                                    Image.Resampling.BILINEAR),
}
ops[op](im).save(target)
EOF

# Generated pictures, one per size, and each in the formats read below.
picture() {
  local size=$1 dir="$work/$1"
  mkdir -p "$dir"
  if [[ -n "$im" ]]; then
    "$im" -seed 7 -size "${size}x${size}" plasma:fractal -depth 8 -type TrueColor "PNG24:$dir/in.png"
  else
    "$kelvane" demo "$work/demo" >/dev/null 2>&1
    cp "$work/demo/filters/test_picture.png" "$dir/in.png"
  fi
  for ext in bmp jpg gif; do "$kelvane" convert "$dir/in.png" "$dir/in.$ext" >/dev/null 2>&1 || true; done
}

half() { echo $(($1 / 2)); }
cos30=0.8660254037844387
sin30=0.5

# name | kelvane apply arguments | vips | Pillow | ImageMagick | ffmpeg -vf
# The first row only reads and writes: the copy every other row's net time leaves out.
rows() {
  local size=$1 c
  c=$(half "$size")
  local centre="--idx=-$c --idy=-$c --odx=$c --ody=$c --oarea=0,0,$size,$size --interpolate=bilinear"
  local bil="-virtual-pixel transparent -filter point -interpolate bilinear"
  cat <<EOF
copy|BMPDrawCF --color 00000000|copy|copy||null
gaussian blur 48 (sigma 5)|BMPGaussianBlurCF --set 0=48|gaussblur 5|blur5|-blur 0x5|gblur=sigma=5
gaussian blur 194 (sigma 20)|BMPGaussianBlurCF --set 0=194|gaussblur 20|blur20|-blur 0x20|gblur=sigma=20
brightness/contrast|BMPBrConCF --set 0=60 --set 1=70|linear 1.4 -25|brcon|-brightness-contrast 20x40|eq=brightness=0.08:contrast=1.4
grayscale|BMPGrayScaleCF|colourspace b-w|gray|-colorspace gray|format=gray
invert|BMPInvertCF|invert|invert|-negate|negate
sharpen|BMPSharpenCF|sharpen|sharpen|-sharpen 0x1|unsharp
emboss|BMPEmbossCF||emboss|-emboss 1|
dilate|BMPDilateCF|rank 3 3 8|dilate|-morphology Dilate Diamond:1|dilation
erode|BMPErodeCF|rank 3 3 0|erode|-morphology Erode Diamond:1|erosion
flip|BMPFlipCF|flip vertical|flip|-flip|vflip
mirror|BMPMirrorCF|flip horizontal|mirror|-flop|hflip
rotate 30 bilinear|BMPRotateCF --set 0=30|affine $cos30,$sin30,-$sin30,$cos30 $centre|rotate|$bil -distort SRT 30|rotate=PI/6:c=none
resize 70% bilinear|BMPSizeCF --set 0=70 --set 1=70|affine 0.7,0,0,0.7 $centre|resize|$bil -distort SRT 0.7,0|scale=iw*0.7:ih*0.7,pad=iw/0.7:ih/0.7:(ow-iw)/2:(oh-ih)/2:color=black@0
EOF
  # Formats: read one into an uncompressed picture, or write one from the PNG.
  for ext in png jpg bmp gif; do
    echo "read $ext|=read $ext|=read $ext|=read $ext|=read $ext|=read $ext"
    echo "write $ext|=write $ext|=write $ext|=write $ext|=write $ext|=write $ext"
  done
}

# Runs one command under /usr/bin/time; prints "seconds kilobytes", "fail", or
# "timeout" past the limit (-l, seconds).
measure() {
  local status=0
  timeout "$limit" /usr/bin/time -f "%e %M" -o "$work/time" "$@" </dev/null >/dev/null \
    2>"$work/err" || status=$?
  if ((status == 0)); then
    cat "$work/time"
  elif ((status == 124)); then
    echo "timeout"
  else
    echo "fail"
  fi
}

# The command line of one tool for one row at one size and thread count, or nothing.
command_for() {
  local tool=$1 args=$2 size=$3 t=$4 dir="$work/$3"
  local input="$dir/in.png" target=""
  if [[ "$args" == =* ]]; then
    read -r what ext <<<"${args#=}"
    if [[ "$what" == read ]]; then
      input="$dir/in.$ext"
      [[ -f "$input" ]] || return 0
    else
      target="o.$ext"
    fi
    args=copy
  fi
  case "$tool" in
    kelvane)
      [[ "$args" == copy ]] && args="BMPDrawCF --color 00000000"
      if [[ -n "$target" ]]; then
        echo "$kelvane convert $input $work/k.${target#o.}"
      elif [[ "$args" == "BMPDrawCF --color 00000000" && "$input" != "$dir/in.png" ]]; then
        echo "$kelvane convert $input $work/k.bmp"
      else
        echo "$kelvane apply $args $input $work/k.bmp --threads $t"
      fi
      ;;
    vips)
      [[ -n "$vips" && -n "$args" ]] || return 0
      [[ "$input" == *.bmp || "$target" == *.bmp ]] && return 0  # no BMP in vips itself
      local words op options=() positional=() ext=${target#o.}
      read -r -a words <<<"$args"
      op=${words[0]}
      # Options go before "--", which keeps negative positional numbers from reading as
      # options.
      for word in "${words[@]:1}"; do
        if [[ "$word" == --* ]]; then options+=("$word"); else positional+=("$word"); fi
      done
      echo "$work/vips.sh --vips-concurrency=$t $op ${options[*]} -- $input $work/v.${ext:-v} ${positional[*]}"
      ;;
    pillow)
      [[ -n "$python" && -n "$args" && "$t" == "${threads%% *}" ]] || return 0
      local ext=${target#o.}
      echo "$python $work/pil.py $args $input $work/p.${ext:-bmp}"
      ;;
    im)
      [[ -n "$im" ]] || return 0
      [[ "$args" == copy ]] && args=""
      [[ "$args" == emboss* || "$args" == BMP* ]] && return 0
      local ext=${target#o.}
      echo "$im -limit thread $t $input $args $work/m.${ext:-bmp}"
      ;;
    ffmpeg)
      [[ -n "$ffmpeg" && -n "$args" ]] || return 0
      [[ "$args" == copy ]] && args=null
      local ext=${target#o.}
      ext=${ext:-bmp}
      [[ "$ext" == gif ]] && return 0
      local format=""
      [[ "$ext" == bmp ]] && format="-pix_fmt bgra"
      [[ "$ext" == jpg ]] && format="-pix_fmt yuvj444p"
      echo "$ffmpeg -v error -threads $t -filter_threads $t -i $input -vf $args $format -frames:v 1 -update 1 -y $work/f.$ext"
      ;;
  esac
}

tools=(kelvane vips pillow im ffmpeg)
declare -A result
for size in $sizes; do picture "$size"; done
for ((rep = 0; rep < repeats; ++rep)); do
  for size in $sizes; do
    while IFS='|' read -r name k v p m f; do
      for t in $threads; do
        for tool in "${tools[@]}"; do
          case "$tool" in
            kelvane) args=$k ;; vips) args=$v ;; pillow) args=$p ;; im) args=$m ;; ffmpeg) args=$f ;;
          esac
          # The copy row of ImageMagick has no operation but still runs.
          [[ "$tool" == im && "$name" == copy ]] && args=copy
          cmd=$(command_for "$tool" "$args" "$size" "$t")
          [[ -n "$cmd" ]] || continue
          # shellcheck disable=SC2086
          result["$size|$name|$t|$tool"]+="$(measure $cmd);"
        done
      done
    done < <(rows "$size")
  done
done

# Median seconds and the largest peak (MB) of the runs of one cell.
cell() {
  local runs=${result["$1"]:-}
  [[ -n "$runs" ]] || { echo "-"; return; }
  [[ "$runs" == *fail* ]] && { echo "fail"; return; }
  [[ "$runs" == *timeout* ]] && { echo "timeout"; return; }
  echo "$runs" | tr ';' '\n' | sed '/^$/d' | sort -n |
    awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { printf "%.2f %d", t[int((NR + 1) / 2)], m / 1024 }'
}

{
  echo "# Side by side: kelvane, vips, Pillow, ImageMagick, ffmpeg"
  echo
  echo "Median of $repeats interleaved runs; each cell is seconds (peak MB) for the whole process;"
  echo "ratio = kelvane's net time over the fastest peer's net time (net = minus the copy row)."
  for size in $sizes; do
    for t in $threads; do
      echo
      echo "## $size x $size, $t thread(s)"
      echo
      echo "| operation | kelvane | vips | Pillow | ImageMagick | ffmpeg | kelvane net | fastest peer net | ratio |"
      echo "|---|---|---|---|---|---|---|---|---|"
      while IFS='|' read -r name _; do
        line="| $name"
        knet="-"
        best="-"
        for tool in "${tools[@]}"; do
          tt=$t
          [[ "$tool" == pillow ]] && tt=${threads%% *}
          c=$(cell "$size|$name|$tt|$tool")
          if [[ "$c" == - || "$c" == fail || "$c" == timeout ]]; then
            line+=" | $c"
            continue
          fi
          read -r secs mb <<<"$c"
          line+=" | $secs ($mb)"
          base=$(cell "$size|copy|$tt|$tool")
          net="$secs"
          if [[ "$name" != copy && "$name" != read* && "$name" != write* && "$base" == *" "* ]]; then
            net=$(awk -v a="$secs" -v b="${base%% *}" 'BEGIN { printf "%.2f", a - b }')
          fi
          if [[ "$tool" == kelvane ]]; then
            knet=$net
          elif [[ "$best" == - ]] || awk -v a="$net" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$net
          fi
        done
        ratio="-"
        if [[ "$knet" != - && "$best" != - ]]; then
          ratio=$(awk -v a="$knet" -v b="$best" 'BEGIN { if (b <= 0.05) printf "%+.2f s", a - b; else printf "%.2f", a / b }')
        fi
        echo "$line | $knet | $best | $ratio |"
      done < <(rows "$size")
    done
  done
} | tee "${out:-/dev/null}"
