#!/usr/bin/env bash
# Builds and runs every test: the checks of the scripts, a normal build, a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded
# run of each fuzz target on its seeds. Installs missing packages first.
#   test.sh            all stages
#   test.sh --quick    the normal build only
# VANTREL_FUZZ_SECONDS sets how long each fuzz target runs (default 40).
#
# Each stage prints one line (what passed and failed, and its time); the full
# output stays in the build folders' logs/ (build-test/, build-asan/,
# build-fuzz/), and the output of whatever failed is printed.
set -euo pipefail
# The whole file is read before anything runs (the braces down to the end),
# so editing it during a run changes nothing of that run.
{
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
[[ ${1:-} == --quick ]] && quick=1
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-40}
jobs=$(nproc)
total_passed=0 total_failed=0

# summary STAGE TEXT SECONDS
summary() { printf '%-10s %-46s %5d s\n' "$1" "$2" "$3"; }

# The closing line of the whole run; exits with its status.
finish() {
  echo "all: $total_passed passed, $total_failed failed"
  [[ $total_failed -eq 0 ]] && exit 0
  exit 1
}

# shellcheck source=scripts/lib/quiet_build.sh
source "$root/scripts/lib/quiet_build.sh"

# build STAGE DIR CONFIGURE-ARGUMENTS...: configures and builds into DIR,
# its output into DIR/logs/build.log; a failed build ends the run.
build() {
  local stage=$1 dir=$2
  shift 2
  if ! quiet_build "$dir" "$@"; then
    summary "$stage" "build failed (log: ${dir#"$root"/}/logs/build.log)" "$build_seconds"
    total_failed=$((total_failed + 1))
    finish
  fi
}

# run_ctest STAGE DIR TIMEOUT: runs the tests of DIR, output into
# DIR/logs/ctest.log; prints the output of the tests that failed.
run_ctest() {
  local stage=$1 dir=$2 timeout=$3
  local log=$dir/logs/ctest.log start=$SECONDS status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout "$timeout" >"$log" 2>&1 ||
    status=$?
  local line total=0 failed=0
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
  fi
  local passed=$((total - failed))
  if [[ $status -ne 0 || $total -eq 0 ]]; then
    echo "---- $log (passed tests left out)"
    grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log" || true
    echo "----"
    [[ $failed -gt 0 ]] || failed=1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  summary "$stage" "$passed passed, $failed failed (build ${build_seconds} s)" \
    $((SECONDS - start + build_seconds))
  [[ $failed -eq 0 ]] || finish
}

"$root/scripts/install-deps.sh" --log "$root/build-test/logs/install-deps.log" test package

# Exact geometry on Qt's offscreen platform: no fake window frame.
export QT_QPA_PLATFORM="offscreen:configfile=$root/tests/app/offscreen.json"
export QT_QPA_FONTDIR=${QT_QPA_FONTDIR:-/usr/share/fonts}

if [[ $quick -eq 0 ]]; then
  # The scripts' own checks: each prints "N passed, N failed" last.
  start=$SECONDS
  log=$root/build-test/logs/scripts.log
  mkdir -p "$(dirname "$log")"
  : >"$log"
  passed=0 failed=0
  for check in "$root"/scripts/tests/*_test.sh; do
    status=0
    bash "$check" >"$log.part" 2>&1 || status=$?
    cat "$log.part" >>"$log"
    counts=$(tail -n 1 "$log.part")
    if [[ $counts =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
      passed=$((passed + BASH_REMATCH[1])) failed=$((failed + BASH_REMATCH[2]))
    fi
    if [[ $status -ne 0 ]]; then
      echo "---- $check"
      cat "$log.part"
      echo "----"
      [[ $counts =~ [1-9][0-9]*\ failed ]] || failed=$((failed + 1))
    fi
  done
  rm -f "$log.part"
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
  summary scripts "$passed passed, $failed failed" $((SECONDS - start))
  [[ $failed -eq 0 ]] || finish
fi

build normal "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON
run_ctest normal "$root/build-test" 300

[[ $quick -eq 1 ]] && finish

build sanitizer "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=ON \
  -DVANTREL_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest sanitizer "$root/build-asan" 600

CC=clang CXX=clang++ build fuzz "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_APP=OFF -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF -DVANTREL_WERROR=ON
start=$SECONDS
passed=0 failed=0
shopt -s nullglob
mkdir -p "$root/build-fuzz/artifacts"
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [[ -x $target && -f $target ]] || continue
  name=$(basename "$target")
  corpus=$root/build-fuzz/corpus/$name
  log=$root/build-fuzz/logs/$name.log
  mkdir -p "$corpus"
  # A finding is written to build-fuzz/artifacts/, its stack into the log.
  if "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2560 -malloc_limit_mb=2048 \
       -timeout=10 -print_final_stats=0 -close_fd_mask=3 \
       -artifact_prefix="$root/build-fuzz/artifacts/$name-" \
       "$corpus" "$root/fuzz/seeds/${name#fuzz_}" >"$log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "---- $log"
    cat "$log"
    echo "----"
    failed=$((failed + 1))
  fi
done
total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
[[ $((passed + failed)) -gt 0 ]] || { echo "no fuzz target in build-fuzz/fuzz/"; total_failed=$((total_failed + 1)); }
summary fuzz "$passed targets passed, $failed failed (${fuzz_seconds} s each)" \
  $((SECONDS - start + build_seconds))
finish
}
