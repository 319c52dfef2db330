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
python3 "$(dirname "$0")/frame_pace.py" "$work/frames.txt" 45 || fail "the checks were not shown 0.05 s apart"

kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/window.err")"
xdotool key Escape
within 5 has_ended "$program_pid" || fail "Esc on the end screen did not end the program"
wait "$program_pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with status $status: $(cat "$work/window.err")"

finish "window replay test"
