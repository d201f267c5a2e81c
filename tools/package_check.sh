#!/usr/bin/env bash
# Checks the Debian packages that tools/build_package.sh made: lintian,
# pedantic, on the package and its debug symbols; hardening-check on every
# program; the files where Debian wants them (the tvx@ units in
# /usr/lib/systemd/system, the example settings a conffile in /etc/tvx);
# every path a unit or a manual page names. A package for this machine is
# then installed: its units verify and are rated safe, its pages render
# without a warning, both programs work from it, it is removed (the
# settings stay) and purged, and nothing is left. Needs root. Where a tvx
# package is installed already, it is left alone, and the new one is
# unpacked and checked as one for another architecture is: its files in a
# folder, with its Architecture field and the machine its programs are
# built for.
#
#   tools/package_check.sh [FOLDER [MAKE_BOARD]]
#     FOLDER: the packages' (default build/deb/THIS-ARCH); MAKE_BOARD: the
#     test boards' maker (default build/default/make_board)
set -euo pipefail
folder=$(realpath "${1:-build/deb/$(dpkg --print-architecture)}")
# The test boards' maker: built here when the plain build has not been made.
if [ $# -lt 2 ] && [ ! -x build/default/make_board ]; then
  echo "building make_board (build/default), which lays out the test boards"
  (cmake --preset default >/dev/null && cmake --build --preset default --target make_board >/dev/null) ||
    { echo "package_check: cannot build make_board: run cmake --workflow --preset test first"; exit 1; }
fi
make_board=$(realpath "${2:-build/default/make_board}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/check.sh"

deb=$(ls "$folder"/tvx_*.deb)
dbgsym=$(ls "$folder"/tvx-dbgsym_*.deb 2>/dev/null || true)
arch=$(dpkg-deb -f "$deb" Architecture)
prefix=/usr
units=$prefix/lib/systemd/system
data=$prefix/share/tvx
echo "package: $(basename "$deb"), depends on: $(dpkg-deb -f "$deb" Depends)"

# Debian's own checker, pedantic: no error, no warning, no pedantic tag
# (root is told it should not run it, which is no finding).
check "the debug symbols have their package" test -n "$dbgsym"
findings=$(lintian --pedantic --display-info "$deb" $dbgsym 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true)
check "lintian --pedantic reports no error, warning or pedantic tag" \
  bash -c "! grep -q '^[EWP]: ' <<<\"\$1\"" _ "$findings"
[ -z "$findings" ] || echo "$findings"

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
for program in tvx tvxcfg tvxshow; do
  # The five features Debian's hardening=+all gives (objdump cannot look
  # into another machine's code, which takes nothing from these lines).
  report=$(hardening-check "$root$prefix/bin/$program" 2>/dev/null || true)
  for feature in "Position Independent Executable" "Stack protected" \
                 "Fortify Source functions" "Read-only relocations" "Immediate binding"; do
    check "$program: $feature" grep -q "^ $feature: yes" <<<"$report"
  done
  machine=$(readelf -h "$root$prefix/bin/$program" | sed -n 's/^ *Machine: *//p')
  case $arch in
    armhf) want=ARM ;; arm64) want=AArch64 ;; s390x) want="IBM S/390" ;;
    amd64) want="Advanced Micro Devices X86-64" ;; *) want=? ;;
  esac
  check "$program is built for $arch ($machine)" test "$machine" = "$want"
done
for unit in tvx@.service tvx@.timer tvx@.path; do
  check "$units/$unit is in it" test -s "$root$units/$unit"
done
check "/etc/tvx/board.conf.example is in it" test -s "$root/etc/tvx/board.conf.example"
check "and is a conffile" grep -qx /etc/tvx/board.conf.example "$work/control/conffiles"
for f in "$data/TVX.CFG" "$data/TVXFRAME.ANS" "$prefix/share/doc/tvx/copyright"; do
  check "$f is in it" test -s "$root$f"
done
check "the README is compressed" test -s "$root$prefix/share/doc/tvx/README.md.gz"
check "its Depends names the C library" bash -c "dpkg-deb -f '$deb' Depends | grep -q libc6"
# libansilove only for pictures: recommended, as CMakeLists.txt names it.
ansilove=$(sed -n 's/^set.TVX_ANSILOVE_SONAME lib\([a-z0-9]*\)\.so\.\([0-9]*\) .*/lib\1\2/p' \
  "$(dirname "$0")/../CMakeLists.txt")
check "its Depends does not name $ansilove" bash -c "! dpkg-deb -f '$deb' Depends | grep -q '$ansilove'"
check "its Recommends names $ansilove" bash -c "dpkg-deb -f '$deb' Recommends | grep -qx '$ansilove'"
check "its release notes are in it" test -s "$root$prefix/share/doc/tvx/NEWS.md.gz"
check "no unit is enabled or started on install" bash -c \
  "! grep -qE 'deb-systemd-helper (enable|unmask)|deb-systemd-invoke' '$work/control/postinst'"

# Every program a unit starts and every path a unit or a manual page
# names below the prefix or in /etc/tvx is in the package (or, for the
# system's own programs, on every Debian).
for unit in tvx@.service tvx@.timer tvx@.path; do
  for program in $(sed -n 's/^ExecStart\(Pre\|Post\)\{0,1\}=//p' "$root$units/$unit" |
                   tr ' ' '\n' | grep '^/' | sort -u); do
    if [[ $program == "$prefix"/bin/tvx* ]]; then
      check "$unit starts $program, which is in it" test -x "$root$program"
    elif [[ $program == "$data"/* ]]; then
      check "$unit names $program, which is in it" test -s "$root$program"
    else
      check "$unit starts $program, which Debian has" test -x "$program"
    fi
  done
  for page in $(sed -n 's/^Documentation=man:\([a-z]*\)(1)$/\1/p' "$root$units/$unit"); do
    check "$unit names man:$page(1), which is in it" test -s "$root$prefix/share/man/man1/$page.1.gz"
  done
done
for page in man1/tvx.1 man1/tvxcfg.1 man1/tvxshow.1 man5/tvx.cfg.5; do
  text=$(MANWIDTH=200 man -l "$root$prefix/share/man/$page.gz" 2>/dev/null | sed 's/.\x08//g')
  for path in $(grep -oE "($prefix|/etc/tvx)/[A-Za-z0-9_./@-]*" <<<"$text" | sed 's/[.,]$//' |
                grep -v NAME | sort -u); do
    # Documentation is compressed in the package, as Debian has it.
    check "man $page names $path, which is in it" \
      bash -c "test -e '$root$path' || test -e '$root$path.gz'"
  done
  # A page of the documentation named as the source has it.
  for doc in $(grep -oE "(^|[^/])docs/[a-z-]+\.(md|png|svg)" <<<"$text" | sed 's/^[^d]//' | sort -u); do
    check "man $page names $doc, which is in it" bash -c \
      "test -e '$root$prefix/share/doc/tvx/$doc' || test -e '$root$prefix/share/doc/tvx/$doc.gz'"
  done
  warnings=$(MANWIDTH=80 man --warnings -l "$root$prefix/share/man/$page.gz" 2>&1 >/dev/null)
  check "man -l $page gives no warnings" test -z "$warnings"
done

# The sandbox: the service rated 3.0 or safer.
mkdir "$work/units"
for unit in service timer path; do cp "$root$units/tvx@.$unit" "$work/units/tvx@board.$unit"; done
level=$(systemd-analyze security --offline=yes "$work/units/tvx@board.service" 2>/dev/null |
  sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' || true)
echo "tvx@board.service: exposure $level"
check "tvx@board.service is rated 3.0 or safer ($level)" \
  awk -v l="$level" 'BEGIN { exit !(l != "" && l <= 3.0) }'

# Installed only on a machine of its architecture with no tvx package.
was=$(dpkg-query -W -f='${Status} ${Version}' tvx 2>/dev/null || true)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  echo "a package for $arch: unpacked and checked, not installed"
  summary
  exit
fi
if [[ $was == "install ok installed"* ]] || [ -e /etc/tvx ]; then
  echo "tvx or its settings are installed here: the package is unpacked and checked, not installed"
  summary
  exit
fi
echo "installing $(basename "$deb") for the check; it is purged again at the end"
dpkg -i "$deb" >/dev/null
dpkg -L tvx >"$work/files"
for f in "$prefix/bin/tvx" "$units/tvx@.service" /etc/tvx/board.conf.example; do
  check "$f is installed" test -e "$f"
done
check "man finds tvx(1)" bash -c "man -w tvx >/dev/null"
# Verified installed, where the programs and manual pages they name are.
verified=$(cd "$work/units" && systemd-analyze verify ./* 2>&1 || true)
check "systemd-analyze verify passes on every unit" test -z "$verified"
[ -z "$verified" ] || echo "$verified"
check "man finds tvx.cfg(5)" bash -c "man -w 5 tvx.cfg >/dev/null"

board=$work/board
mkdir -m 0755 "$board"
"$make_board" "$board/bbs" --users 20 --template "$data/TVXFRAME.ANS" >/dev/null
cp "$data/TVX.CFG" "$board/bbs/"
check "the packaged tvx writes the screen" bash -c \
  "cd '$board/bbs' && BBSDIR='$board/bbs/' '$prefix/bin/tvx' | grep -q 'Done...'"
status=0
(cd "$board" && setsid -w "$prefix/bin/tvxcfg" </dev/null >"$work/tvxcfg.out" 2>&1) || status=$?
# Without a terminal the editor ends with the device error of /dev/tty.
check "the packaged tvxcfg says it needs a terminal" grep -q "needs a terminal" "$work/tvxcfg.out"
check "and fails" test "$status" -ne 0

# Without libansilove (a mount namespace whose library folders hide it,
# as where it was never installed): every program works but the picture,
# which says what to install, and a run asked for one writes nothing.
without() {  # COMMAND...: run with libansilove's files hidden
  local libs=() dir
  for dir in /usr/lib/*-linux-gnu*/ /usr/lib/; do
    if ls "$dir"libansilove.so* >/dev/null 2>&1; then libs+=("$dir"); fi
  done
  OVERLAYS=$work/overlays unshare -m bash -c '
    n=$1; shift; i=0
    for dir in "${@:1:$n}"; do
      i=$((i + 1)); mkdir -p "$OVERLAYS/$i/up" "$OVERLAYS/$i/work"
      mount -t overlay overlay -o "lowerdir=$dir,upperdir=$OVERLAYS/$i/up,workdir=$OVERLAYS/$i/work" \
        "$dir" || exit 90
      rm -f "$dir"libansilove.so*
    done
    shift "$n"; exec "$@"' _ "${#libs[@]}" "${libs[@]}" "$@"
}
if command -v unshare >/dev/null && without true 2>/dev/null; then
  printf '\x1b[1;33mHello\r\n' >"$work/HELLO.ANS"
  shown=$(without "$prefix/bin/tvxshow" "$work/HELLO.ANS" 2>&1 || true)
  check "without $ansilove, tvxshow shows a screen" grep -q Hello <<<"$shown"
  status=0
  errors=$(without "$prefix/bin/tvxshow" --png "$work/HELLO.ANS" "$work/hello.png" 2>&1) || status=$?
  check "without $ansilove, tvxshow --png ends with 1" test "$status" -eq 1
  check "and says to install $ansilove" grep -q "install $ansilove" <<<"$errors"
  check "and writes no picture" test ! -e "$work/hello.png"
  status=0
  errors=$(cd "$board/bbs" && BBSDIR="$board/bbs/" TVX_PICTURE=screen.png \
    without "$prefix/bin/tvx" 2>&1) || status=$?
  check "without $ansilove, tvx asked for a picture ends with 2" test "$status" -eq 2
  check "and says to install $ansilove" grep -q "install $ansilove" <<<"$errors"
  check "and writes no picture" test ! -e "$board/bbs/screen.png"
  ran=$(cd "$board/bbs" && BBSDIR="$board/bbs/" without "$prefix/bin/tvx" 2>&1 || true)
  check "without $ansilove, tvx writes the screen" grep -q 'Done...' <<<"$ran"
  edited=$(cd "$board" && without setsid -w "$prefix/bin/tvxcfg" </dev/null 2>&1 || true)
  check "without $ansilove, tvxcfg starts (and asks for its terminal)" \
    grep -q "needs a terminal" <<<"$edited"
else
  echo "no mount namespace with an overlay here: the checks without $ansilove are skipped"
fi

dpkg -r tvx >/dev/null
check "removed, the example settings stay (a conffile)" test -e /etc/tvx/board.conf.example
dpkg -P tvx >/dev/null
echo "purged the package again: the machine is as it was"
check "purged, they go" test ! -e /etc/tvx
while read -r f; do
  if [ -f "$f" ]; then check "$f is removed with the package" false; fi
done <"$work/files"
summary
