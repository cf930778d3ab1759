#!/usr/bin/env bash
# Times vantrel-stamp against ImageMagick and the `djpeg -bmp` floor on one
# 12 MP and one 48 MP photograph (one thread each), then a batch of 32
# pictures with the default --jobs against -j 1, and prints the ratios.
#   bench/compare_peers.sh [RUNS]        (default 5 runs, medians)
# Needs imagemagick, libjpeg-turbo-progs and time. Inputs are kept in
# $VANTREL_PEERS_DIR (default /tmp/vantrel-peers) and reused on later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
work=${VANTREL_PEERS_DIR:-/tmp/vantrel-peers}
build=${VANTREL_BENCH_BUILD:-$root/build-peers}
mkdir -p "$work"

for tool in convert djpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (imagemagick, libjpeg-turbo-progs, time)"; exit 1; }
done

stamp=${VANTREL_STAMP:-}
if [[ -z $stamp ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_APP=OFF \
        -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target vantrel-stamp -j"$(nproc)" >/dev/null
  stamp=$build/cli/vantrel-stamp
fi

# Inputs: a gradient with noise (photograph-like to the JPEG coder), baseline
# quality 90, and a 400 x 200 RGBA watermark.
make_photo() {  # name width height
  [[ -s $work/$1 ]] && return
  convert -size "$2x$3" gradient:'#1a3050-#e8c070' -attenuate 0.4 +noise Gaussian \
          -interlace none -quality 90 "$work/$1"
}
make_photo bg12.jpg 4000 3000
make_photo bg48.jpg 8000 6000
if [[ ! -s $work/wm.png ]]; then
  convert -size 400x200 xc:none -fill 'rgba(255,255,255,0.6)' -draw 'roundrectangle 8,8 392,192 40,40' \
          -fill 'rgba(200,30,40,1)' -draw 'circle 200,100 200,40' PNG32:"$work/wm.png"
fi

# seconds and peak kilobytes of one command; output to /dev/null is not
# allowed to shortcut anything: every tool writes a real file.
measure() {  # label cmd...
  local label=$1; shift
  local t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss.txt" "$@" >/dev/null
  local t1=$EPOCHREALTIME
  echo "$label $(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}') $(cat "$work/rss.txt")" >>"$work/times.txt"
}
median() {  # label column
  awk -v l="$1" -v c="$2" '$1==l{print $c}' "$work/times.txt" | sort -g |
    awk '{v[NR]=$1} END{if(NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

: >"$work/times.txt"
for size in 12 48; do
  bg=$work/bg$size.jpg
  for ((i = 0; i < runs; i++)); do
    measure "vantrel$size" "$stamp" -j 1 -q --overwrite -w "$work/wm.png" -p 300,120 -t 50 \
            -o "$work/out_vantrel.bmp" "$bg"
    measure "magick$size" env MAGICK_THREAD_LIMIT=1 convert "$bg" "$work/wm.png" -geometry +300+120 \
            -compose dissolve -define compose:args=50 -composite -alpha set \
            -define bmp3:alpha=true BMP3:"$work/out_magick.bmp"
    measure "djpeg$size" sh -c 'djpeg -bmp "$1" > "$2"' sh "$bg" "$work/out_djpeg.bmp"
  done
done

batch=$work/batch
mkdir -p "$batch/in"
for ((i = 0; i < 32; i++)); do
  [[ -e $batch/in/p$i.jpg ]] || cp "$work/bg12.jpg" "$batch/in/p$i.jpg"
done
batch_runs=$(( runs < 3 ? runs : 3 ))
for ((i = 0; i < batch_runs; i++)); do
  measure batch1 "$stamp" -j 1 -q --overwrite -w "$work/wm.png" -p 300,120 -o "$batch/out" "$batch"/in/*.jpg
  measure batchN "$stamp" -q --overwrite -w "$work/wm.png" -p 300,120 -o "$batch/out" "$batch"/in/*.jpg
done
rm -rf "$batch/out"

cores=$(nproc)
echo "median of $runs runs, one thread per tool ($cores cores; seconds, peak MB)"
for size in 12 48; do
  v=$(median vantrel$size 2); m=$(median magick$size 2); d=$(median djpeg$size 2)
  vm=$(median vantrel$size 3); mm=$(median magick$size 3); dm=$(median djpeg$size 3)
  awk -v s="$size" -v v="$v" -v m="$m" -v d="$d" -v vm="$vm" -v mm="$mm" -v dm="$dm" 'BEGIN{
    printf "%2s MP  vantrel-stamp %.3f s %4.0f MB | ImageMagick %.3f s %4.0f MB | djpeg -bmp %.3f s %4.0f MB\n",
      s, v, vm/1024, m, mm/1024, d, dm/1024
    printf "       ratio to ImageMagick %.2fx (goal <= 0.55x), to djpeg %.2fx (goal <= 1.3x), peak %.2fx pixel bytes (goal < 3x)\n",
      v/m, v/d, (vm*1024)/(s*1000000*4)}'
done
b1=$(median batch1 2); bn=$(median batchN 2)
awk -v a="$b1" -v b="$bn" -v c="$cores" 'BEGIN{
  printf "batch 32 x 12 MP  -j 1 %.2f s | default --jobs %.2f s | speed-up %.2fx (goal >= %.1fx)\n", a, b, a/b, 0.8*c}'
