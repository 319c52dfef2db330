#!/usr/bin/env bash
# Installs the Debian packages of the purposes named, as tools/packages.txt lists them, that are
# not installed yet (with sudo when not root).
#   tools/install-packages.sh PURPOSE...          for example: build tests package
#   tools/install-packages.sh --list PURPOSE...   prints the packages of the purposes, one a line
set -euo pipefail
list="$(cd "$(dirname "$0")" && pwd)/packages.txt"

usage() {
  echo "usage: tools/install-packages.sh [--list] PURPOSE... (the purposes of $list)" >&2
  exit 2
}
only_list=0
if [ "${1:-}" = --list ]; then
  only_list=1
  shift
fi
[ $# -gt 0 ] || usage

# The list's lines as "PACKAGE COMMAND PURPOSE...", COMMAND "-" where the package has no
# "if-no COMMAND"; a line that is none of these stops it.
entries=$(awk '
  { sub(/#.*/, "") }
  NF == 0 { next }
  {
    command = "-"; purposes = ""; bad = 0
    for (i = 2; i <= NF; i++) {
      if ($i == "if-no" && i + 1 == NF) { command = $NF; break }
      if ($i !~ /^[a-z]+$/) { bad = 1 }
      purposes = purposes " " $i
    }
    if (bad || purposes == "") {
      printf "%s:%d: not a line of a package and its purposes: %s\n", FILENAME, NR, $0 > "/dev/stderr"
      exit 1
    }
    print $1, command purposes
  }' "$list")

for purpose in "$@"; do
  if ! awk -v p="$purpose" '{ for (i = 3; i <= NF; i++) if ($i == p) found = 1 } END { exit !found }' <<<"$entries"; then
    known=$(awk '{ for (i = 3; i <= NF; i++) print $i }' <<<"$entries" | sort -u | tr '\n' ' ')
    echo "tools/install-packages.sh: $list has no purpose \"$purpose\" (its purposes: ${known% })" >&2
    exit 2
  fi
done

wanted=" $* "
packages=()
while read -r package command purposes; do
  for purpose in $purposes; do
    if [[ $wanted == *" $purpose "* ]]; then
      if [ $only_list -eq 1 ]; then
        packages+=("$package")
      elif [ "$command" = - ] || ! command -v "$command" >/dev/null; then
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || packages+=("$package")
      fi
      break
    fi
  done
done <<<"$entries"

if [ $only_list -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
[ ${#packages[@]} -eq 0 ] && exit 0

echo "Installing: ${packages[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}"
