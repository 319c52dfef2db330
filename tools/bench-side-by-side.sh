#!/usr/bin/env bash
# The desktop window beside the floor SDL2 sets: tools/bench/MinimalWindow.cpp, the least an SDL2
# program does to show a window's picture and wait for a key with a sound device open, built here
# with the system's compiler. Both run under Xvfb (SIDE_SCREEN, default 1920x1080) with a window
# manager and SDL's dummy audio driver, in turns, and the script reports medians:
#   - start to first frame, full screen and in a window of the program's own windowed size
#     (FRAME_PAIRS pairs of runs each, default 15, which of the two goes first alternating);
#   - at the key wait, both running at once (IDLE_ROUNDS rounds, default 3): the CPU over all
#     threads and the wake-ups a second over IDLE_SECONDS (default 10), and the resident memory.
#     The program's key wait is the introduction's first page, after the start-up tune; it is
#     measured from 3 s after it, once the sound device has stopped (2 s after the last tone).
# The minimal program is also measured without its audio device (--no-audio): that floor is 0.
#   tools/bench-side-by-side.sh [BUILD_DIR]   (default: build/bench, built here in Release with
#                                             JOBS jobs, default all cores;
#                                             extra cmake arguments in CMAKE_ARGS)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/bench}")
frame_pairs=${FRAME_PAIRS:-15}
idle_rounds=${IDLE_ROUNDS:-3}
idle_seconds=${IDLE_SECONDS:-10}

bash "$top/tools/install-packages.sh" build tests bench
if [ $# -eq 0 ]; then
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_CLASS_SERVER=OFF ${CMAKE_ARGS:-} &&
    cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target palindreto; } >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
fi
program=$build/palindreto
minimal=$build/palindreto_minimal_window
[ -x "$program" ] || { echo "$program is missing: build the target palindreto in $build" >&2; exit 1; }
# shellcheck disable=SC2046
c++ -O2 -std=c++20 "$top/tools/bench/MinimalWindow.cpp" -o "$minimal" $(pkg-config --cflags --libs sdl2)

source "$top/tools/xdisplay.sh"
screen=${SIDE_SCREEN:-1920x1080}
start_display "$screen"
xdotool mousemove $((${screen%x*} / 2)) $((${screen#*x} / 2))
mkdir -p "$work/play"
cd "$work/play"

traced() { grep -q "^$1 " "$2" 2>/dev/null; }
trace_time() { awk -v e="$1" '$1 == e { print $2 }' "$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts $2... with a trace in $1; sets pid and started (seconds since 1970).
launch() {
  local trace=$1
  shift
  rm -f "$trace"
  started=$EPOCHREALTIME
  PALINDRETO_TRACE=$trace "$@" >>"$work/out.log" 2>>"$work/err.log" &
  pid=$!
  pids+=($pid)
}
# Waits up to $2 seconds for the event $1 in the trace $3 of the process $pid.
await() {
  local deadline=$((SECONDS + $2))
  until traced "$1" "$3"; do
    kill -0 "$pid" 2>/dev/null || { echo "the process ended before its $1:"; tail -5 "$work/err.log"; exit 1; }
    [ $SECONDS -lt $deadline ] || { echo "no $1 within $2 s"; exit 1; }
    sleep 0.01
  done
}
end_process() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# Milliseconds from start to the first frame of $@.
first_frame_ms() {
  launch "$work/trace" "$@"
  await first-frame 20 "$work/trace"
  local frame
  frame=$(trace_time first-frame "$work/trace")
  end_process "$pid"
  awk -v s="$started" -v f="$frame" 'BEGIN { printf "%.2f\n", (f - s) * 1000 }'
}

# A first run makes the player's folder and copies the ranking into it: not measured. It also
# gives the size of the program's window.
launch "$work/trace" "$program" --window --data "$top/data"
await first-frame 20 "$work/trace"
window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
window_size=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }')
end_process "$pid"

: >"$work/frames"
for mode in full window; do
  program_args=(--data "$top/data") minimal_args=()
  if [ $mode = window ]; then program_args+=(--window) minimal_args=(--window "$window_size"); fi
  for pair in $(seq "$frame_pairs"); do
    if [ $((pair % 2)) -eq 1 ]; then
      echo "$mode program $(first_frame_ms "$program" "${program_args[@]}")" >>"$work/frames"
      echo "$mode minimal $(first_frame_ms "$minimal" "${minimal_args[@]}")" >>"$work/frames"
    else
      echo "$mode minimal $(first_frame_ms "$minimal" "${minimal_args[@]}")" >>"$work/frames"
      echo "$mode program $(first_frame_ms "$program" "${program_args[@]}")" >>"$work/frames"
    fi
  done
done

# At the key wait, all three at once: the program, the minimal program, and it without sound.
: >"$work/idle"
for round in $(seq "$idle_rounds"); do
  launch "$work/trace-program" "$program" --data "$top/data"
  program_pid=$pid
  launch "$work/trace-minimal" "$minimal"
  minimal_pid=$pid
  launch "$work/trace-silent" "$minimal" --no-audio
  silent_pid=$pid
  pid=$program_pid await first-key-wait 60 "$work/trace-program"
  sleep 3
  declare -A cpu0 wake0 tasks0
  for who in program minimal silent; do
    p=${who}_pid
    cpu0[$who]=$(cpu_ns "${!p}") wake0[$who]=$(wakeups "${!p}") tasks0[$who]=$(threads "${!p}")
  done
  t0=$EPOCHREALTIME
  sleep "$idle_seconds"
  t1=$EPOCHREALTIME
  for who in program minimal silent; do
    p=${who}_pid
    cpu1=$(cpu_ns "${!p}") wake1=$(wakeups "${!p}")
    [ "$(threads "${!p}")" = "${tasks0[$who]}" ] || echo "note: the $who's threads changed while measured (an ended thread's time is lost)"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/${!p}/status")
    awk -v who="$who" -v a="${cpu0[$who]}" -v b="$cpu1" -v w0="${wake0[$who]}" -v w1="$wake1" -v t0="$t0" -v t1="$t1" -v r="$rss" \
      'BEGIN { printf "%s %.4f %.2f %.1f\n", who, (b - a) / 1e7 / (t1 - t0), (w1 - w0) / (t1 - t0), r / 1024 }' >>"$work/idle"
  done
  for who in program minimal silent; do p=${who}_pid; end_process "${!p}"; done
done

echo "side by side under Xvfb at $screen (SDL's dummy audio driver): the program and a minimal SDL2 program"
for mode in full window; do
  p=$(awk -v m=$mode '$1 == m && $2 == "program" { print $3 }' "$work/frames" | median)
  m=$(awk -v m=$mode '$1 == m && $2 == "minimal" { print $3 }' "$work/frames" | median)
  label="full screen"
  [ $mode = window ] && label="window $window_size"
  awk -v l="$label" -v p="$p" -v m="$m" -v n="$frame_pairs" \
    'BEGIN { printf "  first frame, %-16s program %6.1f ms, minimal %6.1f ms: %+5.1f %% (medians of %d pairs)\n", l ":", p, m, (p / m - 1) * 100, n }'
done
declare -A value
for column in 2 3 4; do
  for who in program minimal silent; do
    value[$who]=$(awk -v w=$who -v c=$column '$1 == w { print $c }' "$work/idle" | median)
  done
  case $column in
    2) awk -v p="${value[program]}" -v m="${value[minimal]}" -v s="${value[silent]}" \
      'BEGIN { printf "  CPU at the key wait:          program %.3f %%, minimal %.3f %% (without audio %.3f %%) of one core\n", p, m, s }' ;;
    3) awk -v p="${value[program]}" -v m="${value[minimal]}" -v s="${value[silent]}" \
      'BEGIN { printf "  wake-ups at the key wait:     program %.1f, minimal %.1f (without audio %.1f) a second\n", p, m, s }' ;;
    4) awk -v p="${value[program]}" -v m="${value[minimal]}" -v s="${value[silent]}" \
      'BEGIN { printf "  resident memory at the wait:  program %.1f MB, minimal %.1f MB (without audio %.1f MB)\n", p, m, s }' ;;
  esac
done
echo "  (key wait: medians of $idle_rounds rounds of $idle_seconds s, all threads; full screen)"
