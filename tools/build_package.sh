#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage, from a copy of this
# tree (the files git tracks, or would, as they are now), so that the tree
# and its parent folder stay as they were: the packages (tvx, tvx-dbgsym)
# land in build/deb/ARCH/. For another architecture (armhf, arm64) the
# build is a cross build, without the tests, as Debian cross-builds.
#
#   tools/build_package.sh [ARCH]     (default: this machine's)
#   tools/build_package.sh source     the source package (dpkg-source -b)
#
# The source package is 3.0 (quilt): the original tarball is made here from
# the tree without debian/, tvx_VERSION.orig.tar.xz, and dpkg-source adds
# debian/ to it as tvx_VERSION-REVISION.debian.tar.xz, with the .dsc, in
# build/deb/source/.
#
# Install what the build needs first: apt-get build-dep ./ (for another
# architecture: dpkg --add-architecture ARCH, apt-get update, then
# apt-get build-dep -a ARCH -Pcross,nocheck ./).
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch=${1:-$native}
out=$PWD/build/deb/$arch
rm -rf "$out"
mkdir -p "$out/src"
git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$out/src"
# The copy's modes are the tree's, not the umask's (under umask 077 every
# file would be private), and its times the latest changelog entry's: the
# same source package from the same tree, whoever builds it, wherever, when.
chmod -R u+rwX,go+rX,go-w "$out/src"
export SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
find "$out/src" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
if [ "$arch" = source ]; then
  version=$(dpkg-parsechangelog -l debian/changelog -S Version)
  upstream=${version%-*}
  mv "$out/src" "$out/tvx-$upstream"
  # The same bytes from the same tree: no time, owner, mode or order of its own.
  tar --exclude="tvx-$upstream/debian" --sort=name --owner=0 --group=0 --numeric-owner \
    --mode=go=rX,u+rw,a-s --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$out" -cf - "tvx-$upstream" | xz -T1 -6 >"$out/tvx_$upstream.orig.tar.xz"
  (cd "$out" && dpkg-source -b "tvx-$upstream")
  rm -rf "$out/tvx-$upstream"
  ls "$out"
  exit 0
fi
options=(-b -us -uc)
if [ "$arch" != "$native" ]; then
  options+=(-a "$arch" -Pcross,nocheck)
  export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
fi
(cd "$out/src" && dpkg-buildpackage "${options[@]}")
rm -rf "$out/src"
ls "$out"
