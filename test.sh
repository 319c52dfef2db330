#!/usr/bin/env bash
# Builds Il Palindreto and runs every test: once as it ships, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes the ranking file's reader for
# PALINDRETO_FUZZ_SECONDS (60 unless set).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

# The window test needs an X server of its own (xvfb), real key presses (xdotool) and a window
# manager for full screen (evilwm); the fuzz targets need clang.
bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev python3 googletest libgtest-dev \
  libbenchmark-dev clang libclang-rt-dev libsdl2-dev libx11-dev xvfb xdotool evilwm

run_suite() {
  local name=$1
  shift
  echo "=== $name"
  cmake -S "$top" -B "$top/build/$name" -DPALINDRETO_WERROR=ON "$@" >/dev/null
  cmake --build "$top/build/$name" --parallel "$jobs"
  ctest --test-dir "$top/build/$name" --output-on-failure --parallel "$jobs"
}

run_suite test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALINDRETO_BENCHMARKS=ON
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DPALINDRETO_SANITIZE=ON

# The fuzz run keeps its findings: a new corpus in build/fuzz/corpus, a crashing input as
# build/fuzz/crash-*; its files go to a folder in memory, removed afterwards.
fuzz_ranking() {
  local seconds=${PALINDRETO_FUZZ_SECONDS:-60}
  local build="$top/build/fuzz"
  echo "=== fuzz (ranking file reader, $seconds s)"
  cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPALINDRETO_FUZZ=ON -DPALINDRETO_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$jobs" --target palindreto_fuzz_ranking
  mkdir -p "$build/corpus"
  local work
  work=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/palindreto-fuzz.XXXXXX")
  local status=0
  ( cd "$build" && PALINDRETO_FUZZ_FOLDER="$work" ./tests/fuzz/palindreto_fuzz_ranking \
      -max_total_time="$seconds" -print_final_stats=1 -dict="$top/tests/fuzz/ranking.dict" \
      corpus "$top/tests/fuzz/ranking-seeds" ) >"$build/fuzz.log" 2>&1 || status=$?
  rm -rf "$work"
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)' \
    "$build/fuzz.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$build/fuzz.log"
    echo "fuzzing found a fault (status $status): see $build/fuzz.log"
    return 1
  fi
  echo "findings: none"
}
fuzz_ranking
echo "=== all tests passed"
