#!/usr/bin/env bash
# Builds Il Palindreto's web page with Emscripten into build/web/site, with its icons and its
# offline copy, and serves it on http://localhost:8000/ (another port with --port N);
# --build-only stops after the build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

serve=1
port=8000
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) serve=0 ;;
    --port) port=$2; shift ;;
    *) echo "usage: tools/web.sh [--build-only] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

bash "$top/tools/install-packages.sh" cmake make emscripten node-acorn
command -v node >/dev/null || bash "$top/tools/install-packages.sh" nodejs

# Emscripten's optimizer needs Node's acorn, which Debian keeps in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
emcmake cmake -S "$top" -B "$top/build/web" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$top/build/web" --parallel "$jobs"

site="$top/build/web/site"

# The icons of the installed page: the game's own from art/icons when it has them, otherwise a
# stand-in cut from the title picture (drawn by the game's renderer, built for this machine in
# build/web-tools), made again only when the title picture or the tools change.
icons="$top/art/icons"
if [ -f "$icons/palindreto-192.png" ] && [ -f "$icons/palindreto-512.png" ]; then
  for size in 192 512; do
    cmp -s "$icons/palindreto-$size.png" "$site/palindreto-$size.png" || cp "$icons/palindreto-$size.png" "$site/"
  done
else
  stand_in="$top/build/web-tools/icons"
  sources=("$top/data/disgioco" "$top/tools/web/icon.py" "$top/tools/render/RenderScreen.cpp")
  fresh=1
  for size in 192 512; do
    [ -f "$stand_in/palindreto-$size.png" ] || fresh=0
    for source in "${sources[@]}"; do
      [ "$fresh" -eq 0 ] || [ "$stand_in/palindreto-$size.png" -nt "$source" ] || fresh=0
    done
  done
  if [ "$fresh" -eq 0 ]; then
    echo "Drawing the stand-in icons from the title picture"
    bash "$top/tools/install-packages.sh" g++ pkg-config libpng-dev python3
    cmake -S "$top" -B "$top/build/web-tools" -DPALINDRETO_DESKTOP=OFF \
      -DPALINDRETO_TESTS=OFF >/dev/null
    cmake --build "$top/build/web-tools" --parallel "$jobs" --target palindreto_render_screen >/dev/null
    mkdir -p "$stand_in"
    "$top/build/web-tools/palindreto_render_screen" "$top/data/disgioco" "$stand_in/title.png" text
    for size in 192 512; do
      python3 "$top/tools/web/icon.py" "$stand_in/title.png" "$size" "$stand_in/palindreto-$size.png"
    done
  fi
  for size in 192 512; do
    cmp -s "$stand_in/palindreto-$size.png" "$site/palindreto-$size.png" || cp "$stand_in/palindreto-$size.png" "$site/"
  done
fi

# The offline copy: the service worker, with the list of the site's files and their hash.
node "$top/tools/web/offline.mjs" "$site"

echo "The page is in $site ($(du -cb "$site"/* | tail -1 | cut -f1) bytes)"
[ "$serve" -eq 1 ] || exit 0
exec node "$top/tools/web/serve.mjs" "$site" "$port"
