#!/usr/bin/env bash
# The sources keep the project's format (.clang-format): a change that
# drifts from it fails here. Skips where clang-format is not installed.
#
#   format_test.sh SOURCE_DIR
set -uo pipefail
command -v clang-format >/dev/null || { echo "clang-format is not installed: skipped"; exit 77; }
cd "$1" || exit 1
mapfile -t files < <(find config console editor generator preview runtime tests tools bench fuzz \
  -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${files[@]}"
