#!/usr/bin/env bash
# Fails when a layer includes a layer above it, or Qt outside the window.
# The layers, lowest first (an arrow means "may include"):
#   shared/   facts every layer agrees on (header only) -> nothing of ours
#   assets/   the embedded sample files                -> nothing of ours
#   picture/  images in and out                         -> shared/
#   canvas/   the CartoonBox engine                     -> picture/, shared/
#   editor/   the program's logic                       -> shared/, picture/decode.h
#   cli/      vantrel-stamp                             -> canvas/, picture/, shared/, assets/
#   app/      the Qt window                             -> editor/, canvas/, picture/, shared/, assets/
# A layer's tests (tests/<layer>/) follow its rule and may also include the
# shared test helpers under tests/; the window's tests also reach cli/, to
# prove the window saves what vantrel-stamp writes. Qt headers only in app/ (and the
# window's tests in tests/app/). Includes
# are written from the repository's root ("canvas/cartoon_box.h"); a quoted
# include climbing out with ".." is refused too.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

declare -A allowed=(
  [shared]="shared"
  [assets]="assets"
  [picture]="picture shared"
  [canvas]="canvas picture shared"
  [editor]="editor shared picture/decode.h"
  [cli]="cli canvas picture shared assets"
  [app]="app editor canvas picture shared assets"
)
ours="shared assets picture canvas editor cli app"

failures=0
report() {
  echo "layer check: $1" >&2
  failures=$((failures + 1))
}

# True when the quoted include path $2 is allowed in layer $1.
may_include() {
  local entry
  for entry in ${allowed[$1]}; do
    [[ $2 == "$entry"/* || $2 == "$entry" ]] && return 0
  done
  return 1
}

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) \
    2>/dev/null | sort
}

# check_folder FOLDER LAYER [EXTRA...]: every file under FOLDER keeps
# LAYER's rule; EXTRA are further folders it may include.
check_folder() {
  local folder=$1 layer=$2
  shift 2
  local extra="$*"
  [[ -d $folder ]] || return 0
  while IFS= read -r file; do
    while IFS=: read -r line text; do
      path=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' <<<"$text")
      [[ -n $path ]] || continue
      if [[ $path == *..* ]]; then
        report "$file:$line includes \"$path\": write includes from the repository's root"
        continue
      fi
      top=${path%%/*}
      [[ " $extra " == *" $top "* ]] && continue
      [[ " $ours " == *" $top "* ]] || continue
      may_include "$layer" "$path" ||
        report "$file:$line: $folder/ may not include \"$path\" ($folder/ may include: ${allowed[$layer]}${extra:+ $extra})"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(sources "$folder")
}

for layer in $ours; do
  check_folder "$layer" "$layer"
  if [[ $layer == app ]]; then
    check_folder "tests/$layer" "$layer" tests cli
  else
    check_folder "tests/$layer" "$layer" tests
  fi
done

# Qt lives in the window alone.
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Za-z]+|Qt[A-Za-z]*/[^>]*|q[a-z_]+\.h)>'
while IFS= read -r file; do
  case $file in app/* | tests/app/*) continue ;; esac
  while IFS=: read -r line text; do
    report "$file:$line includes Qt (${text#*include}): Qt belongs in app/"
  done < <(grep -nE "$qt" "$file" || true)
done < <(sources shared assets picture canvas editor cli app tests bench fuzz)

if ((failures > 0)); then
  echo "layer check: $failures include(s) break the layers" >&2
  exit 1
fi
echo "layer check: every include points down"
