#!/usr/bin/env bash
# tvx on boards that DOSBox itself keeps. DOSBox (headless) makes each board
# with md and copy from a staging drive, so the emulator decides every name
# and mode on disk; tvx runs by the README's DOSBox crontab line as cron
# would; then DOSBox reads the screen back through its DOS name (copy to the
# staging drive, dir into a file). The crontab line and the mount folders
# are read from the README, so the README is tested as written.
#
#   dosbox_test.sh README TVX MAKE_BOARD
set -uo pipefail
# A cross build's programs start only through the emulator, which the
# command lines this script runs as a sysop would (a shell, cron's line,
# tmux, DOSBox) do not name: the C++ tests run them through it instead.
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
command -v dosbox >/dev/null || { echo "dosbox is not installed: skipped"; exit 77; }
# A process group of its own, so that every DOSBox can be killed at the end:
# DOSBox ignores SIGTERM while a batch file loops.
if [ "$(ps -o pgid= $$ | tr -d ' ')" != "$$" ]; then exec setsid "$0" "$@"; fi
readme=$1 tvx=$(realpath "$2") make_board=$(realpath "$3")
work=$(mktemp -d)
cleanup() {
  for pid in $(pgrep -g $$); do [ "$pid" != $$ ] && kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/check.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
limit=${DOSBOX_SECONDS:-120}  # a hang guard for each DOSBox run, not a wait

# The README's DOSBox section and its crontab line, found by their marks.
section=$(readme_section dosbox "$readme")
cron=$(readme_block cron-dosbox "$readme" | sed 's/^0 \* \* \* \* //')
mount_c=$(grep -o 'mount c [^` ]*' <<<"$section" | head -1 | cut -d' ' -f3)
mount_d=$(grep -o 'mount d [^` ]*' <<<"$section" | head -1 | cut -d' ' -f3)
drive_d=$(grep -o 'TVX_DRIVE_D=[^` ]*' <<<"$section" | head -1)
check "the README has the DOSBox crontab line" test -n "$cron"
check "the README has DOSBox's mount of C:" test -n "$mount_c"
check "the README has a mount of D: and its variable" test -n "$mount_d" -a -n "$drive_d"
[ "$failures" -eq 0 ] || { summary; exit 1; }
mkdir "$work/bin" && cp "$tvx" "$work/bin/tvx"

# DOSBox with drives C:, S: (staging) and D:, running the batch file
# BATCH.BAT from S:, which ends DOSBox with exit.
dosbox_run() {  # CASE_ROOT [background]
  local root=$1 conf=$1/dosbox.conf
  printf '[autoexec]\nmount c "%s"\nmount s "%s"\nmount d "%s"\ncall s:\\BATCH.BAT\nexit\n' \
    "$root${mount_c#/home/bbs}" "$root/stage" "$root${mount_d#/home/bbs}" >"$conf"
  if [ "${2:-}" = background ]; then
    timeout -s KILL "$limit" dosbox -conf "$conf" -exit >"$root/dosbox.out" 2>&1 &
  else
    timeout -s KILL "$limit" dosbox -conf "$conf" -exit >"$root/dosbox.out" 2>&1
  fi
}
batch() {  # CASE_ROOT LINES...: the batch file, with DOS line ends
  local root=$1
  shift
  printf '%s\r\n' "$@" "exit" >"$root/stage/BATCH.BAT"
}
# Every file and folder of drives C: and D:, with mode, size and bytes.
tree() {
  local drives=("$1${mount_c#/home/bbs}" "$1${mount_d#/home/bbs}")
  find "${drives[@]}" -printf '%p %y %m %s\n' | sort
  find "${drives[@]}" -type f -exec md5sum {} + | sort
}

# A case: NAME DATA_DIR SCREEN_DIR SCREEN_FOLDER(DOS) MODE(new|replaced)
# SCREEN_FOLDER is where DOSBox makes the screens, and where tvx must write.
run_case() {
  local name=$1 data=$2 screens=$3 folder=$4 mode=$5
  local root=$work/$(tr 'A-Z' 'a-z' <<<"$name" | tr -c 'a-z0-9\n' _)
  mkdir -p "$root/stage" "$root${mount_c#/home/bbs}" "$root${mount_d#/home/bbs}" "$root/home"
  # The board's files, staged under DOS names for DOSBox to copy.
  printf '|TU' >"$root/template"
  local census
  census=$("$make_board" "$root/made" --users 25 --seed 7 --template "$root/template" \
    --data-dir "$data" --screen-dir "$screens")
  local total=${census##* }
  cp "$root/made/CONFIG.BBS" "$root/made/TVX.CFG" "$root/made/DATA/USER.LST" "$root/stage/"
  cp "$root/made/SCREENS/TVXFRAME.ANS" "$root/stage/"
  printf 'old screen' >"$root/stage/OLD.ANS"
  local setup=("c:" "md bbs" "md Bbs\\Data" "md $folder"
    "copy s:\\CONFIG.BBS c:\\BBS" "copy s:\\TVX.CFG c:\\BBS" "copy s:\\USER.LST c:\\BBS\\DATA"
    "copy s:\\TVXFRAME.ANS $folder")
  [ "$mode" = replaced ] && setup+=("copy s:\\OLD.ANS $folder\\TVX.ANS")
  local read_back=("copy $folder\\TVX.ANS s:\\OUT.ANS" "dir $folder > s:\\DIR.TXT")
  if [ "$mode" = replaced ]; then
    # DOSBox keeps running: it signals that the board is made, waits for
    # the host's go (seen through a rescan of S: only), then reads back.
    batch "$root" "${setup[@]}" "echo made > s:\\MADE.TXT" ":wait" "s:" "rescan" \
      "if not exist s:\\GO.TXT goto wait" "${read_back[@]}"
    dosbox_run "$root" background
    local dosbox=$!
    eventually test -e "$root/stage/MADE.TXT"
    check "$name: DOSBox made the board" test -e "$root/stage/MADE.TXT"
  else
    batch "$root" "${setup[@]}"
    dosbox_run "$root"
    check "$name: DOSBox made the board" test $? -eq 0
  fi
  local before after status
  before=$(tree "$root")
  local command=${cron//\/home\/bbs/$root}
  command=${command//\/usr\/local\/bin\/tvx/$work/bin/tvx}
  # Screens on D: need D:'s variable too, as the README says.
  [ "$screens" != "${screens#D:}" ] && command=${command/ TVX_DRIVE_C=/ ${drive_d//\/home\/bbs/$root} TVX_DRIVE_C=}
  env -i HOME="$root/home" PATH=/usr/bin:/bin SHELL=/bin/sh setsid sh -c "$command" </dev/null
  status=$?
  check "$name: the crontab line ends with status 0" test "$status" -eq 0
  after=$(tree "$root")
  # What changed on the drives: the screen, and nothing else.
  local changed
  changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | grep -Ev '/TVX\.ANS( |$)' || true)
  check "$name: only the screen changed" test -z "$changed"
  [ -z "$changed" ] || echo "$changed"
  local screen
  screen=$(find "$root" -path "$root/stage" -prune -o -name TVX.ANS -print)
  check "$name: the screen is where DOSBox keeps $folder, in upper case" test -n "$screen" -a "$(wc -l <<<"$screen")" -eq 1
  check "$name: its bytes are the board's count ($total)" test "$(cat "$screen" 2>/dev/null)" = "$total"
  if [ "$mode" = replaced ]; then
    touch "$root/stage/GO.TXT"
    wait "$dosbox"
    check "$name: the running DOSBox ended" test $? -eq 0
  else
    batch "$root" "${read_back[@]}"
    dosbox_run "$root"
    check "$name: DOSBox read it back" test $? -eq 0
  fi
  check "$name: DOSBox copies the new bytes" test "$(cat "$root/stage/OUT.ANS" 2>/dev/null)" = "$total"
  check "$name: DOSBox lists TVX.ANS with its size" \
    grep -Eq "^TVX +ANS +${#total} " "$root/stage/DIR.TXT"
}

run_case "a new screen" 'C:\BBS\DATA\' 'C:\BBS\SCREENS\' 'c:\BBS\SCREENS' new
run_case "a screen DOSBox made, replaced while DOSBox runs" 'C:\BBS\DATA\' 'C:\BBS\SCREENS\' \
  'c:\BBS\SCREENS' replaced
run_case "mixed-case folders in CONFIG.BBS" 'c:\Bbs\Data\' 'C:\bBS\Screens\' 'c:\BBS\SCREENS' new
run_case "screens on a second drive D:" 'C:\BBS\DATA\' 'D:\SCREENS\' 'd:\SCREENS' new
run_case "relative folders from C:\\BBS" 'DATA\' '..\BBS\SCREENS\' 'c:\BBS\SCREENS' new
run_case "a folder from C:'s current folder" '..\BBS\DATA\' 'C:SCREENS\' 'c:\BBS\SCREENS' replaced
summary
