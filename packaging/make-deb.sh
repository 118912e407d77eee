#!/usr/bin/env bash
# Builds the Debian packages from a built tree:
#   make-deb.sh <build folder> <output folder>
# hoshikudaki_<version>_<arch>.deb, the game: the tree's "game" component
#   installed under /usr, the program moved to /usr/games as Debian's policy
#   has it and stripped, its dependencies computed from the binary
#   (dpkg-shlibdeps);
# hoshikudaki-dev_<version>_<arch>.deb, the framework: the "framework"
#   component (headers, static libraries, CMake package), depending on the
#   development packages that hold the pkg-config modules it links.
# Each with its copyright, changelog and md5sums. Prints the two paths.
# HK_DEB_FAST=1 packs with quick gzip instead of xz (for tests; same contents).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"; out="$(mkdir -p "$2" && cd "$2" && pwd)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-deb.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
# The changelog's newest entry names the version being packed.
changelog_version=$(sed -n '1s/^hoshikudaki (\(.*\)).*/\1/p' "$here/changelog")
[ "$changelog_version" = "$version" ] ||
  { echo "make-deb.sh: packaging/changelog's newest entry is $changelog_version, the project is $version" >&2; exit 1; }
arch=$(dpkg --print-architecture)
maintainer="The Hoshikudaki developers <hoshikudaki@hoshikudaki.example>"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The documents Debian asks of every package, in /usr/share/doc/<package>.
add_documents() {  # root package
  local doc="$1/usr/share/doc/$2"
  mkdir -p "$doc"
  cp "$here/copyright" "$doc/copyright"
  gzip -9nc "$here/changelog" >"$doc/changelog.gz"
}

# Permissions, md5sums, the control file (from stdin, after the common fields), the package.
pack() {  # root package
  local root="$1" package="$2"
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f ! -perm -u+x -exec chmod 0644 {} +
  find "$root" -type f -perm -u+x -exec chmod 0755 {} +
  mkdir -p "$root/DEBIAN"
  (cd "$root" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
  {
    printf 'Package: %s\nVersion: %s\nArchitecture: %s\nMaintainer: %s\n' "$package" "$version" "$arch" "$maintainer"
    printf 'Installed-Size: %s\nHomepage: https://hoshikudaki.example/\n' "$(du -sk --exclude=DEBIAN "$root" | cut -f1)"
    cat
  } >"$root/DEBIAN/control"
  chmod 0644 "$root/DEBIAN/md5sums" "$root/DEBIAN/control"
  local deb="$out/${package}_${version}_${arch}.deb"
  local compression=(-Zxz)
  [ "${HK_DEB_FAST:-0}" = 1 ] && compression=(-Zgzip -z1)
  dpkg-deb --root-owner-group "${compression[@]}" --build "$root" "$deb" >/dev/null
  echo "$deb"
}

# ---- the game -------------------------------------------------------------------------
root="$work/game"
DESTDIR="$root" cmake --install "$build" --prefix /usr --component game >/dev/null
# /usr/games lies beside /usr/bin: the program finds ../share/hoshikudaki from there too.
mkdir -p "$root/usr/games"
mv "$root/usr/bin/hoshikudaki" "$root/usr/games/hoshikudaki"
rmdir "$root/usr/bin"
program="$root/usr/games/hoshikudaki"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
gzip -9n "$root/usr/share/man/man6/hoshikudaki.6"
add_documents "$root" hoshikudaki

# The libraries the program links, as package dependencies; the message
# boxes draw their Japanese text with a Japanese font.
mkdir -p "$work/src/debian"
printf 'Source: hoshikudaki\n\nPackage: hoshikudaki\nArchitecture: any\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "$program" 2>/dev/null)
pack "$root" hoshikudaki <<CONTROL
Depends: ${shlibs#shlibs:Depends=}, fonts-ipafont-gothic | fonts-japanese-gothic
Section: games
Priority: optional
Description: small action game: shoot down the falling meteors
 Your jet flies along the bottom of the window and shoots down the meteors
 that fall from above. A large meteor arrives every two seconds, spins,
 bounces off the bottom and the sides, and breaks into three small ones when
 destroyed. Switch between the machine gun and the missile launcher; the jet
 has three lives, and at the end your score and your rank are shown.
 .
 It plays with the keyboard or a game controller, in a window or fullscreen.
CONTROL

# ---- the framework --------------------------------------------------------------------
root="$work/dev"
DESTDIR="$root" cmake --install "$build" --prefix /usr --component framework >/dev/null
mv "$root/usr/share/doc/hoshikudaki" "$root/usr/share/doc/hoshikudaki-dev"
add_documents "$root" hoshikudaki-dev
find "$root" -name '*.a' -exec strip --strip-debug --remove-section=.comment {} +

# The development package of each pkg-config module the CMake package looks up.
config=$(find "$root" -name hoshikudakiConfig.cmake)
dev_depends=""
for module in $(sed -n 's/^hk_find_pkg_config([A-Z0-9_]* \(.*\))$/\1/p' "$config") zlib; do
  pc="$(pkg-config --variable=pcfiledir "$module")/$module.pc"
  owner=$(dpkg -S "$pc" 2>/dev/null || dpkg -S "$(readlink -f "$pc")" 2>/dev/null) ||
    { echo "make-deb.sh: no package holds $pc" >&2; exit 1; }
  dev_depends+="${owner%%:*}, "
done
pack "$root" hoshikudaki-dev <<CONTROL
Depends: ${dev_depends}pkgconf | pkg-config
Section: libdevel
Priority: optional
Description: framework of the hoshikudaki game: headers, static libraries
 The DirectX 9 style application framework the game hoshikudaki stands on:
 a main window with its message pump, a Direct3D 9 style software device,
 managers for textures, sprites, fonts, X-file meshes, lights and a camera, a
 DirectSound style mixer for WAV and Ogg Vorbis files, keyboard and mouse, a
 frame timer and error reporting, and a test interface for headless tests.
 .
 A program links it with find_package(hoshikudaki) and the target
 hk::framework; /usr/share/doc/hoshikudaki-dev/framework.md is the guide.
CONTROL
