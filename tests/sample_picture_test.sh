#!/usr/bin/env bash
# The README's picture of the sample screen is what the demo makes: the
# demo's board, as tools/demo.sh lays it out, run through tvx, then drawn
# by tvxshow --png, must give docs/sample-screen.png byte for byte. Made
# anew, after a change to the screen, with the same two steps.
#
#   sample_picture_test.sh TVX MAKE_BOARD TVXSHOW SOURCE_DIR
set -uo pipefail
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
tvx=$(realpath "$1") make_board=$(realpath "$2") tvxshow=$(realpath "$3") source=$(realpath "$4")
source "$(dirname "$0")/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$source/tools/demo.sh" "$tvx" "$make_board" "$tvxshow" "$source/examples" "$work/board" >/dev/null
errors=$("$tvxshow" --png "$work/board/SCREENS/TVX.ANS" "$work/screen.png" 2>&1)
if grep -q "built without libansilove" <<<"$errors"; then
  echo "skipped: tvxshow was built without libansilove"
  exit 77
fi
check "tvxshow draws the demo's screen" test -s "$work/screen.png"
check "docs/sample-screen.png is the demo's screen, as tvxshow --png draws it" \
  cmp -s "$work/screen.png" "$source/docs/sample-screen.png"
summary
