#!/usr/bin/env bash
# The Debian packages as a player and a framework user get them:
#   debian_package.sh build <build folder> <source folder> <packages folder>
#     packaging/make-deb.sh builds hoshikudaki_<version>_<arch>.deb (the game)
#     and hoshikudaki-dev (the framework) into the packages folder; their
#     control fields, contents and lintian's verdict (no error) are checked.
#   debian_package.sh play <build folder> <source folder> <packages folder> <shots folder>
#     the game's package is unpacked into a scratch root (dpkg -x) and the game
#     there is started from / on an X server without core fonts: its window
#     shows the game, it plays by itself to the game-over box, Return ends it
#     with 0, and no ErrorLog.txt is written. Screenshots stay in the shots folder.
# Exit 77 = skipped: no dpkg-deb (not a Debian system), or for play no X server tools.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mode="$1"; build="$2"; source="$3"; packages="$4"; shots="${5:-}"

if ! command -v dpkg-deb >/dev/null; then echo "SKIP: dpkg-deb is not installed (not a Debian system)"; exit 77; fi
if [ "$mode" = build ]; then
  for tool in dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (./hk installs it)"; exit 1; }
  done
else
  for tool in Xvfb xdotool xwininfo import convert; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed (./hk installs it)"; exit 77; fi
  done
fi
work="$(mktemp -d)"
cleanup() {
  kill "${pid:-}" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT
fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- the program's output:"; cat "$work/program.log"; }
  exit 1
}
# wait_for_end, mean, distance
source "$source/tests/e2e/screen_helpers.sh"

# ---- the packages ----------------------------------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$packages/hoshikudaki_${version}_$(dpkg --print-architecture).deb"
dev="$packages/hoshikudaki-dev_${version}_$(dpkg --print-architecture).deb"
if [ "$mode" = build ]; then
  rm -rf "$packages"
  debs=$(HK_DEB_FAST=1 "$source/packaging/make-deb.sh" "$build" "$packages") || fail "make-deb.sh"
  [ "$debs" = "$deb"$'\n'"$dev" ] || fail "made $debs"
  dpkg-deb -f "$deb" Package Version Architecture Depends Installed-Size
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libc6 libsdl2-2.0-0 libvorbisfile3 libpng16-16 libfreetype6 libfontconfig1 fonts-ipafont-gothic; do
    grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
  done
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/games/hoshikudaki ./usr/share/doc/hoshikudaki/copyright ./usr/share/doc/hoshikudaki/changelog.gz \
              ./usr/share/hoshikudaki/pictures/jet.png ./usr/share/hoshikudaki/sounds/Blast.wav \
              ./usr/share/applications/example.hoshikudaki.Hoshikudaki.desktop \
              ./usr/share/icons/hicolor/256x256/apps/hoshikudaki.png ./usr/share/man/man6/hoshikudaki.6.gz; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
  done
  grep -q "include/\|\.a\$" <<<"$contents" && fail "the game's package carries the framework's headers or libraries"
  grep -q "root/root" <<<"$contents" || fail "files are not owned by root"
  # The framework's package: headers, libraries and the CMake package, and the
  # development packages of what it links.
  dpkg-deb -f "$dev" Package Depends
  dev_contents=$(dpkg-deb -c "$dev")
  for file in ./usr/include/hoshikudaki/d3d9.h ./usr/include/hoshikudaki/CWindow.h ./usr/lib/libhk_win32.a \
              ./usr/lib/cmake/hoshikudaki/hoshikudakiConfig.cmake ./usr/share/doc/hoshikudaki-dev/copyright \
              ./usr/share/doc/hoshikudaki-dev/framework.md; do
    grep -q " $file\$" <<<"$dev_contents" || fail "the framework's package lacks $file"
  done
  for needed in libsdl2-dev libvorbis-dev libpng-dev zlib1g-dev; do
    grep -q "\b$needed\b" <<<"$(dpkg-deb -f "$dev" Depends)" || fail "the framework's package does not depend on $needed"
  done
  grep -q "usr/games\|usr/share/hoshikudaki" <<<"$dev_contents" && fail "the framework's package carries the game"
  echo "--- lintian:"
  lintian --fail-on error "$deb" "$dev" || fail "lintian reports errors"
  echo "PASS: $(basename "$deb") and $(basename "$dev"): control fields, contents, lintian without errors"
  exit 0
fi

[ -f "$deb" ] || fail "no $deb (the debian_package test makes it)"
mkdir -p "$shots"

# ---- unpacked into a scratch root, played from / ------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root" || fail "dpkg -x"
home="$work/home"; mkdir -p "$home"
Xvfb -displayfd 3 -fp built-ins -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY XDG_STATE_HOME
export SDL_AUDIODRIVER=dummy

# The whole screen, taken while the program is held still.
shoot() {
  kill -STOP "$pid"
  timeout 20 import -silent -window root "$1" 2>/dev/null; local ok=$?
  kill -CONT "$pid"
  [ $ok -eq 0 ] || fail "no screenshot"
}

(cd / && HOME="$home" exec "$root/usr/games/hoshikudaki") >"$work/program.log" 2>&1 &
pid=$!
game=$(find_window "ホシクダキ" 30) || fail "no game window when the unpacked game is started from /"
[ "$(readlink /proc/$pid/cwd)" = "$root/usr/share/hoshikudaki" ] || fail "it runs in $(readlink /proc/$pid/cwd)"
sleep 2
shoot "$shots/installed_game.png"
info=$(xwininfo -id "$game")
gx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"); gy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
convert "$shots/installed_game.png" -crop "800x600+$gx+$gy" +repage "$work/window.png"
shown=$(mean "$work/window.png"); backdrop=$(mean "$root/usr/share/hoshikudaki/pictures/space.jpg")
echo "game window average $shown, backdrop $backdrop"
[ "$(distance "$shown" "$backdrop")" -le 48 ] || fail "the window does not show the game's frame"

over=$(find_window "げーむおーばー" 240) || fail "no game-over box"
sleep 0.5
shoot "$shots/installed_game_over.png"
xdotool windowfocus --sync "$over" 2>/dev/null
xdotool key Return
wait_for_end; status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the game-over box"
logs=$(find "$root" "$home" -name ErrorLog.txt)
[ -z "$logs" ] || fail "ErrorLog.txt was written: $logs"
echo "PASS: the unpacked game ran from / in $root/usr/share/hoshikudaki, played to its game-over box, ended with 0"
