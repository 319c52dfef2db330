#!/usr/bin/env bash
# The laboratory in the desktop window under Xvfb: "Prova la legge" with the lesson's law, typed
# with real key presses; the window's picture changes once for every check, 0.05 s apart,
# measured on the frames it shows; the outcome and the plot follow, the run is on record and
# verifies, and "0" on the menu ends the program.
#   window_lab_test.sh PROGRAM FRAME_TIMES WINDOW_SHOT [SHOTS_DIR]
set -uo pipefail
program=$1
frames=$2
shot=$3
shots=${4:-}

source "$(dirname "$0")/../../tools/xdisplay.sh"
require_display_tools

start_display 800x600
# Under the sanitizers, the desktop's own D-Bus library keeps a buffer to the end: not ours.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
(cd "$work" && exec "$program" --window --lab) >"$work/window.out" 2>"$work/window.err" &
program_pid=$!
pids+=($program_pid)
window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/window.err")"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
[ -n "$shots" ] && mkdir -p "$shots" && "$shot" save "$window" "$shots/window-menu.png"

# The menu's 4, then the trial's seven questions with what they propose; the frames are timed
# from just before the last Enter.
xdotool type --delay 60 4
xdotool key --delay 60 Return Return Return Return Return Return Return
sleep 0.5
"$frames" "$window" 6 >"$work/frames.txt" &
frames_pid=$!
pids+=($frames_pid)
sleep 0.3
xdotool key Return
if [ -n "$shots" ]; then
  sleep 1.5
  "$shot" save "$window" "$shots/window-trial-run.png"
fi
wait "$frames_pid" || fail "the frames could not be timed"
[ -n "$shots" ] && "$shot" save "$window" "$shots/window-trial-outcome.png"

# The lesson's law stabilises at the 59th check, and the last one is not drawn: 57 gaps between
# the checks drawn.
python3 "$(dirname "$0")/frame_pace.py" "$work/frames.txt" 50 || fail "the checks were not shown 0.05 s apart"

# The outcome page, then the plot, then the menu and its end.
xdotool key x
sleep 0.5
[ -n "$shots" ] && "$shot" save "$window" "$shots/window-plot.png"
xdotool key x
sleep 0.3
xdotool type --delay 60 0
xdotool key Return
within 5 has_ended "$program_pid" || fail "0 on the menu did not end the program"
wait "$program_pid"
status=$?
[ $status -eq 0 ] || fail "the program ended with status $status: $(cat "$work/window.err")"

# The run on record in the player's folder, and it verifies.
record=$(ls "$work/home/palindreto/partite/"*.csv 2>/dev/null | head -1)
if [ -z "$record" ]; then
  fail "no record of the run"
else
  "$program" --verify "$record" | grep -q "la registrazione torna: stabilizzato, 295 centesimi" ||
    fail "the record does not verify: $("$program" --verify "$record")"
fi

finish "window laboratory test"
