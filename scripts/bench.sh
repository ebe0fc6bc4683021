#!/usr/bin/env bash
# Builds Release with the benchmarks and runs them all; pass library names to run only those.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"
configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLIBS_BUILD_BENCH=ON
libs=("$@")
[ ${#libs[@]} -gt 0 ] || read -r -a libs <<<"$(configured_libs build-bench)"
for lib in "${libs[@]}"; do
  for b in "$root"/build-bench/"$lib"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true
  done
done
