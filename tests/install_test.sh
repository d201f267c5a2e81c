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
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
source "$(dirname "$0")/check.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
for f in bin/tvx bin/tvxcfg bin/tvxshow; do check "$f is a program" test -x "$prefix/$f"; done
for f in share/man/man1/tvx.1.gz share/man/man1/tvxcfg.1.gz share/man/man1/tvxshow.1.gz \
         share/man/man5/tvx.cfg.5.gz \
         share/tvx/TVX.CFG share/tvx/TVXFRAME.ANS share/tvx/tvx.service share/tvx/tvx.timer \
         share/tvx/tvx.path share/tvx/tvx@.service share/tvx/tvx@.timer share/tvx/tvx@.path \
         share/tvx/board.conf.example share/doc/tvx/README.md; do
  check "$f is installed" test -s "$prefix/$f"
done
# Nothing that only a Debian package has.
for f in share/lintian share/doc/tvx/changelog.Debian.gz; do
  check "$f is not installed" test ! -e "$prefix/$f"
done
# The files name this install's folders, not some other prefix's. (The build
# was configured for its own prefix; the pages must name that one.)
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
check "the service runs the installed tvx" grep -qx "ExecStart=$configured/bin/tvx -q" "$prefix/share/tvx/tvx.service"
check "the board template runs it too" grep -q " $configured/bin/tvx -q\$" "$prefix/share/tvx/tvx@.service"
check "tvx.1's crontab line names the installed tvx" bash -c \
  "zcat '$prefix/share/man/man1/tvx.1.gz' | grep -qF 'BBSDIR=/srv/bbs/ $configured/bin/tvx;'"
check "the timer runs it hourly" grep -qx "OnCalendar=hourly" "$prefix/share/tvx/tvx.timer"
check "tvx.1 names the configured data folder" bash -c "zcat '$prefix/share/man/man1/tvx.1.gz' | grep -qF '$configured/share/tvx/TVX.CFG'"
check "the help names the configured manual folder" bash -c "'$prefix/bin/tvx' --help | grep -qF '$configured/share/man/man1/tvx.1.gz'"
check "tvxshow --version" test "$("$prefix/bin/tvxshow" --version)" = "tvxshow 1.5.0"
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
cmake --build "$build" --target uninstall >/dev/null
left=$(find "$prefix" -type f)
check "the uninstall target removes every installed file" test -z "$left"
[ -z "$left" ] || echo "left: $left"
check "and the project's own folders" test ! -e "$prefix/share/tvx" -a ! -e "$prefix/share/doc/tvx"
# The prefix was empty: every folder in it was the install's, and goes.
left=$(find "$prefix" -mindepth 1 | sort)
check "and every folder it made, left empty" test -z "$left"
[ -z "$left" ] || echo "left: $left"

summary
