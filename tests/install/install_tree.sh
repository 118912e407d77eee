#!/usr/bin/env bash
# cmake --install into a scratch prefix, then what a user does with it:
#   install_tree.sh <build folder> <source folder> <C compiler> <C++ compiler>
# 1. the tree: the program, its pictures and sounds, icons, desktop entry,
#    metainfo (both through their validators), manual, headers, libraries and
#    the CMake package;
# 2. the installed game started from / (headless): it finds its data, runs, ends
#    with 0 on SIGTERM and writes no ErrorLog.txt anywhere;
# 3. the template project (examples/standalone) configured against the prefix
#    alone, built, and its headless test run.
set -u
build="$1"; source="$2"; cc="$3"; cxx="$4"
work="$(mktemp -d)"
cleanup() { kill "${pid:-}" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' TERM INT
fail() { echo "FAIL: $*"; [ -s "$work/program.log" ] && { echo "--- the program's output:"; cat "$work/program.log"; }; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
echo "installed into $prefix:"
(cd "$prefix" && find . -path ./include/hoshikudaki -prune -o -type f -print | sort | sed 's/^/  /')
echo "  ./include/hoshikudaki: $(find "$prefix/include/hoshikudaki" -name '*.h' | wc -l) headers"

# ---- 1. the tree ---------------------------------------------------------------------
libdir=$(dirname "$(find "$prefix" -name hoshikudakiConfig.cmake)")/../..
expected=(
  bin/hoshikudaki
  share/hoshikudaki/pictures/jet.png share/hoshikudaki/pictures/weapon.png share/hoshikudaki/pictures/meteo.png
  share/hoshikudaki/pictures/fire.png share/hoshikudaki/pictures/blast.png share/hoshikudaki/pictures/star.png
  share/hoshikudaki/pictures/space.jpg share/hoshikudaki/pictures/number.png
  share/hoshikudaki/sounds/Blast.wav share/hoshikudaki/sounds/Blast2.wav share/hoshikudaki/sounds/Meteo.wav
  share/hoshikudaki/sounds/MachineGun.wav share/hoshikudaki/sounds/Missile.wav
  share/applications/example.hoshikudaki.Hoshikudaki.desktop
  share/metainfo/example.hoshikudaki.Hoshikudaki.metainfo.xml
  share/man/man6/hoshikudaki.6 share/doc/hoshikudaki/copyright share/doc/hoshikudaki/framework.md
  include/hoshikudaki/windows.h include/hoshikudaki/d3d9.h include/hoshikudaki/d3dx9.h include/hoshikudaki/dsound.h
  include/hoshikudaki/dinput.h include/hoshikudaki/CWindow.h include/hoshikudaki/CD3D.h
  include/hoshikudaki/CDSoundManager.h include/hoshikudaki/CInput.h include/hoshikudaki/ErrorLog.h
  include/hoshikudaki/testing/run.h
)
for file in "${expected[@]}"; do [ -f "$prefix/$file" ] || fail "not installed: $file"; done
for size in 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/hoshikudaki.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format "%wx%h" "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format "%wx%h" "$icon")"
done
for library in win32 d3d9 d3dx9 dsound dinput dxerr common graphics sound input framework testing; do
  [ -f "$libdir/libhk_$library.a" ] || fail "no static library libhk_$library.a in $libdir"
done
[ -e "$prefix/share/hoshikudaki/pictures/icon.png" ] && fail "the program's icon picture is installed as game data"
for game_only in WinMain.h Globals.h CGame.h CommandLine.h; do
  [ -e "$prefix/include/hoshikudaki/$game_only" ] && fail "the game's own header $game_only is installed"
done
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || fail "$tool is not installed (./hk installs desktop-file-utils and appstream)"
done
desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
echo "PASS 1: the tree is complete, the desktop entry and the metainfo are valid"

# ---- 2. the installed game, started from / -------------------------------------------
version=$(cd / && "$prefix/bin/hoshikudaki" --version) || fail "--version failed"
echo "installed: $version"
home="$work/home"; mkdir -p "$home"
(cd / && HOME="$home" XDG_STATE_HOME= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$prefix/bin/hoshikudaki") \
  >"$work/program.log" 2>&1 &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the installed game ended by itself (status $(wait $pid; echo $?))"
[ "$(readlink /proc/$pid/cwd)" = "$prefix/share/hoshikudaki" ] || fail "it runs in $(readlink /proc/$pid/cwd), not its data folder"
kill -TERM "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"; status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
logs=$(find "$prefix" "$home" -name ErrorLog.txt)
[ -z "$logs" ] || fail "ErrorLog.txt was written: $logs: $(cat $logs)"
echo "PASS 2: started from /, the installed game ran in its data folder, ended with 0, wrote no log"

# ---- 3. the template project against the installed package only ------------------------
template="$work/standalone"
cp -r "$source/examples/standalone" "$template"
cmake -S "$template" -B "$template/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the template does not configure"; }
found=$(sed -n 's/^hoshikudaki_DIR:PATH=//p' "$template/build/CMakeCache.txt")
echo "template: hoshikudaki_DIR=$found"
[ "$found" = "$(cd "$libdir/cmake/hoshikudaki" && pwd)" ] || fail "the package was found at $found, not in the prefix"
cmake --build "$template/build" -j2 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the template does not build"; }
if grep -rqE "$source/(platform|common|graphics|sound|input|app)|$build/" "$template/build" --include=flags.make --include=link.txt; then
  fail "the template's build reaches into the framework's sources or build tree"
fi
ctest --test-dir "$template/build" --output-on-failure || fail "the template's test"
echo "PASS 3: the template project built against $prefix alone and its test passed"
