#!/usr/bin/env bash
# Builds everything, tests included, in every build type with both
# compilers, warnings as errors, and reports each pair.
#
#   tools/build_matrix.sh [BUILD_ROOT]       build/matrix by default
set -uo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/matrix}
failed=0
mkdir -p "$root"
for cxx in g++ clang++; do
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    dir=$root/$cxx-$type
    if cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type" \
         -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$dir.log" 2>&1 &&
       cmake --build "$dir" >>"$dir.log" 2>&1; then
      echo "$cxx $type: built"
    else
      echo "$cxx $type: FAILED (see $dir.log)"
      grep -m5 -E 'error|warning' "$dir.log"
      failed=1
    fi
  done
done
exit $failed
