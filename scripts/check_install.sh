#!/usr/bin/env bash
# check_install.sh [BUILD_DIR]: installs the libraries built in BUILD_DIR (default build)
# into a temporary prefix, then builds examples/consumer against that prefix, with
# find_package and with pkg-config, and runs every program it built.
set -euo pipefail
source "$(dirname "$0")/common.sh"
dir=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$root/$dir" --prefix "$tmp/prefix" >/dev/null
libs=$(configured_libs "$dir")
echo "== installed package check: ${libs}"
cmake -S "$root/examples/consumer" -B "$tmp/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCONSUMER_LIBS="${libs// /;}" >/dev/null
cmake --build "$tmp/consumer" -j "$jobs"
for program in "$tmp"/consumer/consumer_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" >/dev/null
done
