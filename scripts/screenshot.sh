#!/usr/bin/env bash
# Builds Vantrel, starts it under a virtual X server, and saves a screenshot
# of the screen as docs/screenshot.png. Installs missing packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" screenshot
build=${VANTREL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
      -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrel
mkdir -p "$root/docs"
out="$root/docs/screenshot.png"
# A 1024 x 768 screen without window manager: the window's client area is
# 748 x 625, centred.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  QT_QPA_PLATFORM=xcb "$0" & pid=$!
  sleep "${VANTREL_SCREENSHOT_WAIT:-3}"
  import -window root "$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' "$build/app/vantrel" "$out"
echo "saved $out"
