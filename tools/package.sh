#!/usr/bin/env bash
# Makes the .deb of Il Palindreto: the web page (for the class server), a release build for /usr
# in build/package, without the source tree's data/ baked in, then CPack. Prints where the package is and what it holds.
#   tools/package.sh            -> build/package/palindreto_<version>_<arch>.deb
# Install it with: sudo apt install ./build/package/palindreto_<version>_<arch>.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/package"

bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev libsdl2-dev python3 dpkg-dev \
  libsqlite3-dev libcpp-httplib-dev nlohmann-json3-dev libqrencode-dev libssl-dev zlib1g-dev
# The web page, for the class server to serve from the package.
bash "$top/tools/web.sh" --build-only
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPALINDRETO_TESTS=OFF -DPALINDRETO_SOURCE_DATA=OFF -DPALINDRETO_INSTALL_SITE="$top/build/web/site" >/dev/null
cmake --build "$build" --parallel "${PALINDRETO_JOBS:-$(nproc)}"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >/dev/null)
deb=$(ls "$build"/palindreto_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Installed-Size
echo "The package: $deb"
