#!/usr/bin/env bash
# Builds Il Palindreto and runs every test: the dev build's (unit, whole-program, window, package
# and browser tests), the same once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (but the browser's), then each fuzz target (the ranking file's reader, the sprite-file reader,
# the screen-image loader, the text inputs, the whole game with the fuzzer's bytes as keys, the
# record file's reader) for PALINDRETO_FUZZ_SECONDS (60 unless set).
#   ./test.sh --quick   the dev build's unit and whole-program tests only, for everyday work
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac

# The packages of the program, of its tests and of the package test (tools/packages.txt); the
# browser test installs its own (tools/web-test.sh).
bash "$top/tools/install-packages.sh" build tests package

cd "$top"
# run_suite CONFIGURE_PRESET TEST_PRESET
run_suite() {
  echo "=== $1 ($2 tests)"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" --parallel "$jobs"
  ctest --preset "$2" --parallel "$jobs"
}

if [ "$quick" -eq 1 ]; then
  run_suite dev quick
  echo "=== quick tests passed"
  exit 0
fi
run_suite dev dev
run_suite sanitizers sanitizers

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

cmake --preset fuzz >/dev/null
fuzz_target palindreto_fuzz_ranking "ranking file reader" -dict="$top/tests/fuzz/ranking.dict" \
  "$top/tests/fuzz/ranking-seeds"
# The game's own sprite files and screen images are the seeds of their readers.
fuzz_target palindreto_fuzz_sprites "sprite-file reader" "$top/data"
fuzz_target palindreto_fuzz_screen_image "screen-image loader" "$top/data"
# The text inputs: the first byte of each seed chooses the reader it goes to.
fuzz_target palindreto_fuzz_text "text inputs" -dict="$top/tests/fuzz/text.dict" "$top/tests/fuzz/text-seeds"
# The seeds play a game and the lesson, from an empty and from a full ranking.
fuzz_target palindreto_fuzz_game "whole game" "$top/tests/fuzz/game-seeds"
# The records kept as test fixtures are the seeds of the record file's reader.
fuzz_target palindreto_fuzz_records "record file reader" -dict="$top/tests/fuzz/record.dict" \
  "$top/tests/records/fixtures"
echo "=== all tests passed"
