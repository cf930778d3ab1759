#!/usr/bin/env bash
# Times vantrel-stamp against ImageMagick and against decoding alone on one
# 12 MP and one 48 MP photograph, one thread pinned to one core, then a batch
# of 32 pictures of 12 MP at 1, 2, 4, 8 and all cores beside ImageMagick run
# through xargs -P, and prints the ratios with the machine's load.
#   bench/compare_peers.sh [RUNS] [single|batch|blocks]
#                                        (default 7 runs, medians, at least 7;
#                                        every part unless one is named)
# The blocks part times JPEG to JPEG stamping block by block against
# `jpegtran -copy all` and ImageMagick's `composite -dissolve`.
# Needs imagemagick, libjpeg-turbo-progs, util-linux (taskset) and time.
# Inputs are kept in $VANTREL_PEERS_DIR (default /tmp/vantrel-peers) and
# reused on later runs; $VANTREL_PIN_CPU names the core (default: the last).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
(( runs >= 7 )) || runs=7
work=${VANTREL_PEERS_DIR:-/tmp/vantrel-peers}
build=${VANTREL_BENCH_BUILD:-$root/build-peers}
mkdir -p "$work"

for tool in convert composite djpeg jpegtran taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (imagemagick, libjpeg-turbo-progs, util-linux, time)"; exit 1; }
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

# seconds and peak kilobytes of one command, appended to times.txt under its
# label.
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

load() { cut -d' ' -f1 /proc/loadavg; }
cpu=${VANTREL_PIN_CPU:-$(( $(nproc) - 1 ))}
pin=(taskset -c "$cpu")

# ---- Streaming: one picture, one pinned thread -----------------------------
# Rounds alternate the tools, so a change in the machine's load touches all
# of them alike. BMP out against decoding alone (djpeg to /dev/null) and
# against ImageMagick; JPEG out (--reencode: decoded, stamped and encoded again) against
# ImageMagick with the same encoder settings (quality 90, 4:2:0, no
# metadata).
stream_single() {
  : >"$work/times.txt"
  local loads=()
  for ((i = 0; i < runs; i++)); do
    for size in 12 48; do
      local bg=$work/bg$size.jpg
      loads+=("$(load)")
      measure "vantrel$size" "${pin[@]}" "$stamp" -j 1 -q --overwrite -w "$work/wm.png" -p 300,120 -t 50 \
              -o "$work/out_vantrel.bmp" "$bg"
      measure "decode$size" "${pin[@]}" sh -c 'djpeg -ppm "$1" > /dev/null' sh "$bg"
      measure "magick$size" env MAGICK_THREAD_LIMIT=1 "${pin[@]}" convert "$bg" "$work/wm.png" -geometry +300+120 \
              -compose dissolve -define compose:args=50 -composite -alpha set \
              -define bmp3:alpha=true BMP3:"$work/out_magick.bmp"
      measure "vantreljpg$size" "${pin[@]}" "$stamp" -j 1 -q --overwrite -w "$work/wm.png" -p 300,120 -t 50 \
              --reencode --quality 90 --subsampling 420 --strip -o "$work/out_vantrel.jpg" "$bg"
      measure "magickjpg$size" env MAGICK_THREAD_LIMIT=1 "${pin[@]}" convert "$bg" "$work/wm.png" -geometry +300+120 \
              -compose dissolve -define compose:args=50 -composite -strip -sampling-factor 4:2:0 \
              -quality 90 "$work/out_magick.jpg"
    done
  done
  echo "one picture: median of $runs alternating runs, pinned to core $cpu; load ${loads[0]} .. ${loads[-1]} on $(nproc) cores"
  for size in 12 48; do
    awk -v s="$size" -v v="$(median vantrel$size 2)" -v d="$(median decode$size 2)" \
        -v m="$(median magick$size 2)" -v vj="$(median vantreljpg$size 2)" -v mj="$(median magickjpg$size 2)" \
        -v vm="$(median vantrel$size 3)" -v vjm="$(median vantreljpg$size 3)" -v mm="$(median magick$size 3)" 'BEGIN{
      printf "%2s MP BMP: vantrel-stamp %.3f s %5.1f MB | decode alone %.3f s | ImageMagick %.3f s %5.0f MB\n", s, v, vm/1024, d, m, mm/1024
      printf "       %.2fx decode alone (goal <= 1.6x), %.2fx ImageMagick (goal <= 0.45x)\n", v/d, v/m
      printf "   JPEG: vantrel-stamp %.3f s %5.1f MB | ImageMagick %.3f s; %.2fx ImageMagick (goal <= 0.6x)\n", vj, vjm/1024, mj, vj/mj
      if (s == 48) printf "   peak memory at 48 MP: BMP %.1f MB, JPEG %.1f MB (goal < 32 MB)\n", vm/1024, vjm/1024}'
  done
}

# ---- Streaming: a batch of 32 x 12 MP on 1, 2, 4, 8 and all cores ---------
# vantrel-stamp with -j N beside ImageMagick through xargs -P N (one thread
# each), BMP out, medians of 3 alternating runs; efficiency is the time at
# one job over N times the time at N.
stream_batch() {
  local batch=$work/batch
  mkdir -p "$batch/in"
  for ((i = 0; i < 32; i++)); do
    [[ -e $batch/in/p$i.jpg ]] || cp "$work/bg12.jpg" "$batch/in/p$i.jpg"
  done
  # One picture through ImageMagick, one thread, as in the single runs.
  cat >"$work/magick_one.sh" <<MAGICK
#!/bin/sh
MAGICK_THREAD_LIMIT=1 exec convert "\$1" "$work/wm.png" -geometry +300+120 -compose dissolve \\
  -define compose:args=50 -composite -alpha set -define bmp3:alpha=true \\
  BMP3:"$batch/out/\$(basename "\$1" .jpg).bmp"
MAGICK
  chmod +x "$work/magick_one.sh"
  : >"$work/times.txt"
  local all; all=$(nproc)
  local levels=(1 2 4 8)
  (( all > 8 )) && levels+=("$all")
  declare -A loadAt
  for ((r = 0; r < 3; r++)); do
    for j in "${levels[@]}"; do
      loadAt[$j]="${loadAt[$j]:-} $(load)"
      rm -rf "$batch/out"; mkdir -p "$batch/out"
      measure "vbatch$j" "$stamp" -j "$j" -q -w "$work/wm.png" -p 300,120 -o "$batch/out/" "$batch"/in/*.jpg
      rm -rf "$batch/out"; mkdir -p "$batch/out"
      measure "mbatch$j" sh -c 'ls "$1"/in/*.jpg | xargs -P "$2" -n 1 "$3"' sh "$batch" "$j" "$work/magick_one.sh"
    done
  done
  rm -rf "$batch/out"
  echo "batch of 32 x 12 MP, BMP out, median of 3 runs (load at each level's runs in brackets)"
  local v1 m1; v1=$(median vbatch1 2); m1=$(median mbatch1 2)
  for j in "${levels[@]}"; do
    awk -v j="$j" -v v="$(median vbatch$j 2)" -v m="$(median mbatch$j 2)" -v v1="$v1" -v m1="$m1" -v l="${loadAt[$j]}" 'BEGIN{
      printf "  %2d jobs: vantrel-stamp %6.2f s (%.2fx, efficiency %3.0f%%) | ImageMagick %6.2f s (%.2fx, %3.0f%%) | %.2fx | load [%s ]\n",
        j, v, v1/v, 100*v1/(j*v), m, m1/m, 100*m1/(j*m), v/m, l}'
  done
}

# ---- JPEG to JPEG block by block: one picture, one pinned thread ----------
# vantrel-stamp's default for a JPEG background and JPEG output (only the
# MCUs under the watermark are decoded and encoded again) against the
# lossless floor, `jpegtran -copy all` of the same file (coefficients read
# and written, nothing else), and against ImageMagick's `composite -dissolve`
# to JPEG at quality 90. Quality-90 photographs at 4:2:0 and 4:4:4, 12 and
# 48 MP, the 400 x 200 watermark at (300, 120); rounds alternate the tools.
# File sizes: the output against the input.
make_sampled() {  # name source sampling
  [[ -s $work/$1 ]] && return
  convert "$work/$2" -sampling-factor "$3" -interlace none -quality 90 "$work/$1"
}
blocks_single() {
  make_sampled blk12_420.jpg bg12.jpg 2x2
  make_sampled blk12_444.jpg bg12.jpg 1x1
  make_sampled blk48_420.jpg bg48.jpg 2x2
  make_sampled blk48_444.jpg bg48.jpg 1x1
  : >"$work/times.txt"
  local loads=() inputs=(12_420 12_444 48_420 48_444)
  for ((i = 0; i < runs; i++)); do
    for k in "${inputs[@]}"; do
      local bg=$work/blk$k.jpg
      loads+=("$(load)")
      measure "blocks$k" "${pin[@]}" "$stamp" -j 1 -q --overwrite -w "$work/wm.png" -p 300,120 -t 50 \
              -o "$work/out_blocks_$k.jpg" "$bg"
      measure "jpegtran$k" "${pin[@]}" sh -c 'jpegtran -copy all "$1" > "$2"' sh "$bg" "$work/out_jpegtran_$k.jpg"
      measure "composite$k" env MAGICK_THREAD_LIMIT=1 "${pin[@]}" composite -dissolve 50 -geometry +300+120 \
              "$work/wm.png" "$bg" -quality 90 "$work/out_composite_$k.jpg"
    done
  done
  echo "JPEG to JPEG: median of $runs alternating runs, pinned to core $cpu; load ${loads[0]} .. ${loads[-1]} on $(nproc) cores"
  for k in "${inputs[@]}"; do
    awk -v k="$k" -v b="$(median blocks$k 2)" -v t="$(median jpegtran$k 2)" -v c="$(median composite$k 2)" \
        -v bm="$(median blocks$k 3)" -v insize="$(stat -c %s "$work/blk$k.jpg")" \
        -v ob="$(stat -c %s "$work/out_blocks_$k.jpg")" -v ot="$(stat -c %s "$work/out_jpegtran_$k.jpg")" \
        -v oc="$(stat -c %s "$work/out_composite_$k.jpg")" 'BEGIN{
      split(k, p, "_")
      printf "%2s MP %s: vantrel-stamp %.3f s %5.0f MB | jpegtran -copy all %.3f s | composite -dissolve %.3f s\n",
        p[1], p[2], b, bm/1024, t, c
      printf "       %.2fx jpegtran (goal <= 1.15x), %.2fx composite (goal <= 0.35x); sizes against the input %.1f MB: %.3fx, jpegtran %.3fx, composite %.3fx\n",
        b/t, b/c, insize/1e6, ob/insize, ot/insize, oc/insize}'
  done
}

part=${2:-all}
[[ $part == all || $part == single ]] && stream_single
[[ $part == all || $part == batch ]] && stream_batch
[[ $part == all || $part == blocks ]] && blocks_single
exit 0
