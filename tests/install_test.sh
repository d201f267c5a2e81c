#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there:
# the programs, the manual pages (which render without a warning) and the
# default files; then runs the installed tvx on a board laid out with them.
#
#   install_test.sh BUILD_DIR MAKE_BOARD
set -uo pipefail
# A cross build's programs start only through the emulator, which the
# command lines this script runs as a sysop would (a shell, cron's line,
# tmux, DOSBox) do not name: the C++ tests run them through it instead.
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
build=$1
make_board=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
source "$(dirname "$0")/check.sh"

# Into a folder of its own (DESTDIR), at the prefix the build was
# configured for, so that nothing lands outside it, not even the settings
# folder of an install in /usr (/etc/tvx).
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
prefix=$root$configured
DESTDIR=$root cmake --install "$build" >/dev/null || { echo "install failed"; exit 1; }
for f in bin/tvx bin/tvxcfg bin/tvxshow; do check "$f is a program" test -x "$prefix/$f"; done
for f in share/man/man1/tvx.1.gz share/man/man1/tvxcfg.1.gz share/man/man1/tvxshow.1.gz \
         share/man/man5/tvx.cfg.5.gz share/tvx/TVX.CFG share/tvx/TVXFRAME.ANS \
         lib/systemd/system/tvx@.service lib/systemd/system/tvx@.timer \
         lib/systemd/system/tvx@.path share/doc/tvx/README.md; do
  check "$f is installed" test -s "$prefix/$f"
done
# The board's settings where its service reads them: /etc/tvx for /usr.
conf=$(sed -n 's|^EnvironmentFile=\(.*\)/%i\.conf$|\1|p' "$prefix/lib/systemd/system/tvx@.service")
case $configured in
  /usr) expected=/etc/tvx ;;
  *) expected=$configured/etc/tvx ;;
esac
check "the service reads each board's settings from $expected ($conf)" test "$conf" = "$expected"
check "$conf/board.conf.example is installed there" test -s "$root$conf/board.conf.example"
check "the path unit watches a link there" grep -qx "PathChanged=$conf/%i.USER.LST" \
  "$prefix/lib/systemd/system/tvx@.path"
# Nothing that only a Debian package has.
for f in share/lintian share/doc/tvx/changelog.Debian.gz share/doc/tvx/copyright; do
  check "$f is not installed" test ! -e "$prefix/$f"
done
# The files name this install's folders, not some other prefix's.
units=$prefix/lib/systemd/system
check "the board's service runs the installed tvx" \
  grep -q " $configured/bin/tvx -q\$" "$units/tvx@.service"
check "tvx.1's crontab line names the installed tvx" bash -c \
  "zcat '$prefix/share/man/man1/tvx.1.gz' | grep -qF 'BBSDIR=/srv/bbs/ $configured/bin/tvx \\-q'"
check "the timer runs it hourly" grep -qx "OnCalendar=hourly" "$units/tvx@.timer"
check "tvx.1 names the configured data folder" bash -c "zcat '$prefix/share/man/man1/tvx.1.gz' | grep -qF '$configured/share/tvx/TVX.CFG'"
check "the help names the configured manual folder" bash -c "'$prefix/bin/tvx' --help | grep -qF '$configured/share/man/man1/tvx.1.gz'"
version=$(sed -n 's/^project(tvx VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
check "tvxshow --version is the project's ($version)" \
  test "$("$prefix/bin/tvxshow" --version)" = "tvxshow $version"
check "default TVX.CFG is the example" cmp -s "$prefix/share/tvx/TVX.CFG" \
  "$(dirname "$0")/../examples/TVX.CFG"
for page in tvx tvxcfg tvxshow; do
  warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -ww -man -Tutf8 2>&1 >/dev/null)
  check "$page.1 renders without warnings" test -z "$warnings"
  # Plain text: no file name glued to the word before or after it.
  glued=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -man -Tascii 2>/dev/null | sed 's/.\x08//g' |
    grep -E '[A-Za-z](CONFIG\.BBS|USER\.LST|TVX\.CFG|TVX\.ANS|TVXFRAME\.ANS)|(BBSDIR|folder)[A-Z]')
  check "$page.1 has no run-together words in plain text" test -z "$glued"
  check "$page.1 has its sections" bash -c "zcat '$prefix/share/man/man1/$page.1.gz' | \
    groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g' | grep -q 'EXIT STATUS'"
done
for page in man5/tvx.cfg.5; do
  warnings=$(zcat "$prefix/share/man/$page.gz" | groff -ww -man -Tutf8 2>&1 >/dev/null)
  check "$page renders without warnings" test -z "$warnings"
done

help=$("$make_board" --help 2>/dev/null)
check "make_board --help exits 0" test $? -eq 0
for option in --users --seed --area --template --emulator --data-dir --screen-dir; do
  check "make_board --help says what $option does, on standard output" grep -q -- "^  $option " <<<"$help"
done

board="$prefix/board"
"$make_board" "$board" --users 12 --template "$prefix/share/tvx/TVXFRAME.ANS" >/dev/null
cp "$prefix/share/tvx/TVX.CFG" "$board/TVX.CFG"
(cd "$board" && BBSDIR="$board/" "$prefix/bin/tvx" >/dev/null </dev/null)
check "installed tvx runs" test $? -eq 0
check "installed tvx wrote the screen" test -s "$board/SCREENS/TVX.ANS"
rm -rf "$board"

# The uninstall target takes back every file the install put there.
DESTDIR=$root cmake --build "$build" --target uninstall >/dev/null
left=$(find "$root" -type f)
check "the uninstall target removes every installed file" test -z "$left"
[ -z "$left" ] || echo "left: $left"
check "and the project's own folders" test ! -e "$prefix/share/tvx" -a ! -e "$prefix/share/doc/tvx" \
  -a ! -e "$root$conf"
# The folder was empty: every folder in it below the prefix and the
# settings' folder was the install's, and goes.
left=$(find "$prefix" "$root$conf" -mindepth 1 2>/dev/null | sort)
check "and every folder it made, left empty" test -z "$left"
[ -z "$left" ] || echo "left: $left"

summary
