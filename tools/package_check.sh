#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, uses both programs and
# their manual pages from it, removes it, and checks that nothing is left.
# Needs root (it installs into /usr).
#
#   tools/package_check.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build/default}")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/tvx_*.deb | head -1)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends

dpkg -i "$deb" >/dev/null
dpkg -L tvx >"$work/files"
for f in /usr/bin/tvx /usr/bin/tvxcfg /usr/share/man/man1/tvx.1.gz /usr/share/man/man1/tvxcfg.1.gz \
         /usr/share/tvx/TVX.CFG /usr/share/tvx/TVXFRAME.ANS; do
  test -e "$f" || { echo "missing after install: $f"; exit 1; }
done
man -w tvx >/dev/null && man -w tvxcfg >/dev/null
MANWIDTH=80 man tvx 2>&1 >/dev/null | (! grep .) || { echo "man tvx warns"; exit 1; }

"$build/make_board" "$work/board" --users 20 --template /usr/share/tvx/TVXFRAME.ANS >/dev/null
cp /usr/share/tvx/TVX.CFG "$work/board/"
(cd "$work/board" && BBSDIR="$work/board/" tvx) | grep -q "Done..."
status=0
(cd "$work/board" && setsid -w tvxcfg </dev/null >"$work/tvxcfg.out" 2>&1) || status=$?
# Without a terminal the editor ends with the device error of /dev/tty.
grep -q "Runtime error" "$work/tvxcfg.out" && [ "$status" -ne 0 ]

dpkg -r tvx >/dev/null
while read -r f; do
  [ -f "$f" ] && { echo "left after removal: $f"; exit 1; }
done <"$work/files"
echo "package installs, works and removes cleanly"
