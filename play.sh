#!/usr/bin/env bash
# Builds Il Palindreto and starts it. Extra arguments go to the program (for example --window).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)

bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev libsdl2-dev
(cd "$top" && cmake --preset release >/dev/null)
(cd "$top" && cmake --build --preset release --parallel "$(nproc)")

# The game reads its files from the current folder and rewrites its ranking there, so it runs
# in a folder of the player's own: the pictures are refreshed from data/ at every start, the
# ranking file is copied only when the player has none yet.
play="${XDG_DATA_HOME:-$HOME/.local/share}/palindreto"
mkdir -p "$play"
for file in "$top"/data/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  if [ "$name" = classgio ]; then
    [ -e "$play/classgio" ] || cp "$file" "$play/classgio"
  else
    cp "$file" "$play/$name"
  fi
done
cd "$play"
exec "$top/build/release/palindreto" "$@"
