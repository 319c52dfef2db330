#!/usr/bin/env bash
# Figures of the whole program run headless: start-up (without the tune: a key is waiting), the
# introduction, one game that falls under zero forces, the end questions, the lesson from its
# cover to its closing screen, and the end. Reports the wall time, the virtual time the program
# went through, and the maximum resident memory (GNU time).
#   tools/bench-whole-run.sh [BUILD_DIR]     (default: build/bench-headless, built here in Release
#                                           without the window: a folder of its own, so that the
#                                           window's measurements keep their build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/bench-headless}")

bash "$top/tools/install-packages.sh" build bench
if [ $# -eq 0 ]; then
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_DESKTOP=OFF -DPALINDRETO_TESTS=OFF -DPALINDRETO_CLASS_SERVER=OFF &&
    cmake --build "$build" --parallel "$(nproc)" --target palindreto; } >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cp "$top"/data/* "$work/"
{
  printf '@0 a\nk\nk\nk\nMario{Enter}\n'
  for _ in $(seq 11); do printf '0{Enter}\n'; done
  printf 'k\nN{Enter}\nN{Enter}\nS{Enter}\n'
  for _ in $(seq 10); do printf 'k\n'; done  # the cover, seven pages, after the run, the end
  printf 'N{Enter}\n'
} >"$work/keys"

# The best wall time of five runs, and the maximum resident memory of the last.
run() {
  best=
  for _ in 1 2 3 4 5; do
    rm -rf "$work/screens"
    cp "$top/data/classgio" "$work/classgio"  # every run enters the same first place
    local start end ms
    start=$(date +%s%N)
    (cd "$work" && /usr/bin/time -v "$build/palindreto" --headless --time 14:25:37 --keys keys "$@" \
      >/dev/null 2>"$work/time.txt") || { cat "$work/time.txt"; exit 1; }
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
}
figures() {
  local rss
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  echo "$1: wall $best ms (best of 5), maximum resident memory $rss kB"
}

run --sound-log sound.log
figures "whole run, sound log only"
last=$(tail -1 "$work/sound.log")
echo "virtual time at the last tone: $(echo "$last" | awk '{ printf "%.1f s", ($1 + $3) / 1000 }')"
run --sound-log sound.log --screens screens
figures "whole run, with $(ls "$work/screens" | grep -c png) screens written as PNG and memory"
