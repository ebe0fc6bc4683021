#!/usr/bin/env bash
# check_install.sh [BUILD_DIR]: installs the libraries built in BUILD_DIR (default build)
# into a temporary prefix, then builds examples/consumer against that prefix, with
# find_package and with pkg-config, and runs every program it built. Then it checks that
# taskarn reports the temporary prefix as its installation prefix, there and again after
# the whole prefix has moved.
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
if [ -x "$tmp/consumer/check_taskarn_paths" ]; then
  echo "== check_taskarn_paths"
  "$tmp/consumer/check_taskarn_paths" "$(realpath "$tmp/prefix")"
  lib=$(find "$tmp/prefix" -name 'libtaskarn.so*' -print -quit)
  libdir=${lib#"$tmp/prefix/"}
  libdir=${libdir%/*}
  mv "$tmp/prefix" "$tmp/moved"
  echo "== check_taskarn_paths, prefix moved"
  LD_LIBRARY_PATH="$tmp/moved/$libdir" "$tmp/consumer/check_taskarn_paths" "$(realpath "$tmp/moved")"
fi
