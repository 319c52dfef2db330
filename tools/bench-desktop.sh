#!/usr/bin/env bash
# Benchmark of the desktop window: starts the program full screen under Xvfb (1920 x 1080, SDL's
# dummy audio driver, so the audio device's thread runs as with a real one) and reports
#   - the time from start to the first frame presented,
#   - its CPU use over all its threads and their wake-ups over 10 s while it waits for its first
#     key (the introduction's first page, after the start-up tune), from 3 s after the wait began,
#     once the sound device has stopped (2 s after the last tone),
#   - its resident memory then,
#   - its CPU use while a record replays, its run screen drawn anew every 0.05 s (2.5 s of the
#     fixture of a stabilised game),
# and how long fifty one-tick tones in foreground take on the audio clock.
# tools/bench-side-by-side.sh measures the first frame, the key wait and the memory beside a
# minimal SDL2 program.
# Until the program's own start-up waits for a key, the key probe of the window test stands in.
#   tools/bench-desktop.sh [BUILD_DIR]     (default: build/bench, built here in Release with
#                                           JOBS jobs, default all cores;
#                                           extra cmake arguments in CMAKE_ARGS)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/bench}")

bash "$top/tools/install-packages.sh" build tests
if [ $# -eq 0 ]; then
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_CLASS_SERVER=OFF ${CMAKE_ARGS:-} &&
    cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target palindreto palindreto_key_probe; } >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
fi

source "$top/tools/xdisplay.sh"

start_display 1920x1080

now() { date +%s.%N; }
traced() { grep -q "^$1 " "$2" 2>/dev/null; }

# Starts $@ with a trace; waits for its first key wait. Sets pid, start.
run_to_key_wait() {
  local trace=$1
  shift
  rm -f "$trace"
  start=$(now)
  PALINDRETO_TRACE=$trace "$@" >"$work/program.out" 2>"$work/program.err" &
  pid=$!
  pids+=($pid)
  for _ in $(seq 600); do
    traced first-key-wait "$trace" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# The real program as play.sh starts it: its player's folder made at the start (here in
# $work/home), its resources from data/.
mkdir -p "$work/play"
program="the program"
cd "$work/play"
if ! run_to_key_wait "$work/trace" "$build/palindreto" --data "$top/data"; then
  echo "note: the program ended before it waited for a key; measuring the key probe instead"
  program="the key probe"
  run_to_key_wait "$work/trace" "$build/tests/palindreto_key_probe" ||
    { echo "the key probe did not reach its key wait"; cat "$work/program.err"; exit 1; }
fi
cd "$top"

first_frame=$(awk '/^first-frame / {print $2}' "$work/trace")
sleep 3
cpu0=$(cpu_ns "$pid") wake0=$(wakeups "$pid") threads0=$(threads "$pid")
t0=$(now)
sleep 10
cpu1=$(cpu_ns "$pid") wake1=$(wakeups "$pid")
t1=$(now)
[ "$(threads "$pid")" = "$threads0" ] || echo "note: threads came or went while the key wait was measured (an ended thread's time is lost)"
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
status=0
for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && { echo "SIGTERM did not end $program"; status=1; }

# A replay: the run screen changes at every check.
rm -f "$work/replay-trace"
PALINDRETO_TRACE=$work/replay-trace "$build/palindreto" --replay "$top/tests/records/fixtures/stabilised.csv" \
  >/dev/null 2>"$work/replay.err" &
pid=$!
pids+=($pid)
for _ in $(seq 100); do traced first-frame "$work/replay-trace" && break; sleep 0.05; done
sleep 0.3
replay_cpu0=$(cpu_ns "$pid")
replay_t0=$(now)
sleep 2.5
replay_cpu1=$(cpu_ns "$pid")
replay_t1=$(now)
kill -TERM "$pid"

"$build/tests/palindreto_key_probe" --tones >"$work/tones.out" 2>/dev/null
read -r _ wall clock planned <"$work/tones.out"

echo "desktop benchmark ($program, full screen 1920x1080 under Xvfb, dummy audio driver):"
awk -v s="$start" -v f="$first_frame" 'BEGIN { printf "  start to first frame:      %.0f ms\n", (f - s) * 1000 }'
awk -v a="$cpu0" -v b="$cpu1" -v w0="$wake0" -v w1="$wake1" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "  CPU while waiting for key: %.3f %% of one core, %.1f wake-ups a second (all threads, over %.1f s)\n", (b - a) / 1e7 / (t1 - t0), (w1 - w0) / (t1 - t0), t1 - t0 }'
awk -v r="$rss_kb" 'BEGIN { printf "  resident memory:           %.1f MB\n", r / 1024 }'
awk -v a="$replay_cpu0" -v b="$replay_cpu1" -v t0="$replay_t0" -v t1="$replay_t1" \
  'BEGIN { printf "  CPU while a record replays: %.1f %% of one core (over %.1f s)\n", (b - a) / 1e7 / (t1 - t0), t1 - t0 }'
awk -v w="$wall" -v p="$planned" \
  'BEGIN { printf "  50 one-tick tones:         %.0f ms real time for %.0f ms planned (%+.1f %%)\n", w, p, (w / p - 1) * 100 }'
exit $status
