#!/usr/bin/env bash
# Makes the README's picture, docs/screenshot.png: builds Vantrel as
# scripts/run.sh does, starts the window under a virtual X server and works
# it as a person would with xdotool: "载入背景图" with a landscape drawn by
# ImageMagick, "载入水印" with the emblem from assets/, a drag of the
# watermark, then a capture of the screen. Installs missing packages first.
#   screenshot.sh [OUTPUT]   default docs/screenshot.png
# VANTREL_BUILD_DIR names another build folder than build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
build=${VANTREL_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --log "$build/logs/install-deps-screenshot.log" screenshot
VANTREL_BUILD_DIR=$build "$root/scripts/run.sh" --build-only

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The background: sky, hill, meadow and a tree, 800 x 600, larger than the
# view so that the scroll bars are live.
convert -size 800x600 gradient:'#4a8ad8-#d8ebfa' \
  -fill '#3f6f2a' -draw 'ellipse 220,470 400,140 180,360' \
  -fill '#4f8a34' -draw 'rectangle 0,460 800,600' \
  -fill '#7a4b2a' -draw 'rectangle 480,300 502,470' \
  -fill '#2e7d32' -draw 'circle 491,270 491,218' \
  -quality 90 "$work/landscape.jpg"
cp "$root/assets/emblem.png" "$work/watermark.png"
mkdir -p "$(dirname "$out")"

# A 1024 x 768 screen without window manager: the window (748 x 625) is
# centred at (138, 71). Places below are on the screen, taken from the
# window's layout: the buttons' centres and the watermark's centre after
# loading (the picture's top-left corner).
cat >"$work/drive.sh" <<'EOF'
set -euo pipefail
program=$1 work=$2 out=$3
QT_QPA_PLATFORM=xcb "$program" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
# wait_for WHAT TEST...: up to 15 s until TEST succeeds.
wait_for() {
  local what=$1 i
  shift
  for ((i = 0; i < 150; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "screenshot: no $what after 15 s" >&2
  exit 1
}
# The program's windows on the screen: the main window, and a dialog while
# one is open.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
main_only() { [[ $(shown) -eq 1 ]]; }
dialog_open() { [[ $(shown) -eq 2 ]]; }
# open_with BUTTON-X BUTTON-Y FILE: clicks the button, types FILE into the
# file dialog's name field and presses Return.
open_with() {
  xdotool mousemove "$1" "$2" click 1
  wait_for "file dialog" dialog_open
  sleep 1  # a new dialog paints its contents a little later
  xdotool type --delay 10 "$3"
  xdotool key Return
  wait_for "closed dialog" main_only
  sleep 1
}
wait_for "window" main_only
sleep 1
open_with 210 139 "$work/landscape.jpg"     # 载入背景图
open_with 210 251 "$work/watermark.png"     # 载入水印
# Drag the watermark from the picture's corner to the sky left of the tree.
xdotool mousemove 342 123 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((342 + step * 22)) $((123 + step * 12))
  sleep 0.05
done
xdotool mouseup 1
xdotool mousemove 1000 740  # the pointer off the window
sleep 1
# Without date and time chunks the same screen gives the same bytes.
import -window root -define png:exclude-chunks=date,time "$out"
EOF
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/drive.sh" "$build/app/vantrel" "$work" "$out"
echo "saved $out"
