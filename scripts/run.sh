#!/usr/bin/env bash
# Builds Vantrel and starts the window. Installs missing packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" app
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
      -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target vantrel
exec "$root/build/app/vantrel" "$@"
