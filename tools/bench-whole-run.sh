#!/usr/bin/env bash
# Figures of the whole program run headless: start-up (without the tune: a key is waiting), the
# introduction, one game that falls under zero forces, the end questions, the lesson from its
# cover to its closing screen, and the end. Reports the wall time, the virtual time the program
# went through, and the maximum resident memory (GNU time).
#   tools/bench-whole-run.sh [BUILD_DIR]     (default: build/bench, built here in Release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench}

bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev time
if [ $# -eq 0 ]; then
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_DESKTOP=OFF -DPALINDRETO_TESTS=OFF &&
    cmake --build "$build" --parallel "$(nproc)" --target palindreto; } >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/data/* "$work/"
{
  printf '@0 a\nk\nk\nk\nMario{Enter}\n'
  for _ in $(seq 11); do printf '0{Enter}\n'; done
  printf 'k\nN{Enter}\nN{Enter}\nS{Enter}\n'
  for _ in $(seq 11); do printf 'k\n'; done
  printf 'N{Enter}\n'
} >"$work/keys"

run() {
  (cd "$work" && /usr/bin/time -v "$build/palindreto" --headless --time 14:25:37 --keys keys "$@" \
    >/dev/null 2>"$work/time.txt") || { cat "$work/time.txt"; exit 1; }
}
figures() {
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  echo "$1: wall $wall (m:ss), maximum resident memory $rss kB"
}

run --sound-log sound.log
figures "whole run, sound log only"
last=$(tail -1 "$work/sound.log")
echo "virtual time at the last tone: $(echo "$last" | awk '{ printf "%.1f s", ($1 + $3) / 1000 }')"
run --sound-log sound.log --screens screens
figures "whole run, with $(ls "$work/screens" | grep -c png) screens written as PNG and memory"
