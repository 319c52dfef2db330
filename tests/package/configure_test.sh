#!/usr/bin/env bash
# A configure that lacks a library stops with a message naming the Debian package that brings it,
# and that package is on tools/packages.txt for the program or its tests. Each case hides one
# library from a fresh configure of the source tree (CMake's switch that disables a package's
# search, a folder ignored, or pkg-config pointed at an empty folder).
#   configure_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/no-pkg-config"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
listed=$(bash "$source_dir/tools/install-packages.sh" --list build tests) || { echo "FAIL: the list"; exit 1; }

# pkg-config's folders with every module but one: what a machine without that one package finds.
without_module() {
  local folder="$work/pkg-config-without-$1" dir file
  mkdir -p "$folder"
  for dir in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
    [ -d "$dir" ] || continue
    for file in "$dir"/*.pc; do
      [ -e "$file" ] && [ "$(basename "$file")" != "$1.pc" ] && ln -sf "$file" "$folder/"
    done
  done
  echo "$folder"
}

# what hidden | the Debian package the message must name | the configure's arguments
# (PKG_CONFIG_LIBDIR=... sets that variable for the configure)
cases=(
  "Eigen|libeigen3-dev|-DCMAKE_DISABLE_FIND_PACKAGE_Eigen3=ON -DCMAKE_IGNORE_PATH=/usr/include/eigen3"
  "libpng|libpng-dev|-DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON"
  "SDL2|libsdl2-dev|-DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON PKG_CONFIG_LIBDIR=$work/no-pkg-config"
  "Python|python3|-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"
  "gettext|gettext|-DCMAKE_DISABLE_FIND_PACKAGE_Gettext=ON"
  "GoogleTest|libgtest-dev|-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
  "Google Benchmark|libbenchmark-dev|-DPALINDRETO_BENCHMARKS=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
  "libX11|libx11-dev|PKG_CONFIG_LIBDIR=$(without_module x11)"
  "SQLite|libsqlite3-dev|PKG_CONFIG_LIBDIR=$(without_module sqlite3)"
  "libpq|libpq-dev|PKG_CONFIG_LIBDIR=$(without_module libpq)"
  "cpp-httplib|libcpp-httplib-dev|PKG_CONFIG_LIBDIR=$(without_module cpp-httplib)"
  "libqrencode|libqrencode-dev|PKG_CONFIG_LIBDIR=$(without_module libqrencode)"
  "nlohmann-json|nlohmann-json3-dev|-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON"
  "OpenSSL|libssl-dev|-DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON"
)
for case in "${cases[@]}"; do
  IFS='|' read -r what package arguments <<<"$case"
  environment=()
  options=()
  for argument in $arguments; do
    case $argument in
      -D*) options+=("$argument") ;;
      *) environment+=("$argument") ;;
    esac
  done
  build="$work/build-${package}"
  if env "${environment[@]}" cmake -S "$source_dir" -B "$build" "${options[@]}" >"$build.log" 2>&1; then
    fail "without $what the configure went through"
    continue
  fi
  # CMake folds a message's lines: the package's name is looked for in the words of the log.
  words=$(tr -s ' \n' '  ' <"$build.log")
  if [[ $words != *"the Debian package $package."* ]]; then
    fail "without $what the configure does not name $package: $(grep -A6 'CMake Error' "$build.log" | head -n 12)"
    continue
  fi
  grep -qx -- "$package" <<<"$listed" || fail "$package (for $what) is not on tools/packages.txt for build or tests"
  echo "without $what: the configure stops, naming $package"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "configure test passed"
