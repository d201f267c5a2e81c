#!/usr/bin/env bash
# Renders the generated sample screen with ansilove: it must render, 80
# columns wide, and nothing after the template's Ctrl-Z (its SAUCE record)
# may reach the generated screen.
#
#   ansilove_test.sh TVX MAKE_BOARD EXAMPLES_DIR
set -uo pipefail
tvx=$1 make_board=$2 examples=$3
command -v ansilove >/dev/null || { echo "ansilove is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

"$make_board" "$work/board" --users 40 --seed 7 --template "$examples/TVXFRAME.ANS" >/dev/null
cp "$examples/TVX.CFG" "$work/board/TVX.CFG"
(cd "$work/board" && BBSDIR="$work/board/" "$tvx" >/dev/null </dev/null)
screen="$work/board/SCREENS/TVX.ANS"
check "the template carries a SAUCE record" grep -qa SAUCE00 "$examples/TVXFRAME.ANS"
check "no SAUCE record in the screen" bash -c "! grep -qa SAUCE00 '$screen'"
check "no Ctrl-Z in the screen" bash -c "! tr -d -c '\032' < '$screen' | grep -q ."
check "every code replaced" bash -c "! grep -qaE '\|(LP|DP|LC|LD|TU)' '$screen'"

ansilove -o "$work/screen.png" "$screen" >"$work/ansilove.log" 2>&1
check "ansilove renders the screen" test -s "$work/screen.png"
# The PNG header holds the width at bytes 16 to 19: 80 columns of 8 pixels.
width=$(od -An -tu1 -j16 -N4 "$work/screen.png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
check "80 columns wide (${width} pixels)" test "$width" = 640

summary
