#!/usr/bin/env bash
# Installs the Debian package made by `cmake --workflow --preset package`,
# checks that every path its units and manual pages name is there, that the
# units verify and the pages render without a warning, uses both programs
# from it, removes it, and checks that nothing is left. Needs root.
#
#   tools/package_check.sh [BUILD_DIR]     (default build/package)
set -euo pipefail
build=$(realpath "${1:-build/package}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/check.sh"

deb=$(ls -t "$build"/tvx_*.deb 2>/dev/null | head -1 || true)
[ -n "$deb" ] || (cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/tvx_*.deb | head -1)
echo "package: $(basename "$deb"), depends on: $(dpkg-deb -f "$deb" Depends)"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")

dpkg -i "$deb" >/dev/null
dpkg -L tvx >"$work/files"
data=$prefix/share/tvx
units=(tvx.service tvx.timer tvx.path tvx@.service tvx@.timer tvx@.path)
for f in "$prefix/bin/tvx" "$prefix/bin/tvxcfg" "$prefix/bin/tvxshow" "$data/TVX.CFG" \
         "$data/TVXFRAME.ANS" "$data/board.conf.example"; do
  check "$f is installed" test -e "$f"
done
for unit in "${units[@]}"; do check "$unit is installed" test -s "$data/$unit"; done

# Every program a unit starts, and every manual page it names.
for unit in "${units[@]}"; do
  for program in $(sed -n 's/^ExecStart=//p' "$data/$unit" | tr ' ' '\n' | grep '^/'); do
    check "$unit starts $program, which is there" test -x "$program"
  done
  for page in $(sed -n 's/^Documentation=man:\([a-z]*\)(1)$/\1/p' "$data/$unit"); do
    check "$unit names man:$page(1), which is there" bash -c "man -w '$page' >/dev/null"
  done
done
# Every path of the package's own folders that a manual page names.
for page in tvx tvxcfg tvxshow; do
  text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | sed 's/.\x08//g')
  for path in $(grep -o "$prefix/[A-Za-z0-9_./@-]*" <<<"$text" | sed 's/[.,]$//' | sort -u); do
    check "man $page names $path, which is there" test -e "$path"
  done
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man -l $page gives no warnings" test -z "$warnings"
done
check "the service runs the packaged tvx" grep -qx "ExecStart=$prefix/bin/tvx" "$data/tvx.service"
check "tvxcfg's manual page copies the packaged TVX.CFG" bash -c \
  "man -l '$prefix/share/man/man1/tvxcfg.1.gz' 2>/dev/null | grep -qF 'cp $data/TVX.CFG .'"

if command -v systemd-analyze >/dev/null; then
  mkdir "$work/units"
  for unit in tvx.service tvx.timer tvx.path; do cp "$data/$unit" "$work/units/"; done
  for unit in service timer path; do cp "$data/tvx@.$unit" "$work/units/tvx@board.$unit"; done
  verified=$(cd "$work/units" && systemd-analyze verify ./* 2>&1)
  check "systemd-analyze verify passes on every unit" test -z "$verified"
  [ -z "$verified" ] || echo "$verified"
else
  echo "systemd-analyze is not installed: the units were not verified"
fi

"$build/make_board" "$work/board" --users 20 --template "$data/TVXFRAME.ANS" >/dev/null
cp "$data/TVX.CFG" "$work/board/"
check "the packaged tvx writes the screen" bash -c \
  "cd '$work/board' && BBSDIR='$work/board/' '$prefix/bin/tvx' | grep -q 'Done...'"
status=0
(cd "$work/board" && setsid -w "$prefix/bin/tvxcfg" </dev/null >"$work/tvxcfg.out" 2>&1) || status=$?
# Without a terminal the editor ends with the device error of /dev/tty.
check "the packaged tvxcfg says it needs a terminal" grep -q "needs a terminal" "$work/tvxcfg.out"
check "and fails" test "$status" -ne 0

dpkg -r tvx >/dev/null
while read -r f; do
  if [ -f "$f" ]; then check "$f is removed with the package" false; fi
done <"$work/files"
summary
