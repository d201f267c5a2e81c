#!/usr/bin/env bash
# The sample screen as the community's renderer of ANSI screens shows it,
# against what a terminal shows for it: for counts of 1, 3 and 4 digits,
# ansilove's rendering of the generated screen must equal, pixel for pixel,
# ansilove's rendering of the cells an 80x25 terminal (tmux) shows for the
# same screen, written back as one positioned row each. A template that
# places its numbers in a way the two disagree on fails here.
#
#   ansilove_test.sh TVX MAKE_BOARD TVXSHOW EXAMPLES_DIR
set -uo pipefail
# A cross build's programs start only through the emulator, which the
# command lines this script runs as a sysop would (a shell, cron's line,
# tmux, DOSBox) do not name: the C++ tests run them through it instead.
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
tvx=$(realpath "$1") make_board=$(realpath "$2") tvxshow=$(realpath "$3") examples=$(realpath "$4")
for tool in ansilove tmux iconv; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

frame=$(python3 -c "import sys; d=open(sys.argv[1],'rb').read().split(b'\x1a')[0]; import re; print(len(re.findall(rb'\r(?!\n)', d)), len(re.findall(rb'\x1b\[\d*C', d)))" "$examples/TVXFRAME.ANS")
check "the template uses no bare CR and no cursor-forward" test "$frame" = "0 0"

bottom_row_shown() { tm capture-pane -p -t s 2>/dev/null | grep -q '╚'; }

# tmux's colour changes as whole PC attributes in the codes ansilove
# knows: bright as 1, a bright background as 5,
# each change from a reset (ansilove adds 1 twice when given it twice).
pc_colours() {
  perl -pe 'BEGIN { ($f, $b) = (37, 40) }
    s{\e\[([0-9;]*)m}{
      for my $n (split /;/, $1 eq "" ? "0" : $1) {
        if ($n == 0) { ($f, $b) = (37, 40) }
        elsif (($n >= 30 && $n <= 37) || ($n >= 90 && $n <= 97)) { $f = $n }
        elsif (($n >= 40 && $n <= 47) || ($n >= 100 && $n <= 107)) { $b = $n }
        elsif ($n == 39) { $f = 37 }
        elsif ($n == 49) { $b = 40 }
      }
      my @codes = (0);
      push @codes, $f >= 90 ? (1, $f - 60) : $f;
      push @codes, $b >= 100 ? (5, $b - 60) : $b;
      "\e[" . join(";", @codes) . "m"
    }ge'
}

# The terminal's cells, row by row, back as an ANSI screen in code page 437.
terminal_cells() {  # terminal_cells SCREEN OUT
  tm_new_server
  # One row more than the screen's: the preview's last line end goes there.
  tm new-session -d -x 80 -y 26 -s s "'$tvxshow' '$1'; tmux -L '$(sock)' -f /dev/null wait-for -S shown; exec sleep infinity"
  tm wait-for shown || return 1
  # tvxshow has ended; wait for tmux to have read all it wrote (its last row).
  eventually bottom_row_shown || return 1
  local size
  size=$(tm display -p -t s '#{pane_width}x#{pane_height}' 2>/dev/null)
  [ "$size" = 80x26 ] || { echo "the pane is $size"; return 1; }
  tm capture-pane -p -e -t s | awk 'NR <= 25 { printf "\033[%d;1H%s", NR, $0 }' | pc_colours |
    iconv -f UTF-8 -t CP437 > "$2"
}

for users in 8 400 3000; do
  board=$work/board-$users
  census=$("$make_board" "$board" --users "$users" --seed 3 --template "$examples/TVXFRAME.ANS")
  total=${census##* }
  cp "$examples/TVX.CFG" "$board/TVX.CFG"
  (cd "$board" && BBSDIR="$board/" "$tvx" >/dev/null </dev/null)
  screen=$board/SCREENS/TVX.ANS
  check "$users users: the screen is written" test -s "$screen"
  check "$users users: no SAUCE record and no Ctrl-Z in the screen" \
    bash -c "! grep -qa SAUCE00 '$screen' && ! tr -d -c '\032' < '$screen' | grep -q ."
  ansilove -o "$work/screen-$users.png" "$screen" >/dev/null 2>&1
  terminal_cells "$screen" "$work/cells-$users.ans"
  check "$users users: the terminal is 80 by 25" test -s "$work/cells-$users.ans"
  ansilove -o "$work/cells-$users.png" "$work/cells-$users.ans" >/dev/null 2>&1
  check "$users users ($total counted, ${#total} digits): ansilove draws what the terminal shows" \
    cmp -s "$work/screen-$users.png" "$work/cells-$users.png"
done

summary
