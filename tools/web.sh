#!/usr/bin/env bash
# Builds Il Palindreto's web page with Emscripten into build/web/site and serves it on
# http://localhost:8000/ (another port with --port N); --build-only stops after the build.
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
(cd "$top" && emcmake cmake --preset web >/dev/null)
(cd "$top" && cmake --build --preset web --parallel "$(nproc)")

site="$top/build/web/site"
echo "The page is in $site ($(du -cb "$site"/* | tail -1 | cut -f1) bytes)"
[ "$serve" -eq 1 ] || exit 0
exec node "$top/tools/web/serve.mjs" "$site" "$port"
