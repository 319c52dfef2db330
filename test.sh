#!/usr/bin/env bash
# Builds Il Palindreto and runs every test: once as it ships, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target (the ranking file's
# reader, the sprite-file reader, the screen-image loader, the record file's reader) for
# PALINDRETO_FUZZ_SECONDS (60 unless set);
# then the web page in headless Chromium.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

# The window test needs an X server of its own (xvfb), real key presses (xdotool) and a window
# manager for full screen (evilwm); the fuzz targets need clang; the plot's test renders it with
# rsvg-convert (librsvg2-bin).
bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev python3 googletest libgtest-dev \
  libbenchmark-dev clang libclang-rt-dev libsdl2-dev libx11-dev xvfb xdotool evilwm librsvg2-bin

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

# Each fuzz run keeps its findings: a new corpus in build/fuzz/corpus/TARGET, a crashing input
# as build/fuzz/crash-*; its files go to a folder in memory, removed afterwards.
# fuzz_target TARGET WHAT [more seed folders and libFuzzer flags]
fuzz_target() {
  local target=$1 what=$2
  shift 2
  local seconds=${PALINDRETO_FUZZ_SECONDS:-60}
  local build="$top/build/fuzz"
  echo "=== fuzz ($what, $seconds s)"
  cmake --build "$build" --parallel "$jobs" --target "$target"
  mkdir -p "$build/corpus/$target"
  local work
  work=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/palindreto-fuzz.XXXXXX")
  local status=0
  ( cd "$build" && PALINDRETO_FUZZ_FOLDER="$work" "./tests/fuzz/$target" \
      -max_total_time="$seconds" -print_final_stats=1 "corpus/$target" "$@" ) >"$build/$target.log" 2>&1 ||
    status=$?
  rm -rf "$work"
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)' \
    "$build/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$build/$target.log"
    echo "fuzzing found a fault (status $status): see $build/$target.log"
    return 1
  fi
  echo "findings: none"
}

cmake -S "$top" -B "$top/build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPALINDRETO_FUZZ=ON -DPALINDRETO_TESTS=OFF >/dev/null
fuzz_target palindreto_fuzz_ranking "ranking file reader" -dict="$top/tests/fuzz/ranking.dict" \
  "$top/tests/fuzz/ranking-seeds"
# The game's own sprite files and screen images are the seeds of their readers.
fuzz_target palindreto_fuzz_sprites "sprite-file reader" "$top/data"
fuzz_target palindreto_fuzz_screen_image "screen-image loader" "$top/data"
# The records kept as test fixtures are the seeds of the record file's reader.
fuzz_target palindreto_fuzz_records "record file reader" -dict="$top/tests/fuzz/record.dict" \
  "$top/tests/records/fixtures"
echo "=== web page"
PALINDRETO_BINARY="$top/build/test/palindreto" bash "$top/tools/web-test.sh"
echo "=== all tests passed"
