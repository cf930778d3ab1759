# Sourced by the scripts that build: configure and build with the output kept
# in a log, printing it only when something fails.

# The log without make's progress lines: what is left are the errors.
show_build_failure() {
  echo "---- $1 (progress lines left out)"
  grep -v -E '^\[ *[0-9]+%\] ' "$1" || true
  echo "----"
}

# quiet_build DIR CONFIGURE-ARGUMENTS... [-- BUILD-ARGUMENTS...]: configures
# the source tree into DIR and builds it, the output into DIR/logs/build.log.
# Sets build_seconds; on failure shows the log and returns 1.
quiet_build() {
  local dir=$1
  shift
  local -a configure=() build_args=()
  while [[ $# -gt 0 && $1 != -- ]]; do configure+=("$1"); shift; done
  [[ ${1:-} == -- ]] && shift
  build_args=("$@")
  local log=$dir/logs/build.log start=$SECONDS
  mkdir -p "$dir/logs"
  if ! { cmake -S "$root" -B "$dir" "${configure[@]}" &&
         cmake --build "$dir" -j"$(nproc)" "${build_args[@]}"; } >"$log" 2>&1; then
    show_build_failure "$log"
    build_seconds=$((SECONDS - start))
    return 1
  fi
  build_seconds=$((SECONDS - start))
}
