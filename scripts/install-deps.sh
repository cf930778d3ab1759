#!/usr/bin/env bash
# Installs the Debian / Ubuntu packages Vantrel needs when they are missing.
#   install-deps.sh build   compilers, CMake, libraries, GoogleTest, Google Benchmark
#   install-deps.sh app     the above plus Qt 6 and a CJK font
#   install-deps.sh test    the above plus what the tests and fuzzers use
#   install-deps.sh screenshot   app plus a virtual X server and ImageMagick
set -euo pipefail

what=${1:-build}
packages=(build-essential cmake pkg-config libjpeg62-turbo-dev libpng-dev zlib1g-dev libexiv2-dev
          libgtest-dev libgmock-dev libbenchmark-dev)
if [[ $what == app || $what == test || $what == screenshot ]]; then
  packages+=(qt6-base-dev qt6-translations-l10n fonts-wqy-microhei libgl-dev)
fi
if [[ $what == screenshot ]]; then
  packages+=(xvfb xauth imagemagick)
fi
if [[ $what == test ]]; then
  packages+=(clang libclang-rt-dev parallel)
fi

# Ubuntu names libjpeg-turbo's development package differently.
if ! apt-cache show libjpeg62-turbo-dev >/dev/null 2>&1; then
  packages=("${packages[@]/libjpeg62-turbo-dev/libjpeg-turbo8-dev}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
