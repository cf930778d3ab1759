#!/usr/bin/env bash
# Checks the README's install and package lines right after its run command:
# builds as scripts/run.sh does (into build-test/package/, without starting
# the window), installs into an empty prefix, makes the Debian package, and
# compares what lands with what the desktop uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-test/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # check NAME COMMAND...: one case, its output shown when it fails
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1)); echo "ok   [$name]"
  else
    failed=$((failed + 1)); echo "FAIL [$name]"; cat "$work/out"
  fi
}

# Everything installed, relative to the prefix; each icon is a PNG of its size.
expected=(
  bin/vantrel
  bin/vantrel-stamp
  share/applications/vantrel.desktop
  share/icons/hicolor/16x16/apps/vantrel.png
  share/icons/hicolor/256x256/apps/vantrel.png
  share/icons/hicolor/32x32/apps/vantrel.png
  share/icons/hicolor/48x48/apps/vantrel.png
)

same_files() {  # same_files LISTING: LISTING holds exactly the expected files
  diff <(printf '%s\n' "${expected[@]}") <(sort "$1")
}
icons_have_their_sizes() {
  local icon size
  for icon in "$work"/prefix/share/icons/hicolor/*/apps/vantrel.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    file "$icon" | grep -q "PNG image data, ${size%x*} x ${size#*x}," ||
      { echo "$icon: $(file -b "$icon"), expected $size"; return 1; }
  done
}
installs_after_run() {
  VANTREL_BUILD_DIR=$build "$root/scripts/run.sh" --build-only &&
    cmake --install "$build" --prefix "$work/prefix" &&
    (cd "$work/prefix" && find . -type f -printf '%P\n') >"$work/installed" &&
    same_files "$work/installed"
}
packages() {
  rm -f "$build"/vantrel_*.deb
  (cd "$build" && cpack) && ls "$build"/vantrel_*_*.deb
}
deb() { ls "$build"/vantrel_*_*.deb; }
package_holds_the_installed_files() {
  dpkg-deb -c "$(deb)" | awk '$1 !~ /^d/ { sub("^\\./usr/", "", $6); print $6 }' >"$work/packaged" &&
    same_files "$work/packaged"
}
package_depends() {  # package_depends PATTERN: the Depends field holds it
  local depends
  depends=$(dpkg-deb -f "$(deb)" Depends)
  echo "Depends: $depends"
  grep -qE "$1" <<<"$depends"
}

check installs-after-run-build  installs_after_run
check icons-have-their-sizes    icons_have_their_sizes
check cpack-makes-the-package   packages
check package-holds-the-files   package_holds_the_installed_files
check package-brings-cjk-font   package_depends '(^|, )fonts-wqy-microhei \| fonts-noto-cjk(,|$)'
check package-brings-qt-widgets package_depends '(^|, )libqt6widgets6( |,|$)'
echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
