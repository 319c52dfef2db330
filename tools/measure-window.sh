#!/usr/bin/env bash
# Real-time lengths in the desktop window under Xvfb (SDL's dummy audio driver, whose clock the
# program's tones follow): the start-up tune, from the first frame to the first key wait, and the
# lesson's closing run, from the key that leaves the last page to the window showing the run's
# last picture, with the program's CPU use over that run and over 5 s at the key wait of the
# name entry (its cursor blinking), over all its threads. The program is driven by real key presses (xdotool) through
# a game and the lesson; each screen is recognised by comparing the window with the headless
# runner's picture.
#   tools/measure-window.sh [BUILD_DIR]   (default: build/bench, built here in Release)
# MEASURE_SCREEN=WIDTHxHEIGHT sets the display (default 1024x768, where the window is 800 x 600);
# MEASURE_FULL_SCREEN=1 runs the program full screen instead of in a window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/bench}")

bash "$top/tools/install-packages.sh" build tests
if [ $# -eq 0 ]; then
  { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPALINDRETO_CLASS_SERVER=OFF &&
    cmake --build "$build" --parallel "$(nproc)" --target palindreto palindreto_window_shot; } >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
fi
program=$build/palindreto
shot=$build/tests/palindreto_window_shot
for tool in "$program" "$shot"; do
  [ -x "$tool" ] || { echo "$tool is missing: build the targets palindreto and palindreto_window_shot in $build" >&2; exit 1; }
done

source "$top/tools/xdisplay.sh"

# The keys of the whole run, headless, for the pictures of its screens: the three pages, a name,
# eleven zero forces to the fall, the ranking, no, no, the lesson, its ten waits, no.
mkdir -p "$work/headless" "$work/window"
cp "$top"/data/* "$work/headless/"
{
  printf 'k\nk\nk\nMario{Enter}\n'
  for _ in $(seq 11); do printf '0{Enter}\n'; done
  printf 'k\nN{Enter}\nN{Enter}\nS{Enter}\n'
  for _ in $(seq 10); do printf 'k\n'; done
  printf 'N{Enter}\n'
} >"$work/keys"
(cd "$work/headless" && "$program" --headless --keys "$work/keys" --screens "$work/screens" >/dev/null)

screen=${MEASURE_SCREEN:-1024x768}
start_display "$screen"
# evilwm gives the focus to the window under the pointer.
xdotool mousemove $((${screen%x*} / 2)) $((${screen#*x} / 2))
window_option=--window
[ "${MEASURE_FULL_SCREEN:-0}" = 1 ] && window_option=

(cd "$work/window" && PALINDRETO_TRACE="$work/trace" exec "$program" $window_option --data "$top/data") \
  >/dev/null 2>"$work/window.err" &
program_pid=$!
pids+=($program_pid)
window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
xdotool windowfocus --sync "$window"

now() { date +%s.%N; }
# Percent of one core between two readings of cpu_ns and now.
cpu_percent() { awk -v a="$1" -v b="$2" -v t0="$3" -v t1="$4" 'BEGIN { printf "%.1f", (b - a) / 1e7 / (t1 - t0) }'; }
# The colour around the picture: the text screen's border (blue on the ranking's page), black
# around the graphics screen.
border() { case $1 in 0016) echo 0000AA ;; *) echo 000000 ;; esac; }
shows() { "$shot" compare "$window" "$work/screens/$1.png" "$(border "$1")" >"$work/compare.out"; }
# Waits up to $2 seconds for screen $1.
wait_for() {
  local deadline=$((SECONDS + $2))
  until shows "$1"; do
    [ $SECONDS -lt $deadline ] || { echo "the window never showed screen $1: $(cat "$work/compare.out")"; exit 1; }
  done
}
# Presses the keys after $1 until the window shows screen $1; a page's wait flushes keys pressed
# before it began.
press_until() {
  local screen=$1
  shift
  for _ in 1 2 3 4 5; do
    xdotool key --delay 40 "$@"
    shows "$screen" && return 0
  done
  echo "the window never showed screen $screen: $(cat "$work/compare.out")"
  exit 1
}

wait_for 0001 40
press_until 0002 k
press_until 0003 k
press_until 0004 k
# The name entry waits for a key with its cursor blinking.
sleep 0.5
wait_cpu0=$(cpu_ns "$program_pid") wait_t0=$(now)
sleep 5
wait_cpu1=$(cpu_ns "$program_pid") wait_t1=$(now)
press_until 0005 M a r i o Return
for n in $(seq 6 15); do press_until "$(printf %04d "$n")" 0 Return; done
xdotool key --delay 40 0 Return
wait_for 0016 40  # the fall, the podium ceremony, the ranking
press_until 0017 k
press_until 0018 N Return
press_until 0019 N Return
xdotool key --delay 40 S Return
wait_for 0020 10  # the cover; a key pressed while the mouth moves ends its wait
xdotool key k
wait_for 0021 40
for n in $(seq 22 27); do press_until "$(printf %04d "$n")" k; done
start=$(now)
run_cpu0=$(cpu_ns "$program_pid")
xdotool key k
wait_for 0028 60
run_cpu1=$(cpu_ns "$program_pid")
end=$(now)

read -r _ first_frame < <(grep '^first-frame ' "$work/trace")
read -r _ first_wait < <(grep '^first-key-wait ' "$work/trace")
awk -v a="$first_frame" -v b="$first_wait" 'BEGIN { printf "start-up tune: %.2f s from the first frame to the first key wait (251 ticks: 13.79 s)\n", b - a }'
size=$("$shot" size "$window")
awk -v a="$start" -v b="$end" 'BEGIN { printf "lesson closing run: %.2f s from the key to its last picture in the window\n", b - a }'
echo "window $size on a $screen display: CPU $(cpu_percent "$run_cpu0" "$run_cpu1" "$start" "$end") % of one core over the closing run," \
  "$(cpu_percent "$wait_cpu0" "$wait_cpu1" "$wait_t0" "$wait_t1") % over 5 s at the name entry's key wait"
