#!/usr/bin/env bash
# The README's GNU Parallel recipe, run on this machine with two local slots
# standing in for two machines: every picture is stamped once, and the
# outputs are those of one plain run.
#   parallel_recipe.sh VANTREL_STAMP WORK_FOLDER
set -euo pipefail
stamp=$1
work=$2
if ! command -v parallel >/dev/null; then
  echo "GNU Parallel is not installed (scripts/install-deps.sh test installs it)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/photos" "$work/stamped" "$work/reference"
cd "$work"
# Little-endian bytes of a number as printf escapes.
le() {
  local v=$1 n=$2 out=""
  for ((k = 0; k < n; k++)); do out+=$(printf '\\x%02x' $(((v >> (8 * k)) & 255))); done
  printf '%s' "$out"
}
# A 24-bit BMP, 4 pixels wide (rows need no padding) and $1 high, coloured by $2.
bmp() {
  local h=$1 c=$2 size=$((54 + 12 * $1)) row=""
  for ((x = 0; x < 4; x++)); do row+=$(printf '\\x%02x\\x%02x\\x%02x' $((c * 7 % 256)) $((x * 60)) $((c * 19 % 256))); done
  printf "BM$(le $size 4)$(le 0 4)$(le 54 4)$(le 40 4)$(le 4 4)$(le "$h" 4)$(le 1 2)$(le 24 2)$(le 0 24)"
  for ((y = 0; y < h; y++)); do printf "$row"; done
}
for i in $(seq 1 12); do
  bmp $((i + 2)) "$i" > "photos/p $i.bmp"
done
find photos -name '*.bmp' -print0 > list

# The recipe: N slices, one per slot (with --sshlogin each runs on a machine
# that sees the same folders).
N=2
seq 1 $N | parallel -j 2 --halt now,fail=1 \
  "$stamp" -q --files-from list -0 --shard {}/$N --report "report{}.jsonl" -o stamped/

"$stamp" -q --files-from list -0 -o reference/
[[ $(ls reference | wc -l) -eq 12 ]]
for f in reference/*.bmp; do
  cmp "$f" "stamped/$(basename "$f")"
done
stamped=$(cat report*.jsonl | grep -c '"status":"stamped"')
distinct=$(cat report*.jsonl | grep '"status":"stamped"' | sed 's/.*"input":"\([^"]*\)".*/\1/' | sort -u | wc -l)
[[ $stamped -eq 12 && $distinct -eq 12 ]] || { echo "stamped $stamped, distinct $distinct"; exit 1; }
echo "GNU Parallel recipe: 12 pictures in $N slices, each once, the bytes of one plain run"
