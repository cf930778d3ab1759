#!/usr/bin/env bash
# Checks how scripts/install-deps.sh chooses what to install, without
# installing anything: each case runs it with --dry-run against package lists
# in an empty folder of its own (as on a system where `apt-get update` never
# ran) and against a made-up dpkg database of installed packages.
# Needs the network to fetch the lists, as the script itself does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script=$root/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
fail() {
  echo "FAIL [$case_name]: $*"
  [[ $case_ok -eq 0 ]] || failed=$((failed + 1))
  case_ok=0
}

# check_case NAME GROUPS INSTALLED LISTS NAMES
#   GROUPS      the groups asked for
#   INSTALLED   what the dpkg database holds: "none", "all" (the first name of
#               every entry of GROUPS), or "all-but:E1,E2" (all but entries
#               E1, E2; an entry written "second:E" is present under its
#               second name)
#   LISTS       "updated": the lists must have been fetched; "untouched": the
#               lists folder must still be empty
#   NAMES       "every-missing": one name per missing entry, each one of its
#               entry's names and one apt can install from the fetched lists;
#               otherwise the exact names expected, space-separated ("" none)
check_case() {
  case_name=$1
  local groups=$2 installed=$3 lists_expect=$4 names_expect=$5
  local dir=$work/$case_name
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/dpkg/updates"
  : >"$dir/dpkg/status"
  local -a entries missing_entries=()
  read -r -a groups_a <<<"$groups"
  mapfile -t entries < <("$script" --list "${groups_a[@]}")
  local skip=" " second=" "
  if [[ $installed == all-but:* ]]; then
    local e
    IFS=',' read -r -a excluded <<<"${installed#all-but:}"
    for e in "${excluded[@]}"; do
      if [[ $e == second:* ]]; then second+="${e#second:} "; else skip+="$e "; fi
    done
  fi
  local entry name
  for entry in "${entries[@]}"; do
    if [[ $installed == none || $skip == *" $entry "* ]]; then
      missing_entries+=("$entry")
      continue
    fi
    name=${entry%%|*}
    [[ $second == *" $entry "* ]] && name=$(cut -d'|' -f2 <<<"$entry")
    printf 'Package: %s\nStatus: install ok installed\nPriority: optional\nArchitecture: all\nVersion: 1\nDescription: made up\n\n' \
      "$name" >>"$dir/dpkg/status"
  done

  local options="-o Dir::State::Lists=$dir/lists -o Dir::Cache=$dir/cache -o Dir::State::status=$dir/dpkg/status"
  local out status=0
  out=$(DPKG_ADMINDIR=$dir/dpkg VANTREL_APT_OPTIONS=$options \
        "$script" --dry-run "${groups_a[@]}" 2>"$dir/stderr") || status=$?
  case_ok=1
  if [[ $status -ne 0 ]]; then
    fail "exit status $status: $(cat "$dir/stderr")"
  fi

  local fetched
  fetched=$(find "$dir/lists" -maxdepth 1 -name '*Packages*' | wc -l)
  case $lists_expect in
    updated) [[ $fetched -gt 0 ]] || fail "the package lists were not updated" ;;
    untouched) [[ $fetched -eq 0 ]] || fail "the package lists were fetched though nothing is missing" ;;
  esac

  local -a got
  mapfile -t got <<<"$out"
  [[ -n $out ]] || got=()
  if [[ $names_expect == every-missing ]]; then
    [[ ${#got[@]} -eq ${#missing_entries[@]} ]] ||
      fail "chose ${#got[@]} names for ${#missing_entries[@]} missing entries: ${got[*]}"
    local i candidate
    for ((i = 0; i < ${#got[@]} && i < ${#missing_entries[@]}; i++)); do
      [[ "|${missing_entries[i]}|" == *"|${got[i]}|"* ]] ||
        fail "chose ${got[i]} for the entry ${missing_entries[i]}"
      candidate=$(apt-cache $options policy "${got[i]}" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
      [[ -n $candidate && $candidate != "(none)" ]] ||
        fail "chose ${got[i]}, which the package lists do not offer"
    done
  else
    [[ "${got[*]}" == "$names_expect" ]] || fail "chose '${got[*]}', expected '$names_expect'"
  fi
  if [[ $case_ok -eq 1 ]]; then passed=$((passed + 1)); echo "ok   [$case_name]"; fi
}

#          name                     groups             installed                   lists      names
check_case empty-lists-build        "build"            none                        updated    every-missing
check_case empty-lists-test         "test screenshot"  none                        updated    every-missing
check_case all-present              "test screenshot"  all                         untouched  ""
check_case one-missing              "screenshot"       all-but:xdotool             updated    "xdotool"
check_case other-name-present       "app"              "all-but:second:libjpeg62-turbo-dev|libjpeg-turbo8-dev" \
                                                                                   untouched  ""
check_case other-name-and-missing   "package"          "all-but:file,second:libjpeg62-turbo-dev|libjpeg-turbo8-dev" \
                                                                                   updated    "file"

echo "install-deps: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
