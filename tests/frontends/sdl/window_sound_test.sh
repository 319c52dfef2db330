#!/usr/bin/env bash
# The window's sound keys under Xvfb, heard through SDL's disk audio driver, which writes every
# sample the device takes to a file: F12 silences the stream (and the device goes on taking
# samples, the program's clock) and brings it back; Alt+Page Down lowers the square wave's
# amplitude by the square of the volume; the title says so; no key reaches the program; the
# settings file keeps the sound for the next run, and a bad one is said and read for what it is.
# Silent a while, the device closes, and opens again for the next tones, which start whole at
# their time.
#   window_sound_test.sh PROBE WINDOW_SHOT
set -uo pipefail
probe=$1
shot=$2

export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

source "$(dirname "$0")/../../../tools/xdisplay.sh"
require_display_tools

start_display 1024x768
xdotool mousemove 512 384
export SDL_AUDIODRIVER=disk
audio=$work/audio.raw
settings=$work/config/palindreto/impostazioni

# The loudest sample (16-bit, mono) from byte $2 to byte $3 of the audio file ($3 empty: its end).
peak() {
  python3 - "$audio" "$1" "${2:-}" <<'PYTHON'
import array, sys
samples = array.array("h")
samples.frombytes(open(sys.argv[1], "rb").read())
start = int(sys.argv[2]) // 2
end = int(sys.argv[3]) // 2 if sys.argv[3] else len(samples)
print(max((abs(s) for s in samples[start:end]), default=-1))
PYTHON
}
bytes_now() { stat -c %s "$audio" 2>/dev/null || echo 0; }
audio_longer_than() { [ "$(bytes_now)" -gt "$1" ]; }
# A tenth of a second of samples at 48 kHz: the stream may lag a key by a few device buffers.
lag=9600
# The next samples: 0.6 s after the key at byte $1, skipping the lag.
after() {
  local from=$1
  sleep 0.6
  peak $((from + 2 * lag)) "$(bytes_now)"
}

# Starts the sound probe on the settings file; waits for its window with title $1.
start_probe() {
  local name=$1 out=$2
  rm -f "$audio"
  SDL_DISKAUDIOFILE=$audio "$probe" --window --sound --settings "$settings" >"$out" 2>"$out.err" &
  probe_pid=$!
  pids+=($probe_pid)
  within 10 has_line "$out" ready || { fail "the probe did not start: $(cat "$out.err")"; return 1; }
  local pattern
  pattern=$(printf '%s' "$name" | sed 's/[()]/\\&/g')
  window=$(timeout 10 xdotool search --sync --name "^$pattern\$" | head -1)
  [ -n "$window" ] || { fail "no window named \"$name\": $(xdotool search --name 'Il Palindreto' getwindowname %@)"; return 1; }
  xdotool windowfocus --sync "$window"
  within 5 audio_longer_than 96000 || { fail "the disk audio driver wrote nothing"; return 1; }
}

close_probe() {
  "$shot" close "$window"
  within 5 has_ended "$probe_pid" || { fail "the probe did not end"; kill -9 "$probe_pid"; }
  wait "$probe_pid" 2>/dev/null
}

echo "--- F12 silences the stream and brings it back; Alt+Page Down lowers it; no key reaches the program"
if start_probe "Il Palindreto" "$work/first.out"; then
  loud=$(peak $(($(bytes_now) - 48000)))
  [ "$loud" -eq 6000 ] || fail "at full volume the wave's peak is $loud, not 6000"
  at=$(bytes_now)
  xdotool key F12
  within 2 title_is "Il Palindreto (audio spento)" || fail "after F12 the title is \"$(title)\""
  muted=$(after "$at")
  [ "$muted" -eq 0 ] || fail "after F12 the stream still has samples up to $muted"
  [ $(($(bytes_now) - at)) -gt $((4 * lag)) ] || fail "muted, the device stopped taking samples"
  at=$(bytes_now)
  xdotool key F12
  within 2 title_is "Il Palindreto (volume 100%)" || fail "after the second F12 the title is \"$(title)\""
  back=$(after "$at")
  [ "$back" -eq 6000 ] || fail "after the second F12 the peak is $back, not 6000"
  at=$(bytes_now)
  xdotool key alt+Next alt+Next
  within 2 title_is "Il Palindreto (volume 80%)" || fail "after Alt+Page Down twice the title is \"$(title)\""
  lower=$(after "$at")
  # 80 % is a gain of 0.64: 3840.
  [ "$lower" -eq 3840 ] || fail "at 80 % the peak is $lower, not 3840"
  xdotool key alt+Prior alt+Next
  within 4 title_is "Il Palindreto" || fail "the title still shows \"$(title)\" after two seconds"
  sleep 0.3
  grep -q '^key ' "$work/first.out" && fail "the sound keys reached the program: $(grep '^key ' "$work/first.out" | tr '\n' ,)"
  xdotool key x
  within 3 has_line "$work/first.out" "key 120" || fail "a key after the sound keys did not arrive"
  close_probe
  grep -qx 'volume=80' "$settings" && grep -qx 'audio=acceso' "$settings" ||
    fail "the settings file holds: $(tr '\n' '|' <"$settings" 2>/dev/null)"
fi

echo "--- the volume and the sound off, from one run to the next"
if start_probe "Il Palindreto" "$work/second.out"; then
  kept=$(peak $(($(bytes_now) - 48000)))
  [ "$kept" -eq 3840 ] || fail "started again, the peak is $kept, not the 3840 of 80 %"
  xdotool key F12
  within 2 title_is "Il Palindreto (audio spento)" || fail "after F12 the title is \"$(title)\""
  close_probe
  grep -qx 'audio=spento' "$settings" || fail "the settings file holds: $(tr '\n' '|' <"$settings")"
fi
if start_probe "Il Palindreto (audio spento)" "$work/third.out"; then
  silent=$(peak 0)
  [ "$silent" -eq 0 ] || fail "started muted, the stream has samples up to $silent"
  close_probe
fi

echo "--- silent, the sound device closes; after the pause the tones start at their time, whole"
rm -f "$audio"
SDL_DISKAUDIOFILE=$audio "$probe" --window --pause >"$work/pause.out" 2>"$work/pause.err" &
probe_pid=$!
pids+=($probe_pid)
audio_thread() { grep -qs '^SDLAudio' /proc/"$probe_pid"/task/*/comm; }
no_audio_thread() { ! audio_thread; }
if within 10 has_line "$work/pause.out" paused; then
  window=$(timeout 10 xdotool search --sync --name '^Il Palindreto$' | head -1)
  xdotool windowfocus --sync "$window"
  # The device runs on for 2 s after the last tone, then closes: its thread goes, the stream stops.
  within 5 no_audio_thread ||
    fail "long after the last tone the audio device's thread is still there"
  at=$(bytes_now)
  sleep 0.5
  [ "$(bytes_now)" = "$at" ] || fail "silent, the device still takes samples ($at bytes, then $(bytes_now))"
  xdotool key x
  within 5 grep -q '^tones ' "$work/pause.out" || fail "the tones after the pause did not end: $(cat "$work/pause.err")"
  read -r _ wall clock planned < <(grep '^tones ' "$work/pause.out") || true
  awk -v c="${clock:-0}" -v p="${planned:-1}" 'BEGIN { exit !(c >= p) }' ||
    fail "after the pause two one-tick tones returned after $clock ms of the clock, before their $planned ms"
  audio_thread || fail "the audio device did not start again for the tones"
  # The device opened again wrote a new stream: a buffer of the device (the 1024 samples asked
  # for) before the first tone, which waited for it and so starts at its time and plays whole, at
  # full amplitude, a tick of samples at 48 kHz (2637); the second follows it. (That the second
  # joins the first with no gap holds as long as the program keeps a buffer ahead of the device,
  # which a machine loaded beyond its cores may not: the synthesiser's own tests check the seam.)
  sleep 0.3
  verdict=$(python3 - "$audio" <<'PYTHON'
import array, sys
samples = array.array("h")
samples.frombytes(open(sys.argv[1], "rb").read())
sounding = [i for i, s in enumerate(samples) if s != 0]
if not sounding:
    print("no sound in the stream")
    sys.exit()
first, last = sounding[0], sounding[-1]
# The first tone: up to the first two silent samples in a row (a lone 0 is an edge halving a sample).
end = first + 1
while end < len(samples) and not (samples[end] == 0 and (end + 1 == len(samples) or samples[end + 1] == 0)):
    end += 1
problems = []
if first != 1024:
    problems.append("the first tone starts at sample %d, not 1024" % first)
if end - first < 2636:
    problems.append("the first tone lasts %d samples, not a tick's 2637" % (end - first))
if last + 1 - first < 5273:
    problems.append("the tones last %d samples, not two ticks' 5275" % (last + 1 - first))
if max(abs(s) for s in samples[first:last + 1]) != 6000:
    problems.append("the peak is %d, not 6000" % max(abs(s) for s in samples[first:last + 1]))
print("; ".join(problems) or "ok")
PYTHON
  )
  [ "$verdict" = ok ] || fail "the stream after the pause: $verdict"
  close_probe
else
  fail "the pause probe did not start: $(cat "$work/pause.err")"
fi

echo "--- a settings file that cannot be read"
printf 'volume=tanto\naudio=spento\n' >"$settings"
if start_probe "Il Palindreto (audio spento)" "$work/bad.out"; then
  close_probe
  said=$(grep -c '^palindreto:' "$work/bad.out.err")
  [ "$said" -eq 1 ] || fail "a bad line was said in $said lines: $(cat "$work/bad.out.err")"
  grep -qF "file \"$settings\": riga 1 (\"volume=tanto\"): il volume va da 0 a 100" "$work/bad.out.err" ||
    fail "the message does not name the file and the line: $(grep '^palindreto:' "$work/bad.out.err")"
  # Untouched, the file stays as the player wrote it.
  [ "$(cat "$settings")" = "$(printf 'volume=tanto\naudio=spento')" ] || fail "the settings file was changed"
fi

finish "window sound test"
