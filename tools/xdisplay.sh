# Shared by the scripts that run the desktop window under Xvfb (source it, do not run it):
# a work folder removed at exit with every process started, failure counting, polling with a
# deadline, and a display of our own with a window manager, as a desktop has.

# A test without the display's tools is skipped (ctest's skip status 77), not failed.
require_display_tools() {
  local tool
  for tool in Xvfb xdotool evilwm; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (test.sh installs xvfb, xdotool and evilwm)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Polls up to $1 seconds until the command after it succeeds.
within() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

# Starts Xvfb with a screen of $1 (WIDTHxHEIGHT) and evilwm on it; exports DISPLAY, SDL's
# dummy audio driver, whose thread runs as a real device's would, and the player's folders in
# the work folder ($work/home and $work/config), so that no window test reads or writes the
# real ones.
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  within 10 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -1 "$work/display")"
  evilwm -fn fixed -bw 0 >"$work/wm.log" 2>&1 &
  pids+=($!)
  sleep 0.3
  export SDL_AUDIODRIVER=dummy
  export XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/config"
}

# The CPU time (ns) the process $1 has used so far, over all its threads (/proc/PID/schedstat is
# the first thread's alone); a thread that ends takes its time with it.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }
# How many times the threads of the process $1 have gone to sleep or been put off the CPU so far:
# each is a wake-up after it.
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { sum += $2 } END { print sum + 0 }'
}
# The thread ids of the process $1, one line.
threads() { ls /proc/"$1"/task 2>/dev/null | sort -n | tr '\n' ' '; }

# Whether the file $1 has the line $2.
has_line() { grep -qx "$2" "$1"; }
# The title of the window $window, and whether it is $1.
title() { xdotool getwindowname "$window"; }
title_is() { [ "$(title)" = "$1" ]; }
# Whether the process $1 has ended.
has_ended() { ! kill -0 "$1" 2>/dev/null; }

# The end of a test: "NAME passed", or the count of failures, the work folder kept for a look
# and exit status 1.
finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures failure(s); files in $work kept"
    trap - EXIT
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    exit 1
  fi
  echo "$1 passed"
}
