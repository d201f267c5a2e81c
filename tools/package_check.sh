#!/usr/bin/env bash
# Runs lintian on the Debian package made by `cmake --workflow --preset
# package`, installs it, checks that every path its units and manual pages
# name is there, that the units verify and are rated safe and the pages
# render without a warning, uses both programs from it, removes it again
# (it says so), and checks that nothing is left. Needs root. Where a tvx
# package is installed already, it is left alone, and the new one is
# unpacked and checked as one for another architecture is.
#
# A package for another architecture (the package-armhf and package-arm64
# workflows) is not installed: its files are unpacked into a folder, and
# the same paths are checked there, with its Architecture field and the
# machine its programs are built for.
#
#   tools/package_check.sh [BUILD_DIR]     (default build/package)
set -euo pipefail
build=$(realpath "${1:-build/package}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/check.sh"

units=(tvx.service tvx.timer tvx.path tvx@.service tvx@.timer tvx@.path)

# Every program a unit starts, every manual page it names, and every path
# of the package's own folders that a manual page names, below ROOT (""
# once installed), which is WHERE in the checks' names.
named_paths() {
  local root=$1 where=$2 data=$1$prefix/share/tvx unit program page text path
  for unit in "${units[@]}"; do
    for program in $(sed -n 's/^ExecStart=//p' "$data/$unit" | tr ' ' '\n' | grep '^/'); do
      if [ -z "$root" ] || [[ $program == "$prefix"/bin/tvx* ]]; then
        check "$unit starts $program, which is $where" test -x "$root$program"
      else  # the system's own (runuser, env), as on every Debian
        check "$unit starts $program, which Debian has" test -x "$program"
      fi
    done
    for page in $(sed -n 's/^Documentation=man:\([a-z]*\)(1)$/\1/p' "$data/$unit"); do
      if [ -z "$root" ]; then
        check "$unit names man:$page(1), which is $where" bash -c "man -w '$page' >/dev/null"
      else
        check "$unit names man:$page(1), which is $where" \
          test -s "$root$prefix/share/man/man1/$page.1.gz"
      fi
    done
  done
  for page in tvx tvxcfg tvxshow; do
    text=$(MANWIDTH=200 man -l "$root$prefix/share/man/man1/$page.1.gz" 2>/dev/null | sed 's/.\x08//g')
    for path in $(grep -o "$prefix/[A-Za-z0-9_./@-]*" <<<"$text" | sed 's/[.,]$//' | sort -u); do
      check "man $page names $path, which is $where" test -e "$root$path"
    done
  done
}

# A package for another architecture, unpacked, not installed: DEB ARCH.
foreign() {
  local deb=$1 arch=$2 root=$work/root
  local expected machine
  # The build's own architecture: its toolchain file's, or this machine's.
  expected=$(grep -ho 'TVX_DEB_ARCH [a-z0-9]*' \
    "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")" 2>/dev/null |
    cut -d' ' -f2 || true)
  [ -n "$expected" ] || expected=$(dpkg --print-architecture)
  echo "a package for $arch: unpacked and checked, not installed"
  check "its Architecture is the build's ($expected)" test "$arch" = "$expected"
  dpkg-deb -x "$deb" "$root"
  local data=$root$prefix/share/tvx
  for program in tvx tvxcfg tvxshow; do
    check "$prefix/bin/$program is in it" test -x "$root$prefix/bin/$program"
    machine=$(readelf -h "$root$prefix/bin/$program" | sed -n 's/^ *Machine: *//p')
    case $arch in
      armhf) want=ARM ;; arm64) want=AArch64 ;; s390x) want="IBM S/390" ;;
      amd64) want="Advanced Micro Devices X86-64" ;; *) want=? ;;
    esac
    check "$program is built for $want ($machine)" test "$machine" = "$want"
  done
  for f in "$data/TVX.CFG" "$data/TVXFRAME.ANS" "$data/board.conf.example"; do
    check "${f#"$root"} is in it" test -e "$f"
  done
  for unit in "${units[@]}"; do check "$unit is in it" test -s "$data/$unit"; done
  named_paths "$root" "in it"
  check "its Depends names the C library" bash -c "dpkg-deb -f '$deb' Depends | grep -q libc6"
  summary
}

deb=$(ls -t "$build"/tvx_*.deb 2>/dev/null | head -1 || true)
[ -n "$deb" ] || (cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/tvx_*.deb | head -1)
echo "package: $(basename "$deb"), depends on: $(dpkg-deb -f "$deb" Depends)"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
arch=$(dpkg-deb -f "$deb" Architecture)
if command -v lintian >/dev/null; then
  # Debian's own checker, pedantic: no error, no warning, no pedantic tag
  # (root is told it should not run it, which is no finding).
  findings=$(lintian --pedantic --display-info "$deb" 2>&1 |
    grep -v '^running with root privileges is not recommended!$' || true)
  check "lintian --pedantic reports no error, warning or pedantic tag" \
    bash -c "! grep -q '^[EWP]: ' <<<\"\$1\"" _ "$findings"
  [ -z "$findings" ] || echo "$findings"
else
  echo "lintian is not installed: the package was not checked by it"
fi

if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  foreign "$deb" "$arch"
  exit
fi

# The machine is left as it was found: a tvx package already installed is
# put back afterwards, from its own files, or the check does not install.
was=$(dpkg-query -W -f='${Status} ${Version}' tvx 2>/dev/null || true)
if [[ $was == "install ok installed"* ]]; then
  echo "tvx ${was##* } is installed here: the package is unpacked and checked, not installed"
  foreign "$deb" "$arch"
  exit
fi
echo "installing $(basename "$deb") for the check; it is removed again at the end"
dpkg -i "$deb" >/dev/null
dpkg -L tvx >"$work/files"
data=$prefix/share/tvx
for f in "$prefix/bin/tvx" "$prefix/bin/tvxcfg" "$prefix/bin/tvxshow" "$data/TVX.CFG" \
         "$data/TVXFRAME.ANS" "$data/board.conf.example"; do
  check "$f is installed" test -e "$f"
done
for unit in "${units[@]}"; do check "$unit is installed" test -s "$data/$unit"; done
named_paths "" "there"
for page in tvx tvxcfg tvxshow; do
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man -l $page gives no warnings" test -z "$warnings"
done
check "the service runs the packaged tvx" grep -qx "ExecStart=$prefix/bin/tvx -q" "$data/tvx.service"
check "tvxcfg's manual page copies the packaged TVX.CFG" bash -c \
  "man -l '$prefix/share/man/man1/tvxcfg.1.gz' 2>/dev/null | grep -qF '$data/TVX.CFG .'"

if command -v systemd-analyze >/dev/null; then
  mkdir "$work/units"
  for unit in tvx.service tvx.timer tvx.path; do cp "$data/$unit" "$work/units/"; done
  for unit in service timer path; do cp "$data/tvx@.$unit" "$work/units/tvx@board.$unit"; done
  verified=$(cd "$work/units" && systemd-analyze verify ./* 2>&1)
  check "systemd-analyze verify passes on every unit" test -z "$verified"
  [ -z "$verified" ] || echo "$verified"
  # The sandbox: each service rated 3.0 or safer.
  for unit in tvx.service tvx@board.service; do
    level=$(systemd-analyze security --offline=yes "$work/units/$unit" 2>/dev/null |
      sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    echo "$unit: exposure $level"
    check "$unit is rated 3.0 or safer ($level)" awk -v l="$level" 'BEGIN { exit !(l != "" && l <= 3.0) }'
  done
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

dpkg -P tvx >/dev/null
echo "removed the package again: the machine is as it was"
while read -r f; do
  if [ -f "$f" ]; then check "$f is removed with the package" false; fi
done <"$work/files"
summary
