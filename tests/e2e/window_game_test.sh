#!/usr/bin/env bash
# The program in the desktop window under Xvfb, from start-up to the first game's force prompt,
# driven by real key presses (xdotool): after the start-up tune, every screen the window shows is
# compared pixel for pixel with the headless runner's picture of the same screen; at the first
# page the sound keys change the title and the settings file and leave the page waiting.
#   window_game_test.sh PROGRAM WINDOW_SHOT DATA_DIR
set -uo pipefail
program=$1
shot=$2
data=$3


source "$(dirname "$0")/../../tools/xdisplay.sh"
require_display_tools

# The headless run in a folder with the game's files; the window started from a folder with
# none, its player's folder (made at its start) in $work/home, its resources from DATA_DIR.
mkdir -p "$work/headless" "$work/window"
cp "$data"/* "$work/headless/"

# The same keys, headless: the first page, the Demo fall, the explanation, the name. The script
# then runs out at the force prompt, whose picture is the last screen written.
printf 'k\nk\nk\nMario{Enter}\n' >"$work/keys"
(cd "$work/headless" && "$program" --headless --keys "$work/keys" --screens "$work/screens" >/dev/null 2>"$work/headless.err")
status=$?
[ $status -eq 3 ] || { echo "FAIL: the headless run ended with status $status, not 3: $(cat "$work/headless.err")"; exit 1; }
[ -f "$work/screens/0005.png" ] || { echo "FAIL: the headless run wrote no fifth screen"; exit 1; }

start_display 1024x768

(cd "$work/window" && exec "$program" --window --data "$data") >"$work/window.out" 2>"$work/window.err" &
program_pid=$!
pids+=($program_pid)
window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/window.err")"; exit 1; }
xdotool windowfocus --sync "$window"

# Whether the window shows headless screen $1 with border colour $2 (looks for up to 2 s).
shows() { "$shot" compare "$window" "$work/screens/$1" "$2" --save "$work/shot-$1" >"$work/compare.out"; }
# Presses the keys after $1 until the window shows screen $1 (border $2). A page's wait begins
# with a flush, so keys pressed while a screen is still busy (the Demo fall's last tones) are
# discarded, as on the original; then the keys are pressed once more.
press_until() {
  local screen=$1 border=$2
  shift 2
  for _ in 1 2 3 4 5; do
    xdotool key --delay 60 "$@"
    shows "$screen" "$border" && return 0
  done
  fail "the window never showed screen $screen: $(cat "$work/compare.out")"
  return 1
}

settings=$XDG_CONFIG_HOME/palindreto/impostazioni
settings_hold() { grep -qx "$1" "$settings" 2>/dev/null && grep -qx "$2" "$settings"; }

# The first page comes after the tune, about 14 s.
if within 40 shows 0001.png 000000; then
  # The sound keys at the page's wait: the title says what they did, the settings file in the
  # player's configuration folder keeps it, and the page waits on: the game got no key.
  xdotool key F12
  within 3 title_is "Il Palindreto (audio spento)" || fail "after F12 the title is \"$(title)\""
  within 3 settings_hold volume=100 audio=spento || fail "the settings file holds: $(tr '\n' '|' <"$settings" 2>/dev/null)"
  xdotool key F12 alt+Next
  within 3 title_is "Il Palindreto (volume 90%)" || fail "after F12 and Alt+Page Down the title is \"$(title)\""
  within 3 settings_hold volume=90 audio=acceso || fail "the settings file holds: $(tr '\n' '|' <"$settings" 2>/dev/null)"
  shows 0001.png 000000 || fail "after the sound keys the window no longer shows the first page: $(cat "$work/compare.out")"
  press_until 0002.png 000000 k &&
    press_until 0003.png 000000 k &&
    press_until 0004.png 000000 k &&
    press_until 0005.png 000000 M a r i o Return
else
  fail "the window never showed the first page: $(cat "$work/compare.out")"
fi
kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/window.err")"

"$shot" close "$window"
within 5 has_ended "$program_pid" || fail "closing the window did not end the program"

# The player's folder holds the first ranking, copied at the start, and nothing else.
cmp -s "$data/classgio" "$work/home/palindreto/classgio" || fail "the player's folder has no copy of the first ranking"
[ "$(ls "$work/home/palindreto")" = classgio ] || fail "the player's folder holds more: $(ls "$work/home/palindreto")"
[ -z "$(ls "$work/window")" ] || fail "the program wrote into the folder it was started from: $(ls "$work/window")"

finish "window game test"
