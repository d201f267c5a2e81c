#!/bin/sh
# Lays out the sample board, runs tvx on it and shows the generated screen.
set -eu
tvx=$1 make_board=$2 tvxshow=$3 examples=$4 board=$5

rm -rf "$board"
expected=$("$make_board" "$board" --users 40 --seed 7 --template "$examples/TVXFRAME.ANS")
cp "$examples/TVX.CFG" "$board/TVX.CFG"
cd "$board"
status=0
BBSDIR="$board/" "$tvx" || status=$?
echo "tvx exit status: $status"
[ "$status" -eq 0 ] || exit "$status"
"$tvxshow" "$board/SCREENS/TVX.ANS"
echo "the sample board holds: $expected"
