#!/usr/bin/env bash
# A record replayed in the desktop window under Xvfb: the window's picture changes once for every
# check, 0.05 s apart, measured on the frames it shows; Esc on the end screen ends the program.
#   window_replay_test.sh PROGRAM FRAME_TIMES WINDOW_SHOT RECORD [SHOTS_DIR]
set -uo pipefail
program=$1
frames=$2
shot=$3
record=$4
shots=${5:-}

source "$(dirname "$0")/../../tools/xdisplay.sh"
require_display_tools

start_display 800x600
cp "$record" "$work/record.csv"
# Under the sanitizers, the desktop's own D-Bus library keeps a buffer to the end: not ours.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
(cd "$work" && exec "$program" --window --replay record.csv) >"$work/window.out" 2>"$work/window.err" &
program_pid=$!
pids+=($program_pid)
window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/window.err")"; exit 1; }
xdotool windowfocus --sync "$window"

# The replay started with the window; R starts it again while the frames are timed.
"$frames" "$window" 6 >"$work/frames.txt" &
frames_pid=$!
pids+=($frames_pid)
sleep 0.3
xdotool key r
if [ -n "$shots" ]; then
  sleep 1.5
  mkdir -p "$shots"
  "$shot" save "$window" "$shots/replay-window.png"
fi
wait "$frames_pid" || fail "the frames could not be timed"
[ -n "$shots" ] && "$shot" save "$window" "$shots/replay-window-end.png"

# The changes of the picture after the key: the checks, 50 ms apart (within a display refresh),
# then the end screen.
python3 - "$work/frames.txt" <<'PYTHON' || fail "the checks were not shown 0.05 s apart"
import statistics, sys
times = [float(line) for line in open(sys.argv[1]) if line.strip()]
gaps = [b - a for a, b in zip(times, times[1:])]
steady = [g for g in gaps if 0.025 <= g <= 0.075]
print(f"{len(times)} changes; {len(steady)} gaps of a check; median {statistics.median(steady) * 1000:.1f} ms"
      if steady else f"{len(times)} changes, no steady gaps")
# The longest stretch of changes a check apart: its mean gap is the replay's pace.
best, run = [], []
for g in gaps:
    run = run + [g] if 0.025 <= g <= 0.075 else []
    best = run if len(run) > len(best) else best
mean = sum(best) / len(best) if best else 0
print(f"longest stretch: {len(best)} gaps, mean {mean * 1000:.2f} ms")
ok = len(best) >= 45 and 0.048 <= mean <= 0.052 and 0.045 <= statistics.median(steady) <= 0.055
sys.exit(0 if ok else 1)
PYTHON

kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/window.err")"
xdotool key Escape
within 5 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc on the end screen did not end the program"
wait "$program_pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with status $status: $(cat "$work/window.err")"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s); files in $work kept"
  trap - EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  exit 1
fi
echo "window replay test passed"
