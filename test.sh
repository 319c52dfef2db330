#!/usr/bin/env bash
# Builds Il Palindreto and runs every test: once as it ships, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time
# (PALINDRETO_FUZZ_SECONDS each, 30 unless set).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev python3 googletest libgtest-dev libbenchmark-dev \
  clang libclang-rt-dev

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
# The fuzz targets, seeded with the game's own files; a finding stops the script with the
# input that caused it in build/fuzz/.
run_fuzz() {
  local seconds=${PALINDRETO_FUZZ_SECONDS:-30}
  echo "=== fuzz (${seconds} s a target)"
  cmake -S "$top" -B "$top/build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPALINDRETO_FUZZ=ON -DPALINDRETO_TESTS=OFF -DPALINDRETO_WERROR=ON >/dev/null
  cmake --build "$top/build/fuzz" --parallel "$jobs"
  local target name corpus
  for target in "$top"/build/fuzz/tests/fuzz/*_fuzz; do
    name=$(basename "$target")
    corpus="$top/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$top/build/fuzz/$name-" "$corpus" "$top/data" 2>"$top/build/fuzz/$name.log" ||
      { tail -40 "$top/build/fuzz/$name.log"; exit 1; }
    echo "$name: $(grep -E '^Done' "$top/build/fuzz/$name.log")," \
      "$(grep -c '' < <(ls "$corpus")) inputs in its corpus, no finding"
  done
}

run_fuzz
echo "=== all tests passed"
