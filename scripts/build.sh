#!/usr/bin/env bash
# Installs what is missing, builds the libraries and the examples (not the tests) and
# runs the examples.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"
configure build
cmake --build "$root/build" -j "$jobs" --target libs_examples
for ex in "$root"/build/examples/example_*; do
  [ -x "$ex" ] || continue
  echo "== $(basename "$ex")"
  "$ex"
done
