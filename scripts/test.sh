#!/usr/bin/env bash
# Builds and runs every test: a normal build, a build with AddressSanitizer
# and UndefinedBehaviorSanitizer, and a bounded run of each fuzz target on
# its seeds. Installs missing packages first.
#   test.sh            all three stages
#   test.sh --quick    the normal build only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
[[ ${1:-} == --quick ]] && quick=1
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-40}
jobs=$(nproc)

"$root/scripts/install-deps.sh" test

# Exact geometry on Qt's offscreen platform: no fake window frame.
export QT_QPA_PLATFORM="offscreen:configfile=$root/tests/app/offscreen.json"
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-/usr/share/fonts}

echo "== normal build"
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs" --timeout 300

[[ $quick -eq 1 ]] && exit 0

echo "== sanitizer build"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=ON \
      -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 600

echo "== fuzzing (${fuzz_seconds}s per target)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_APP=OFF -DVANTREL_BUILD_TESTS=OFF \
      -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs"
shopt -s nullglob
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [[ -x $target && -f $target ]] || continue
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2560 -malloc_limit_mb=2048 \
    -timeout=10 -print_final_stats=0 -close_fd_mask=3 "$corpus" "$root/fuzz/seeds/${name#fuzz_}"
done
echo "== all tests passed"
