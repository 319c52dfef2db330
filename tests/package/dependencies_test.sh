#!/usr/bin/env bash
# A fresh machine builds: every library and header folder that a build finds belongs to a Debian
# package that the project's scripts install for that build. For each path in a configured
# build's cache (the *_DIR, *_LIBRARY*, *_INCLUDE* and *_LIB entries and pkg-config's libraries),
# dpkg -S names the package that owns it, and tools/packages.txt must list that package for the
# build's purposes. The builds: the one at hand (as test.sh makes it: build and tests), the
# program alone as play.sh configures it (the release preset: build), and the web page as
# tools/web.sh configures it (page), where Emscripten is installed.
#   dependencies_test.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) without dpkg.
set -uo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")

command -v dpkg >/dev/null || { echo "SKIP: dpkg is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The packages that own the path $1, one a line, as dpkg -S names them (without ":amd64").
owners() {
  local line
  dpkg -S "$1" 2>/dev/null | grep -v '^diversion by ' | while IFS= read -r line; do
    [ "${line#*: }" = "$1" ] || continue
    tr ',' '\n' <<<"${line%%: *}" | sed 's/^ *//; s/:.*//'
  done
}

# check_cache CACHE WHAT PURPOSE...: every library and header folder that the build with the cache
# CACHE found (outside the source and build folders) is owned by a package of PURPOSEs.
check_cache() {
  local cache=$1 what=$2
  shift 2
  local listed
  listed=$(bash "$source_dir/tools/install-packages.sh" --list "$@") || { fail "tools/install-packages.sh --list $*"; return; }
  local name path owned owner count=0
  echo "$what ($*):"
  while IFS='=' read -r name path; do
    name=${name%%:*}
    [ -e "$path" ] || continue
    case $path in "$source_dir" | "$source_dir"/* | "$build_dir"/* | "$(dirname "$cache")"/*) continue ;; esac
    count=$((count + 1))
    owned=$(owners "$path")
    [ -n "$owned" ] || owned=$(owners "$(realpath "$path")")
    if [ -z "$owned" ]; then
      fail "$what: $name = $path: no Debian package owns it, so a fresh machine lacks it"
      continue
    fi
    # A folder that several packages share (/usr/include) is enough when one of them is listed.
    owner=$(grep -Fx -m1 -f <(printf '%s\n' "$owned") <<<"$listed")
    if [ -z "$owner" ]; then
      fail "$what: $name = $path belongs to $(paste -sd' ' <<<"$owned"), which tools/packages.txt does not list for $*"
      continue
    fi
    if [ "$(wc -l <<<"$owned")" -eq 1 ]; then
      echo "  $name = $path: $owner"
    else
      echo "  $name = $path: shared by $(wc -l <<<"$owned") packages, $owner among them"
    fi
  done < <(grep -E '^[A-Za-z0-9_]+:(PATH|FILEPATH)=/' "$cache" | grep -v '^CMAKE_' |
    grep -E '^([A-Za-z0-9_]*(_DIR|_LIBRARY|_INCLUDE)[A-Za-z0-9_]*|[A-Za-z0-9_]*_LIB|pkgcfg_lib_[A-Za-z0-9_]*):')
  [ "$count" -gt 0 ] || fail "$what: no library or header folder found in $cache"
}

# configure WHAT FOLDER COMMAND...: runs the configure command in the source folder.
configure() {
  local what=$1 folder=$2
  shift 2
  (cd "$source_dir" && "$@" -B "$folder") >"$folder.log" 2>&1 || { cat "$folder.log"; fail "$what: the configure failed"; return 1; }
}

[ -f "$build_dir/CMakeCache.txt" ] || { echo "FAIL: $build_dir/CMakeCache.txt is missing"; exit 1; }
check_cache "$build_dir/CMakeCache.txt" "this build" build tests

configure "the program alone" "$work/release" cmake --preset release &&
  check_cache "$work/release/CMakeCache.txt" "the program alone" build

if command -v emcmake >/dev/null; then
  configure "the web page" "$work/web" emcmake cmake --preset web &&
    check_cache "$work/web/CMakeCache.txt" "the web page" page
else
  echo "the web page: not configured here (no emcmake; tools/web.sh installs Emscripten)"
fi

if [ $failures -ne 0 ]; then
  echo "$failures failure(s): add the packages to tools/packages.txt under the purposes named"
  exit 1
fi
echo "dependencies test passed"
