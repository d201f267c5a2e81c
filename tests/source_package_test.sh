#!/usr/bin/env bash
# The source package as a packager gets it: the same bytes (.dsc, original
# and Debian tarballs) from clones made under umask 077 and 022 in two
# folders; and its original tarball, unpacked alone (no debian/), configured,
# built and tested with the README's commands. Needs dpkg-dev and xz; the
# build of the tarball is skipped with TVX_SOURCE_BUILD=0.
#
#   tests/source_package_test.sh
set -uo pipefail
command -v dpkg-source >/dev/null || { echo "dpkg-source is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for mask in 077 022; do
  (umask "$mask" && git clone --quiet "$here" "$work/umask$mask/tvx" &&
    cd "$work/umask$mask/tvx" && tools/build_package.sh source >/dev/null 2>&1)
  check "the source package builds from a clone made under umask $mask" \
    test -s "$(ls "$work/umask$mask"/tvx/build/deb/source/*.dsc 2>/dev/null | head -1)"
done
for file in $(cd "$work/umask022/tvx/build/deb/source" && ls); do
  check "$file is the same bytes under umask 077 and 022" \
    cmp -s "$work/umask077/tvx/build/deb/source/$file" "$work/umask022/tvx/build/deb/source/$file"
done
orig=$(ls "$work"/umask077/tvx/build/deb/source/*.orig.tar.xz)
check "the original tarball's files are readable by all" \
  bash -c "! tar -tvJf '$orig' | grep -qv '^.r..r..r'"

if [ "${TVX_SOURCE_BUILD:-1}" = 1 ]; then
  mkdir "$work/release"
  tar -xJf "$orig" -C "$work/release"
  tree=$(ls -d "$work"/release/tvx-*)
  check "the original tarball holds no debian/" test ! -e "$tree/debian"
  built=0
  (cd "$tree" && cmake --workflow --preset test >"$work/release.log" 2>&1) || built=$?
  check "unpacked alone, it configures, builds and passes its tests (README's commands)" \
    test "$built" -eq 0
  [ "$built" -eq 0 ] || grep -E 'Failed|FAILED|rror' "$work/release.log" | tail -20
fi
summary
