#!/usr/bin/env bash
# Sets DecodePicture beside libjpeg-turbo's djpeg on the same 12 and 48 MP
# baseline JPEG photographs (quality 90, made by decode_bench) and prints the
# ratio of the median times.
#   bench/compare_djpeg.sh [BUILD_DIR]    default: build-bench (built when missing)
#   VANTREL_DJPEG_RUNS=N                   djpeg runs per file (default 9)
# djpeg writes its PPM to /dev/null; its time includes starting the process
# and reading the file, which the decode benchmark does not pay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${VANTREL_DJPEG_RUNS:-9}
command -v djpeg >/dev/null || { echo "djpeg missing (package libjpeg-turbo-progs)" >&2; exit 1; }
bench="$build/bench/decode_bench"
if [[ ! -x $bench ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_APP=OFF \
        -DVANTREL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target decode_bench -j"$(nproc)" >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-jpeg "$tmp"

median_djpeg_ms() {
  local file=$1 times=() i start end
  djpeg -ppm -outfile /dev/null "$file"  # warm the page cache
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    djpeg -ppm -outfile /dev/null "$file"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {printf "%.2f", a[int((NR + 1) / 2)] / 1000}'
}

median_decode_ms() {
  "$bench" --benchmark_filter="^DecodePicture/jpeg/$1/" --benchmark_repetitions=5 \
           --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        print("%.2f" % (b["real_time"] * scale))'
}

printf '%-6s %14s %16s %8s\n' size "djpeg -ppm ms" "DecodePicture ms" ratio
for size in 12mp 48mp; do
  name=${size^^}
  d=$(median_djpeg_ms "$tmp/photo_$size.jpg")
  v=$(median_decode_ms "${size%mp}MP")
  printf '%-6s %14s %16s %8s\n' "$name" "$d" "$v" "$(awk -v a="$v" -v b="$d" 'BEGIN {printf "%.3f", a / b}')"
done
