#!/usr/bin/env bash
# Starts the real executable as a player would and ends it as the system would.
#   run_executable.sh <hoshikudaki> <build folder with pictures/ sounds/> headless|xvfb [x11_close]
# headless: SDL's dummy drivers; SIGTERM must end it with 0 and no ErrorLog.txt.
# xvfb:     a real X server; its window "ホシクダキ" must have an 800x600 client area
#           showing the game's frame; closing the window ends it with 0.
# Exit 77 = skipped (no Xvfb).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$1"; assets="$2"; mode="$3"; closer="${4:-}"

work="$(mktemp -d)"
cleanup() { kill "${pid:-}" 2>/dev/null; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' TERM INT
ln -s "$assets/pictures" "$work/pictures"
ln -s "$assets/sounds" "$work/sounds"
cd "$work"

fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- the program's output:"; cat "$work/program.log"; }
  exit 1
}

# Waits (up to 30 s) until the process catches SIGTERM: SDL's handler is in place.
wait_for_handler() {
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended early (status: $(wait $pid; echo $?))"
    mask=$(awk '/^SigCgt/ {print $2}' /proc/$pid/status 2>/dev/null)
    if [ -n "$mask" ] && (( (16#$mask >> 14) & 1 )); then return 0; fi
    sleep 0.1
  done
  fail "SIGTERM is never caught"
}

# wait_for_end, mean, distance
source "$here/screen_helpers.sh"

if [ "$mode" = headless ]; then
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$exe" >"$work/program.log" 2>&1 &
  pid=$!
  wait_for_handler
  sleep 1  # let it run frames
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  kill -TERM "$pid"
  wait_for_end; status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  [ ! -e ErrorLog.txt ] || fail "ErrorLog.txt was written: $(cat ErrorLog.txt)"
  echo "PASS: ended with 0 on SIGTERM, no ErrorLog.txt"
  exit 0
fi

for tool in Xvfb xdotool xwininfo import; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
# Xvfb picks a free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(head -1 "$work/display")"
export DISPLAY="$display"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
SDL_AUDIODRIVER=dummy "$exe" >"$work/program.log" 2>&1 &
pid=$!

# The window shown with the title; SDL may make short-lived windows first,
# so a match counts only when its geometry can be read.
window=""; info=""
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended early"
  # The title is UTF-8: compare names whole (xdotool's pattern search misses it).
  for candidate in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    if [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "ホシクダキ" ] &&
       info=$(xwininfo -id "$candidate" 2>/dev/null); then
      window=$candidate
    fi
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no visible window titled ホシクダキ"

width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$width" = 800 ] && [ "$height" = 600 ] || fail "client area ${width}x${height}, not 800x600"

# The frame shown is the game's: its space backdrop (pictures/space.jpg,
# drawn at 0,0) with stars over it. Compare the average colour of the
# window with the backdrop's: the clear colour (blue) would be far off.
sleep 1
# The game presents as fast as it can and keeps the X server busy: hold it
# still while the picture is taken (the window keeps its last frame).
kill -STOP "$pid"
shot_taken=""
for _ in 1 2 3; do
  if timeout 10 import -silent -window "$window" shot.png 2>/dev/null; then shot_taken=1; break; fi
done
kill -CONT "$pid"
[ -n "$shot_taken" ] || fail "no screenshot"
shot=$(mean shot.png); backdrop=$(mean "pictures/space.jpg")
echo "window average $shot, backdrop average $backdrop"
[ "$(distance "$shot" "$backdrop")" -le 48 ] || fail "the window does not show the game's frame"
[ "$(distance "$shot" "#0000FF")" -ge 200 ] || fail "the window shows only the clear colour"

# Close it as the window manager's close button does.
[ -n "$closer" ] || { echo "SKIP: no X11 client library to close the window with"; exit 77; }
"$closer" "$window" || fail "could not ask the window to close"
wait_for_end; status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || fail "exit status $status after closing"
[ ! -e ErrorLog.txt ] || fail "ErrorLog.txt was written"
echo "PASS: window 800x600 showing the game, closed with 0"
