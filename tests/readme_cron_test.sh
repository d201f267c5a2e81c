#!/usr/bin/env bash
# Runs the README's crontab lines as cron would (sh, a bare environment with
# the account's HOME, no terminal) on boards laid out as each line expects:
# the general one and those for boards under a DOS emulator. Each runs as
# the current account and, under root, as an unprivileged account that owns
# the board, the way the README says to run them. The screen must hold the
# board's count; a success mails and logs nothing, a failure is mailed and
# logged, each line after the time of the run.
#
#   readme_cron_test.sh README TVX MAKE_BOARD
set -uo pipefail
# A cross build's programs start only through the emulator, which the
# command lines this script runs as a sysop would (a shell, cron's line,
# tmux, DOSBox) do not name: the C++ tests run them through it instead.
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
readme=$1 tvx=$(realpath "$2") make_board=$(realpath "$3")
source "$(dirname "$0")/check.sh"
work=$(mktemp -d -p "$(shared_tmpdir)")
trap 'rm -rf "$work"' EXIT
nobody=65534

# The README's crontab lines, each found by the mark before it.
lines=$(for mark in cron-general cron-dosemu cron-dosbox; do readme_block "$mark" "$readme"; done)
check "the README has its three crontab lines" test "$(grep -c '^0 \* \* \* \* ' <<<"$lines")" -eq 3
check "each names tvx where the plain install puts it" \
  test "$(grep -c ' /usr/local/bin/tvx -q ' <<<"$lines")" -eq 3

# Another account may not reach the build tree: tvx runs from a copy.
chmod 0755 "$work"
mkdir -m 0755 "$work/bin" && cp "$tvx" "$work/bin/tvx" && chmod 0755 "$work/bin/tvx"
printf '|TU' > "$work/template"

run_line() {  # LINE ACCOUNT
  local line=$1 account=$2 root=$work/$2
  local command=${line#0 \* \* \* \* }
  command=${command//\/usr\/local\/bin\/tvx/$work/bin/tvx}
  local name home=$root/home emulator="" board screen log
  if [[ $command == *dosemu* ]]; then
    name=dosemu2 emulator=lower board=$home/.dosemu/drive_c screen=$board/bbs/screens/TVX.ANS
    log=$home/tvx.log
  elif [[ $command == *TVX_DRIVE_C* ]]; then
    name=DOSBox emulator=upper
    command=${command//\/home\/bbs/$root/dosbox}
    board=$root/dosbox/dos screen=$board/BBS/SCREENS/TVX.ANS log=$root/dosbox/tvx.log
  else
    name=general
    command=${command//\/srv\/bbs/$root/srv/bbs}
    board=$root/srv/bbs screen=$board/SCREENS/TVX.ANS log=$home/tvx.log
  fi
  name="$name line, as $account"
  mkdir -p "$board" "$home"
  local census total
  if [ -n "$emulator" ]; then
    census=$("$make_board" "$board" --users 25 --seed 9 --emulator "$emulator" --template "$work/template")
  else
    census=$("$make_board" "$board" --users 25 --seed 9 --template "$work/template")
  fi
  total=${census##* }
  local as=()
  if [ "$account" = nobody ]; then
    chown -R "$nobody:$nobody" "$root"
    as=(setpriv --reuid=$nobody --regid=$nobody --clear-groups)
  fi
  rm -f "$log"  # two lines may share a home folder
  local mailed  # what cron would mail: all the line prints
  mailed=$(env -i HOME="$home" PATH=/usr/bin:/bin SHELL=/bin/sh "${as[@]}" setsid sh -c "$command" </dev/null 2>&1)
  check "$name: ends with status 0" test $? -eq 0
  check "$name: the screen holds the board's count ($total)" test "$(cat "$screen" 2>/dev/null)" = "$total"
  check "$name: a success mails nothing" test -z "$mailed"
  check "$name: and logs nothing" test ! -s "$log"
  if [ "$account" = nobody ]; then
    check "$name: the screen is the account's" test "$(stat -c %u "$screen")" = "$nobody"
  fi
  # A failure: mailed, and logged, each line after the time of the run.
  local config
  config=$(find "$board" "$home" -maxdepth 2 -iname tvx.cfg | head -n 1)
  mv "$config" "$config.away"
  mailed=$(env -i HOME="$home" PATH=/usr/bin:/bin SHELL=/bin/sh "${as[@]}" setsid sh -c "$command" </dev/null 2>&1)
  mv "$config.away" "$config"
  check "$name: a failure is mailed" grep -q "TVX.CFG not found.  Make sure this file is in the current dir." <<<"$mailed"
  check "$name: and logged as mailed" test "$(cat "$log" 2>/dev/null)" = "$mailed"
  check "$name: each line after the time of the run" \
    test -z "$(grep -Ev '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[-+][0-9:]{5} ' <<<"$mailed")"
}

accounts=(self)
if [ "$(id -u)" -eq 0 ]; then accounts+=(nobody); else echo "not root: the lines run as this account only"; fi
for account in "${accounts[@]}"; do
  mkdir -p "$work/$account" && chmod 0755 "$work/$account"
  while IFS= read -r line; do run_line "$line" "$account"; done <<<"$lines"
done
summary
