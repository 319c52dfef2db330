#!/usr/bin/env bash
# Builds the web page and runs its browser tests (the page and its keys, the touch screen's
# keypad, the offline copy, the records, the laboratory, the class server with its board and
# teacher, the page in English) in Debian's headless Chromium, driven by Playwright
# (playwright-core from npm; it never downloads a browser of its own). Each suite is a file
# tests/web/NAME.test.mjs, with its own server on a port of its own and its own browser.
#   tools/web-test.sh              builds the page, then runs every suite, one after the other
#   tools/web-test.sh --prepare    builds the page and installs the tests' packages only
#   tools/web-test.sh NAME...      runs those suites only, on the page as built (ctest runs each
#                                  suite so, side by side, after its test WebPage.Build)
# PALINDRETO_BINARY names the headless build whose screens the page is compared with.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

prepare() {
  bash "$top/tools/install-packages.sh" browser
  bash "$top/tools/web.sh" --build-only
  (cd "$top/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}

suites=()
case "${1:-}" in
  --prepare)
    [ $# -eq 1 ] || { echo "usage: tools/web-test.sh [--prepare | NAME...]" >&2; exit 2; }
    prepare
    exit 0
    ;;
  "")
    prepare
    for file in "$top"/tests/web/*.test.mjs; do suites+=("$(basename "$file" .test.mjs)"); done
    ;;
  *)
    suites=("$@")
    for suite in "${suites[@]}"; do
      [ -f "$top/tests/web/$suite.test.mjs" ] || { echo "tools/web-test.sh: no suite tests/web/$suite.test.mjs" >&2; exit 2; }
    done
    [ -d "$top/tests/web/node_modules/playwright-core" ] ||
      { echo "tools/web-test.sh: tests/web has no playwright-core: run tools/web-test.sh --prepare first" >&2; exit 2; }
    ;;
esac

cd "$top/tests/web"
status=0
for suite in "${suites[@]}"; do
  node --test "$suite.test.mjs" || status=1
done
exit "$status"
