#!/usr/bin/env bash
# The picture in windows of other shapes under Xvfb: a wide window (1200 x 500) and a tall one
# (500 x 700) show it in their largest 4:3 area, centred, the border colour around it, and every
# pixel as the scaling gives it (compared with the headless renderer's picture); with
# --integer-scale the largest whole multiples of the picture, centred. The text screens of 40
# and 80 columns and the graphics screen, each after a key, at every size.
#   window_size_test.sh PROBE WINDOW_SHOT [SHOTS_DIR]
set -uo pipefail
probe=$1
shot=$2
shots=${3:-}

export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

source "$(dirname "$0")/../../../tools/xdisplay.sh"
require_display_tools

start_display 1600x1000
xdotool mousemove 800 500

# The probe's screens, headless: the 40-column page, the 80-column page, the graphics screen.
printf '{Esc}\nx\n' >"$work/keys"
"$probe" --headless --keys "$work/keys" --screens "$work/screens" >/dev/null
[ -f "$work/screens/0003.png" ] || { echo "FAIL: the headless probe wrote no third screen"; exit 1; }

size_is() { [ "$("$shot" size "$window")" = "$1" ]; }

# Whether the window shows screen $1 with border $2 in the area $3 (WIDTHxHEIGHT+X+Y); the
# shot is saved as $4.
check_screen() {
  local screen=$1 border=$2 area=$3 name=$4
  shift 4
  "$shot" compare "$window" "$work/screens/$screen" "$border" "$@" --save "$work/$name.png" >"$work/compare.out" ||
    fail "$name: $(cat "$work/compare.out")"
  local got
  got=$("$shot" area "$window" "$border")
  [ "$got" = "$area" ] || fail "$name: the picture fills $got, not $area, in border $border"
  [ -n "$shots" ] && cp "$work/$name.png" "$shots/$name.png"
}

# One run of the probe at a window size: its three screens, with the areas they fill.
# run_at WIDTH HEIGHT AREA40 AREA80 AREAGRAPHICS [probe options]
run_at() {
  local width=$1 height=$2 area40=$3 area80=$4 areaGraphics=$5
  shift 5
  local label="${width}x${height}${1:+-integer}"
  echo "--- $width x $height $*"
  "$probe" --window "$@" >"$work/$label.out" 2>"$work/$label.err" &
  local pid=$!
  pids+=($pid)
  within 10 has_line "$work/$label.out" ready || { fail "the probe did not start: $(cat "$work/$label.err")"; return; }
  window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
  xdotool windowsize --sync "$window" "$width" "$height"
  within 3 size_is "${width}x${height}" || { fail "the window stayed at $("$shot" size "$window")"; return; }
  xdotool windowfocus --sync "$window"
  check_screen 0001.png AA0000 "$area40" "window-$label-40" "$@"
  xdotool key Escape
  within 5 has_line "$work/$label.out" wide || fail "Escape did not arrive"
  check_screen 0002.png 00AA00 "$area80" "window-$label-80" "$@"
  xdotool key x
  within 5 has_line "$work/$label.out" graphics || fail "the key after the wide screen did not arrive"
  check_screen 0003.png 000000 "$areaGraphics" "window-$label-graphics" "$@"
  "$shot" close "$window"
  within 5 has_ended "$pid" || fail "closing the window did not end the probe"
}

[ -n "$shots" ] && mkdir -p "$shots"
# 667 x 500: 4:3 of the height, 266 pixels of border on either side.
run_at 1200 500 667x500+266+0 667x500+266+0 667x500+266+0
# 500 x 375: 4:3 of the width; the 80 columns shrink into 500.
run_at 500 700 500x375+0+162 500x375+0+162 500x375+0+162
# Whole multiples: 2 x 2 of 320 x 200 and 1 x 2 of 640 x 200 in the 667 x 500 area.
run_at 1200 500 640x400+280+50 640x400+280+50 640x400+280+50 --integer-scale

finish "window size test"
