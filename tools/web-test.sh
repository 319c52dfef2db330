#!/usr/bin/env bash
# Builds the web page and runs its browser tests (the page and its keys, the touch screen's
# keypad, the offline copy, the class server with its board and teacher) in Debian's headless
# Chromium, driven by Playwright (playwright-core from npm; it never downloads a browser of its own).
# PALINDRETO_BINARY names the headless build whose screens the page is compared with.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

bash "$top/tools/install-packages.sh" browser
bash "$top/tools/web.sh" --build-only

cd "$top/tests/web"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
# One file after the other: each plays whole games against the clock of the screens.
for suite in page touch offline records lab lab-touch classe lingua; do
  node --test "$suite.test.mjs"
done
