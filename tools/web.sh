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

bash "$top/tools/install-packages.sh" page
# The minifier of the page's scripts and styles (esbuild, from npm, as tools/web/package.json pins it).
(cd "$top/tools/web" && npm ci --no-audit --no-fund --loglevel=error)

# Emscripten's optimizer needs Node's acorn, which Debian keeps in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
(cd "$top" && emcmake cmake --preset web >/dev/null)
(cd "$top" && cmake --build --preset web --parallel "$jobs")

site="$top/build/web/site"

# The offline copy: the service worker, with the list of the site's files and their hash.
node "$top/tools/web/offline.mjs" "$site"
# Their compressed copies (NAME.br, NAME.gz), which the class server sends to a browser that takes them.
node "$top/tools/web/compress.mjs" "$site"

echo "The page is in $site ($(find "$site" -maxdepth 1 -type f ! -name '*.br' ! -name '*.gz' -printf '%s\n' |
  awk '{ s += $1 } END { print s }') bytes, and its compressed copies)"
[ "$serve" -eq 1 ] || exit 0
exec node "$top/tools/web/serve.mjs" "$site" "$port"
