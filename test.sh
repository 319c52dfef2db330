#!/usr/bin/env bash
# Builds Il Palindreto and runs every test: once as it ships, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

bash "$top/tools/install-packages.sh" cmake g++ make pkg-config libpng-dev python3 googletest libgtest-dev libbenchmark-dev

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
echo "=== all tests passed"
