#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer; then installs the libraries into a
# temporary prefix and builds and runs an outside project against the installed packages.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

configure_and_build build -DBUILD_TESTING=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

configure_and_build build-san -DBUILD_TESTING=ON -DLIBS_SANITIZE=address,undefined
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-san" && ctest --output-on-failure -j "$jobs")
unset ASAN_OPTIONS UBSAN_OPTIONS

"$root/scripts/check_install.sh" build
