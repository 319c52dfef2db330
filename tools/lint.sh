#!/usr/bin/env bash
# The house style, checked: `tools/lint.sh tidy BUILD` runs clang-tidy's checks of .clang-tidy on
# every source of the program with BUILD's compile commands; `tools/lint.sh format` checks that
# every C++ file is as .clang-format writes it (`tools/lint.sh format --fix` rewrites them so).
# Exits 77 (skipped) when the tool is missing or the tree is no git clone, 1 on a finding.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# The files checked are those git knows: a tree that is no clone (an unpacked archive), or a
# machine without git, has no list of them, and the checks are skipped rather than passed on none.
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIPPED: $top is not a git clone, or git is not installed: the style checks take their files from git"
  exit 77
fi

# The program's sources, not the browser build's own (they need Emscripten's headers).
sources() {
  git ls-files "$@" | grep -E '^(core|platform|frontends|game|records|lab|app)/' |
    grep -v -E '^(frontends/web/(WebFrontend|WebFileStore)\.cpp|app/WebMain\.cpp)$'
}

case "${1:-}" in
  tidy)
    build=${2:?usage: tools/lint.sh tidy BUILD}
    command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed"; exit 77; }
    [ -f "$build/compile_commands.json" ] || { echo "$build/compile_commands.json is missing"; exit 1; }
    out=$(sources '*.cpp' | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null)
    if grep -q "warning:" <<<"$out"; then
      grep -A3 "warning:" <<<"$out"
      echo "clang-tidy: $(grep -c 'warning:' <<<"$out") finding(s)"
      exit 1
    fi
    echo "clang-tidy: no findings in $(sources '*.cpp' | wc -l) files"
    ;;
  format)
    command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 77; }
    # Versions of clang-format lay out some constructs differently: the files are as version 14
    # (Debian 12's) writes them, and another version's opinion is not a finding.
    major=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
    [ "$major" = 14 ] || { echo "clang-format $major is not the house's version 14"; exit 77; }
    files=$(git ls-files '*.cpp' '*.h')
    if [ "${2:-}" = --fix ]; then
      xargs clang-format -i <<<"$files"
      exit 0
    fi
    if ! out=$(xargs clang-format --dry-run -Werror <<<"$files" 2>&1); then
      head -n 40 <<<"$out"
      echo "clang-format: $(grep -c 'error:' <<<"$out") line(s) not in the house style (tools/lint.sh format --fix)"
      exit 1
    fi
    echo "clang-format: $(wc -l <<<"$files") files in the house style"
    ;;
  *) echo "usage: tools/lint.sh tidy BUILD | format [--fix]" >&2; exit 2 ;;
esac
