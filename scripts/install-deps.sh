#!/usr/bin/env bash
# Installs the Debian / Ubuntu packages a Vantrel command needs, when some
# are missing.
#
#   install-deps.sh [--dry-run] [--log FILE] GROUP...
#   install-deps.sh --list GROUP...
#
# Groups (the table below says what each holds and which groups it includes):
#   build        compilers, CMake and the libraries
#   app          build, Qt 6 and a CJK font: what scripts/run.sh needs
#   test         app, GoogleTest, Google Benchmark, clang and the symbolizer:
#                what scripts/test.sh needs
#   package      app and what cpack uses (dpkg-shlibdeps, file)
#   screenshot   app, a virtual X server, ImageMagick and xdotool: what
#                scripts/screenshot.sh needs
#
# When everything is installed nothing is fetched. Otherwise the package lists
# are updated first, and only then does each missing entry get the first of
# its names that apt can install: Debian and Ubuntu name some packages
# differently, and on a system whose lists were never filled no name is known.
#
#   --dry-run   update the lists when something is missing and print the names
#               it would install, one a line; install nothing
#   --log FILE  apt's output goes to FILE; one summary line is printed, and
#               the whole log when apt fails
#   --list      print each entry of the groups (alternatives joined by "|")
#
# VANTREL_APT_OPTIONS holds extra options for every apt-get and apt-cache call
# (for instance "-o Dir::State::Lists=DIR"); dpkg-query reads DPKG_ADMINDIR.
set -euo pipefail

# group       packages; "+group" includes a group, "a|b" takes the first name
#             apt can install (an entry is present when any of them is)
table='
build       build-essential cmake pkg-config
build       libjpeg62-turbo-dev|libjpeg-turbo8-dev
build       libpng-dev zlib1g-dev
build       libexiv2-dev
app         +build
app         qt6-base-dev libgl-dev
app         qt6-translations-l10n
app         fonts-wqy-microhei
test        +app
test        libgtest-dev libgmock-dev libbenchmark-dev
test        clang libclang-rt-dev
test        llvm
test        parallel
package     +app
package     dpkg-dev file
screenshot  +app
screenshot  xvfb xauth imagemagick xdotool
'

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2
  exit 2
}

dry_run=0 list=0 log=""
groups=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --dry-run) dry_run=1 ;;
    --list) list=1 ;;
    --log) [[ $# -ge 2 ]] || usage; log=$2; shift ;;
    -h|--help) usage ;;
    -*) echo "install-deps.sh: unknown option $1" >&2; usage ;;
    *) groups+=("$1") ;;
  esac
  shift
done
[[ ${#groups[@]} -gt 0 ]] || groups=(build)

# The entries of a group and of the groups it includes, each once.
entries=()
seen_groups=" "
add_group() {
  local group=$1 found=0 g rest word
  [[ $seen_groups == *" $group "* ]] && return 0
  seen_groups+="$group "
  while read -r g rest; do
    [[ $g == "$group" ]] || continue
    found=1
    for word in $rest; do
      if [[ $word == +* ]]; then
        add_group "${word#+}"
      elif [[ " ${entries[*]} " != *" $word "* ]]; then
        entries+=("$word")
      fi
    done
  done <<<"$table"
  if [[ $found -eq 0 ]]; then
    echo "install-deps.sh: no group named $group" >&2
    exit 2
  fi
}
for group in "${groups[@]}"; do add_group "$group"; done

if [[ $list -eq 1 ]]; then
  printf '%s\n' "${entries[@]}"
  exit 0
fi

read -r -a apt_options <<<"${VANTREL_APT_OPTIONS:-}"

installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed"
}

# apt can install a name when the lists give it a candidate version.
has_candidate() {
  local candidate
  candidate=$(apt-cache "${apt_options[@]}" policy "$1" 2>/dev/null |
              sed -n 's/^ *Candidate: *//p')
  [[ -n $candidate && $candidate != "(none)" ]]
}

missing=()
for entry in "${entries[@]}"; do
  present=0
  IFS='|' read -r -a names <<<"$entry"
  for name in "${names[@]}"; do
    if installed "$name"; then present=1; break; fi
  done
  [[ $present -eq 1 ]] || missing+=("$entry")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  [[ -z $log ]] || echo "packages: all present (${groups[*]})"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 && $dry_run -eq 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
start=$SECONDS

# Runs apt, its output into the log when there is one; on failure the log is
# shown whole.
run_apt() {
  if [[ -z $log ]]; then
    "${sudo[@]}" "$@"
    return
  fi
  local status=0
  "${sudo[@]}" "$@" >>"$log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    cat "$log" >&2
    echo "packages: failed ($status): $*" >&2
    exit "$status"
  fi
}
if [[ -n $log ]]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

run_apt apt-get "${apt_options[@]}" update -qq

chosen=()
for entry in "${missing[@]}"; do
  IFS='|' read -r -a names <<<"$entry"
  pick=""
  for name in "${names[@]}"; do
    if has_candidate "$name"; then pick=$name; break; fi
  done
  if [[ -z $pick ]]; then
    echo "install-deps.sh: the package lists offer none of: ${names[*]}" >&2
    exit 1
  fi
  chosen+=("$pick")
done

if [[ $dry_run -eq 1 ]]; then
  printf '%s\n' "${chosen[@]}"
  exit 0
fi

[[ -n $log ]] || echo "Installing: ${chosen[*]}"
run_apt apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${chosen[@]}"
if [[ -n $log ]]; then
  echo "packages: installed ${chosen[*]} (${groups[*]}) in $((SECONDS - start)) s; log: $log"
fi
