#!/usr/bin/env bash
# The style checks take their files from git: in a tree that is no clone (an unpacked archive)
# they have nothing to check, and say so with the skip status 77 instead of passing on no file.
#   lint_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/tools"
cp "$source_dir/tools/lint.sh" "$work/tree/tools/"
failures=0
for check in "format" "tidy $build_dir"; do
  # shellcheck disable=SC2086
  out=$(cd "$work" && GIT_CEILING_DIRECTORIES="$work" bash tree/tools/lint.sh $check 2>&1)
  status=$?
  if [ $status -ne 77 ] || ! grep -q 'SKIPPED: .* is not a git clone' <<<"$out"; then
    echo "FAIL: lint.sh $check outside a clone ended with status $status: $out"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "lint test passed"
