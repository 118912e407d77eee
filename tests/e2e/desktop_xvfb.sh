#!/usr/bin/env bash
# The game on a fresh desktop: an X server without core fonts (-fp built-ins),
# no window manager. Each step is what a player sees or does.
#   desktop_xvfb.sh <hoshikudaki> <build folder with pictures/ sounds/> <x11_close> <x11_cover> <shots folder> [<example>]
# 1. A broken pictures/jet.png: the error box is on screen with legible text
#    and the focus; Return answers it and the game runs on; covering and
#    uncovering the game window while the game-over box is open repaints it;
#    the game-over box shows its three lines; Return ends the program with 0.
# 2. A close request to the game window while the error box is open ends
#    the program with 0 once the box is answered.
# 3. Started from / : the game finds its pictures beside itself; its window
#    (and the example's) shows the program's 80x80 icon.
# Screenshots stay in the shots folder for a person to look at.
# Exit 77 = skipped (no Xvfb or tools).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$1"; assets="$2"; closer="$3"; coverer="$4"; shots="$5"; example="${6:-}"

for tool in Xvfb xdotool xwininfo xprop import convert; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
work="$(mktemp -d)"
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT
mkdir -p "$shots"

# wait_for_end, mean, distance
source "$here/screen_helpers.sh"

fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- the program's output:"; cat "$work/program.log"; }
  exit 1
}

Xvfb -displayfd 3 -fp built-ins -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy


geometry() {  # x y width height of a window on the screen
  local info; info=$(xwininfo -id "$1")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info") $(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
       "$(awk '/Width:/ {print $2}' <<<"$info") $(awk '/Height:/ {print $2}' <<<"$info")"
}

# A picture of a screen area, taken while the program is held still.
shoot() {  # file x y w h
  kill -STOP "$pid"
  timeout 20 import -silent -window root -crop "$4x$5+$2+$3" +repage "$1" 2>/dev/null; local ok=$?
  kill -CONT "$pid"
  [ $ok -eq 0 ] || fail "no screenshot"
}

# Share of dark pixels (text ink) in a picture, in per mille.
ink() { convert "$1" -colorspace gray -threshold 45% -negate -format "%[fx:int(mean*1000)]" info:; }

# The box is legible: light panel with a fair share of ink, and the focus is on it.
check_box() {  # window shotname
  local g; g=$(geometry "$1"); set -- "$1" "$2" $g
  shoot "$shots/$2" "$3" "$4" "$5" "$6"
  local ink_share; ink_share=$(ink "$shots/$2")
  echo "$2: ${5}x${6} at $3,$4, ink ${ink_share} per mille"
  [ "$5" -ge 300 ] && [ "$6" -ge 120 ] || fail "$2: box too small (${5}x${6})"
  [ "$ink_share" -ge 15 ] && [ "$ink_share" -le 300 ] || fail "$2: no legible text (ink $ink_share per mille)"
  [ "$(xdotool getwindowfocus)" = "$1" ] || fail "$2: the box does not have the keyboard focus"
}


# A scenario folder: the game's pictures and sounds, jet.png broken.
broken_folder() {
  rm -rf "$work/play"; mkdir -p "$work/play/pictures"
  for f in "$assets"/pictures/*; do ln -s "$f" "$work/play/pictures/"; done
  rm "$work/play/pictures/jet.png"; echo "not a picture" >"$work/play/pictures/jet.png"
  ln -s "$assets/sounds" "$work/play/sounds"
}

# ---- 1. error box, play on, game-over box --------------------------------------
broken_folder
(cd "$work/play" && exec "$exe") >"$work/program.log" 2>&1 &
pid=$!
box=$(find_window "エラー" 30) || fail "no error box on the screen"
check_box "$box" error_box.png
grep -q "の読み込みに失敗しました" "$work/program.log" && fail "the error box went to standard error"
xdotool key Return
game=$(find_window "ホシクダキ" 10) || fail "no game window"
sleep 1
find_window "エラー" 0 >/dev/null && fail "the error box stayed after Return"
read -r gx gy gw gh <<<"$(geometry "$game")"
shoot "$work/play.png" "$gx" "$gy" "$gw" "$gh"
backdrop=$(mean "$assets/pictures/space.jpg"); shown=$(mean "$work/play.png")
[ "$(distance "$shown" "$backdrop")" -le 48 ] || fail "the game does not run on after the box ($shown vs $backdrop)"
echo "the game runs on after the error box"

over=$(find_window "げーむおーばー" 180) || fail "no game-over box"
check_box "$over" game_over_box.png
# Covered and uncovered while the box is open: the game window shows its last frame again.
"$coverer" "$gx" "$gy" "$gw" "$gh" 500 || fail "could not cover the window"
sleep 0.5
shoot "$shots/game_window_uncovered.png" "$gx" "$gy" 300 150
shown=$(mean "$shots/game_window_uncovered.png")
echo "uncovered corner average $shown, backdrop $backdrop"
[ "$(distance "$shown" "#FFFFFF")" -ge 200 ] || fail "the game window was not repainted (still the cover)"
[ "$(distance "$shown" "#000000")" -ge 12 ] || fail "the game window was not repainted (black)"
xdotool key Return
wait_for_end; status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the game-over box"
echo "PASS 1: error box and game-over box on screen, answered with Return, exit 0"

# ---- 2. close request while the box is open ---------------------------------------
broken_folder
(cd "$work/play" && exec "$exe") >"$work/program.log" 2>&1 &
pid=$!
box=$(find_window "エラー" 30) || fail "no error box on the screen"
game=$(find_window "ホシクダキ" 5) || fail "no game window"
"$closer" "$game" || fail "could not ask the game window to close"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended while its box was open"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
wait_for_end; status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing during the box"
echo "PASS 2: close request during the box, ended with 0 after the box"

# ---- 3. started from another folder ----------------------------------------------
(cd / && exec "$exe") >"$work/program.log" 2>&1 &
pid=$!
game=$(find_window "ホシクダキ" 30) || fail "no game window when started from /"
sleep 1
read -r gx gy gw gh <<<"$(geometry "$game")"
shoot "$shots/started_from_root.png" "$gx" "$gy" "$gw" "$gh"
shown=$(mean "$shots/started_from_root.png")
[ "$(distance "$shown" "$backdrop")" -le 48 ] || fail "started from /, the game shows no backdrop ($shown)"
find_window "エラー" 0 >/dev/null && fail "started from /, an error box is open"
# The icon property: width, height, then the pixels.
has_icon() { xprop -id "$1" -notype 32c _NET_WM_ICON 2>/dev/null | grep -q "= 80, 80, "; }
has_icon "$game" || fail "the game window has no icon"
"$closer" "$game"
wait_for_end; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS 3: started from /, the game found its pictures"

if [ -n "$example" ]; then
  (cd / && exec "$example") >"$work/program.log" 2>&1 &
  pid=$!
  window=$(find_window "ホシクダキ - 文字とDXスプライトの例" 30) || fail "no example window"
  has_icon "$window" || fail "the example window has no icon"
  "$closer" "$window"
  wait_for_end; status=$?
  [ "$status" -eq 0 ] || fail "the example ended with $status"
  echo "PASS 4: the example's window shows the program's icon"
fi
