#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

configure_and_build build
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

configure_and_build build-san -DSANITIZE=address,undefined
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-san" && ctest --output-on-failure -j "$jobs" --timeout 900)
