#!/usr/bin/env bash
# Makes the .deb of Il Palindreto: the web page (for the class server), a release build for /usr
# in build/package, with Debian's hardening flags and without the source tree's data/ baked
# in, then CPack; lintian checks it. Prints where the package is, what it holds and what
# lintian says; fails on a lintian error.
#   tools/package.sh            -> build/package/palindreto_<version>_<arch>.deb
# Install it with: sudo apt install ./build/package/palindreto_<version>_<arch>.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/package"

bash "$top/tools/install-packages.sh" build package
# The web page, for the class server to serve from the package.
bash "$top/tools/web.sh" --build-only
# The flags Debian builds its packages with: fortified functions, a stack protector, the
# relocations read-only and bound at start.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DPALINDRETO_TESTS=OFF -DPALINDRETO_SOURCE_DATA=OFF -DPALINDRETO_INSTALL_SITE="$top/build/web/site" >/dev/null
cmake --build "$build" --parallel "${PALINDRETO_JOBS:-$(nproc)}"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >/dev/null)
deb=$(ls "$build"/palindreto_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Installed-Size
status=0
lintian --fail-on error "$deb" >"$build/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$build/lintian.txt" || true
[ $status -eq 0 ] || { echo "lintian finds errors in $deb (status $status)"; exit 1; }
echo "The package: $deb"
