#!/usr/bin/env bash
# Builds Il Palindreto and starts it. Extra arguments go to the program (for example --window).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)

bash "$top/tools/install-packages.sh" build
(cd "$top" && cmake --preset release >/dev/null)
(cd "$top" && cmake --build --preset release --parallel "$(nproc)")

# The pictures are this tree's data/; the ranking is the player's, in ~/.local/share/palindreto
# (the program makes the folder and copies the first ranking there when it has none).
exec "$top/build/release/palindreto" --data "$top/data" "$@"
