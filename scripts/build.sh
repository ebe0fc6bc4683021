#!/usr/bin/env bash
# Installs what is missing, builds the libraries and runs the examples.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"
configure_and_build build
for ex in "$root"/build/examples/example_*; do
  [ -x "$ex" ] || continue
  echo "== $(basename "$ex")"
  "$ex"
done
