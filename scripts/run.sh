#!/usr/bin/env bash
# Builds Vantrel into build/ (the window vantrel and the batch command
# vantrel-stamp, no tests) and starts the window; arguments go to the window.
# Installs missing packages first. The build's output is kept in
# build/logs/build.log.
#   run.sh --build-only   build, do not start the window
# VANTREL_BUILD_DIR names another build folder than build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTREL_BUILD_DIR:-$root/build}
start=1
if [[ ${1:-} == --build-only ]]; then start=0; shift; fi
"$root/scripts/install-deps.sh" --log "$build/logs/install-deps.log" app
# shellcheck source=scripts/lib/quiet_build.sh
source "$root/scripts/lib/quiet_build.sh"
# Everything the install rules and cpack take is built here, so that
# `cmake --install build` and cpack work right after this script.
if ! quiet_build "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
       -DVANTREL_BUILD_BENCH=OFF; then
  echo "build failed (log: $build/logs/build.log)"
  exit 1
fi
echo "built $build/app/vantrel and $build/cli/vantrel-stamp in $build_seconds s"
[[ $start -eq 1 ]] || exit 0
exec "$build/app/vantrel" "$@"
