#!/usr/bin/env bash
# Figures of the whole program run headless: start-up (without the tune: a key is waiting), the
# introduction, one game that falls under zero forces, the end questions, the lesson from its
# cover to its closing screen, and the end. Reports the wall time of the program (timed around
# the program alone), the wall time of the program's start alone (--version: what no change of
# the run takes away), the virtual time the program went through, the maximum resident memory
# (GNU time), and, where the benchmark program is built, the CPU of the same run inside one
# process (the benchmark WholeProgramRun: no process start, the files in memory).
#   tools/bench-whole-run.sh [BUILD_DIR]     (default: build/bench-headless, built here in Release
#                                           without the window: a folder of its own, so that the
#                                           window's measurements keep their build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/bench-headless}")

bash "$top/tools/install-packages.sh" build bench
if [ $# -eq 0 ]; then
  bash "$top/tools/install-packages.sh" tests  # Google Benchmark
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_DESKTOP=OFF -DPALINDRETO_TESTS=OFF \
      -DPALINDRETO_CLASS_SERVER=OFF -DPALINDRETO_BENCHMARKS=ON &&
    cmake --build "$build" --parallel "$(nproc)" --target palindreto palindreto_bench; } >"$build.log" 2>&1 ||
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
cd "$work"

# Microseconds now.
now_us() { local t=${EPOCHREALTIME/./}; echo "${t#0}"; }

# The best wall time of five runs of the program (in ms, to a tenth), each with the ranking file
# fresh (every run enters the same first place) and no screens left from the last.
best_of_five() {
  best=
  for _ in 1 2 3 4 5; do
    rm -rf "$work/screens" "$work/partite"
    cp "$top/data/classgio" "$work/classgio"
    local start end us
    start=$(now_us)
    "$build/palindreto" "$@" >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt"; exit 1; }
    end=$(now_us)
    us=$((end - start))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  best=$(awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }')
}
# The maximum resident memory of one more run, under GNU time.
memory() {
  rm -rf "$work/screens" "$work/partite"
  cp "$top/data/classgio" "$work/classgio"
  /usr/bin/time -v "$build/palindreto" "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt"; exit 1; }
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
}

best_of_five --version
echo "the program's start alone (--version): wall $best ms (best of 5)"
run=(--headless --time 14:25:37 --keys keys --sound-log sound.log)
best_of_five "${run[@]}"
memory "${run[@]}"
echo "whole run, sound log only: wall $best ms (best of 5), maximum resident memory $rss kB"
last=$(tail -1 "$work/sound.log")
echo "virtual time at the last tone: $(echo "$last" | awk '{ printf "%.1f s", ($1 + $3) / 1000 }')"
best_of_five "${run[@]}" --screens screens
memory "${run[@]}" --screens screens
echo "whole run, with $(ls "$work/screens" | grep -c png) screens written as PNG and memory: wall $best ms (best of 5), maximum resident memory $rss kB"
if [ -x "$build/tools/bench/palindreto_bench" ]; then
  "$build/tools/bench/palindreto_bench" --benchmark_filter='^WholeProgramRun' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ {
      gsub(/"/, "", $5)
      label = $1 ~ /screens:1/ ? "with the screens" : "sound log only"
      printf "whole run inside one process, %s: CPU %.2f %s (median of 5)\n", label, $4, $5
    }'
fi
