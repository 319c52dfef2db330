#!/usr/bin/env bash
# The desktop window under Xvfb: real key presses through the X server (xdotool), what reached
# the program, and what the window shows, compared pixel for pixel with the headless renderer's
# picture of the same screen; full screen and back; the end by a window close, by SIGINT and by
# SIGTERM at a wait with nothing due, where the language chosen with Alt+L leaves the title too.
#   window_test.sh PROBE WINDOW_SHOT
set -uo pipefail
probe=$1
shot=$2


# Under the sanitizers: what the system's libraries keep for the process's life is not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

source "$(dirname "$0")/../../../tools/xdisplay.sh"
require_display_tools

start_display 1024x768
xdotool mousemove 512 384

# The same screens, headless: the key script types what xdotool types below.
printf 'a\xc3\xa8{Left}Z\n{Esc}\nx\n' >"$work/keys"
"$probe" --headless --keys "$work/keys" --screens "$work/screens" >"$work/headless.out"
status=$?
[ $status -eq 3 ] || fail "the headless probe ended with status $status, not 3 (key lines used up)"

keys_seen() { [ "$(grep -c '^key ' "$1")" -ge "$2" ]; }
size_is() { [ "$("$shot" size "$window")" = "$1" ]; }

# Starts the probe with output to $1, waits for its line $2, and finds its window.
start_probe() {
  local out=$1 first=$2
  shift 2
  "$probe" "$@" >"$out" 2>"$out.err" &
  probe_pid=$!
  pids+=($probe_pid)
  within 10 has_line "$out" "$first" || { fail "the probe did not start: $(cat "$out.err")"; return 1; }
  window=$(xdotool search --sync --name '^Il Palindreto$' | head -1)
  xdotool windowfocus --sync "$window"
}

ended_with() {
  local expected=$1 what=$2
  local deadline=$((SECONDS + 3))
  while kill -0 "$probe_pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      fail "$what did not end the program"
      kill -9 "$probe_pid"
      return
    fi
    sleep 0.05
  done
  wait "$probe_pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$what ended the program with status $status, not $expected"
}

compare() {
  "$shot" compare "$window" "$work/screens/$1" "$2" "${@:3}" --save "$work/shot-$1" || fail "screen $1 in the window"
}

# 1. Full screen at start; keys typed for real; F11 and Alt+Enter switch and reach nobody.
echo "--- full screen, keys, switching, closing the window"
if start_probe "$work/window.out" ready; then
  size_is 1024x768 || fail "the window starts at $("$shot" size "$window"), not full screen"
  xdotool key --delay 80 a egrave Left Z
  within 5 keys_seen "$work/window.out" 4 || fail "the four keys did not arrive"
  compare 0002.png AA0000 --blink
  xdotool key F11
  within 3 size_is 800x600 || fail "F11 left the window at $("$shot" size "$window")"
  compare 0002.png AA0000
  xdotool key alt+Return
  within 3 size_is 1024x768 || fail "Alt+Enter left the window at $("$shot" size "$window")"
  xdotool windowfocus --sync "$window"
  xdotool key Escape
  within 5 has_line "$work/window.out" wide || fail "Escape did not arrive"
  compare 0003.png 00AA00
  xdotool key x
  within 5 has_line "$work/window.out" graphics || fail "the key after the wide screen did not arrive"
  compare 0004.png 000000
  "$shot" close "$window"
  ended_with 0 "closing the window"
  grep '^key ' "$work/headless.out" >"$work/headless.keys"
  grep '^key ' "$work/window.out" >"$work/window.keys"
  printf 'key 97\nkey 138\nkey 0 75\nkey 90\nkey 27\n' | diff - "$work/headless.keys" >/dev/null ||
    fail "the headless probe read other keys: $(tr '\n' ',' <"$work/headless.keys")"
  diff "$work/headless.keys" "$work/window.keys" >/dev/null ||
    fail "the window delivered $(tr '\n' ',' <"$work/window.keys") for a, è, Left, Z, Esc (F11 and Alt+Enter reach nothing)"
fi

# 2. In a window from the start; a held key repeats; Ctrl+C in the terminal.
echo "--- --window, key repeat, SIGINT"
if start_probe "$work/interrupt.out" ready --window; then
  size_is 800x600 || fail "--window starts at $("$shot" size "$window"), not 800x600"
  xdotool keydown r
  sleep 1.2
  xdotool keyup r keydown Down
  sleep 1.2
  xdotool keyup Down
  within 3 keys_seen "$work/interrupt.out" 6 || true
  repeats_r=$(grep -cx 'key 114' "$work/interrupt.out")
  repeats_down=$(grep -cx 'key 0 80' "$work/interrupt.out")
  [ "$repeats_r" -ge 3 ] && [ "$repeats_down" -ge 3 ] ||
    fail "held keys gave $repeats_r times r and $repeats_down times Down, not a repeat"
  kill -INT "$probe_pid"
  ended_with 0 "SIGINT"
fi

# 2b. At a key wait where nothing is due (nothing blinks, the sound device closed) the program
# sleeps with no time limit: the language chosen with Alt+L still leaves the title after 2 s,
# with no other event to wake the wait, and a signal still ends it at once.
echo "--- Alt+L and SIGTERM at a wait with nothing due"
if start_probe "$work/quiet.out" paused --window --pause; then
  sleep 3
  xdotool key alt+l
  within 2 title_is "Il Palindreto (English)" || fail "after Alt+L the title is \"$(title)\""
  within 4 title_is "Il Palindreto" || fail "at a quiet wait the title still shows \"$(title)\" 4 s after Alt+L"
  kill -TERM "$probe_pid"
  ended_with 0 "SIGTERM at a quiet wait"
fi

# 3. The error report stays on the screen until a key.
echo "--- error report"
"$probe" --headless --keys /dev/null --screens "$work/report" --report >/dev/null
if start_probe "$work/report.out" report --window --report; then
  "$shot" compare "$window" "$work/report/0001.png" 000000 --save "$work/shot-report.png" ||
    fail "the error report in the window"
  sleep 0.5
  kill -0 "$probe_pid" 2>/dev/null || fail "the error report went away by itself"
  xdotool key space
  ended_with 1 "a key after the error report"
fi

# 4. Tones in foreground on the audio device's clock: the program goes on only after the last.
echo "--- tones"
"$probe" --window --tones >"$work/tones.out" 2>"$work/tones.err"
status=$?
[ $status -eq 0 ] || fail "the tones probe ended with status $status: $(cat "$work/tones.err")"
read -r _ wall clock planned <"$work/tones.out" || true
awk -v c="${clock:-0}" -v p="${planned:-1}" 'BEGIN { exit !(c >= p) }' ||
  fail "fifty one-tick tones returned after $clock ms of the clock, before their $planned ms"
echo "fifty one-tick tones: $wall ms of real time, $clock ms of the program's clock, $planned ms planned"

finish "window test"
