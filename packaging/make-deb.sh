#!/usr/bin/env bash
# Builds the Debian package of the game from a built tree:
#   make-deb.sh <build folder> <output folder>
# installs the tree's "game" component under /usr into a staging root, moves
# the program to /usr/games as Debian's policy has it, strips it, computes its dependencies from the binary (dpkg-shlibdeps),
# writes the control file and the documents, and packs
# <output folder>/hoshikudaki_<version>_<architecture>.deb. Prints its path.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"; out="$(mkdir -p "$2" && cd "$2" && pwd)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-deb.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr --component game >/dev/null
doc="$root/usr/share/doc/hoshikudaki"
# /usr/games lies beside /usr/bin: the program finds ../share/hoshikudaki from there too.
mkdir -p "$root/usr/games"
mv "$root/usr/bin/hoshikudaki" "$root/usr/games/hoshikudaki"
rmdir "$root/usr/bin"
program="$root/usr/games/hoshikudaki"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
gzip -9n "$root/usr/share/man/man6/hoshikudaki.6"
gzip -9nc "$here/changelog" >"$doc/changelog.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$program"

# The libraries the program links, as package dependencies; the message
# boxes draw their Japanese text with a Japanese font.
mkdir -p "$work/src/debian"
printf 'Source: hoshikudaki\n\nPackage: hoshikudaki\nArchitecture: any\n' >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "$program" 2>/dev/null)
depends="${shlibs#shlibs:Depends=}, fonts-ipafont-gothic | fonts-japanese-gothic"

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
cat >"$root/DEBIAN/control" <<CONTROL
Package: hoshikudaki
Version: $version
Architecture: $arch
Maintainer: The Hoshikudaki developers <hoshikudaki@hoshikudaki.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Homepage: https://hoshikudaki.example/
Description: small action game: shoot down the falling meteors
 Your jet flies along the bottom of the window and shoots down the meteors
 that fall from above. A large meteor arrives every two seconds, spins,
 bounces off the bottom and the sides, and breaks into three small ones when
 destroyed. Switch between the machine gun and the missile launcher; the jet
 has three lives, and at the end your score and your rank are shown.
 .
 It plays with the keyboard or a game controller, in a window or fullscreen.
CONTROL

deb="$out/hoshikudaki_${version}_${arch}.deb"
chmod 0644 "$root/DEBIAN/md5sums" "$root/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
