#!/usr/bin/env bash
# Runs the README's crontab lines for boards under a DOS emulator, as cron
# would (sh, a bare environment, no terminal), on boards laid out as each
# emulator keeps them: the screen must be written, with the board's count.
#
#   readme_cron_test.sh README TVX MAKE_BOARD
set -uo pipefail
readme=$1 tvx=$(realpath "$2") make_board=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

lines=$(sed -n '/^## Boards under a DOS emulator/,/^## /p' "$readme" | grep '^    0 \* \* \* \* ')
check "the README has both crontab lines" test "$(wc -l <<<"$lines")" -eq 2

printf '|TU' > "$work/template"
while IFS= read -r line; do
  command=${line#    0 \* \* \* \* }
  command=${command//\/usr\/bin\/tvx/$tvx}
  if [[ $command == *dosemu* ]]; then
    name=dosemu2 home=$work/home emulator=lower
    drive=$home/.dosemu/drive_c screen=$drive/bbs/screens/TVX.ANS
  else
    name=DOSBox home=$work/home
    command=${command//\/home\/bbs/$work/dosbox}
    emulator=upper drive=$work/dosbox/dos screen=$drive/BBS/SCREENS/TVX.ANS
  fi
  mkdir -p "$drive" "$home"
  census=$("$make_board" "$drive" --users 25 --seed 9 --emulator "$emulator" --template "$work/template")
  total=${census##* }
  env -i HOME="$home" PATH=/usr/bin:/bin SHELL=/bin/sh setsid sh -c "$command" </dev/null
  check "$name: the crontab line ends with status 0" test $? -eq 0
  check "$name: the screen holds the board's count ($total)" test "$(cat "$screen" 2>/dev/null)" = "$total"
done <<<"$lines"

summary
