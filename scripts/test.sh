#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer; then installs the libraries into a
# temporary prefix and builds and runs an outside project against the installed packages.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

configure_and_build build -DBUILD_TESTING=ON

# The sanitized tree compiles while the plain tests run: those mostly wait for the
# children they start, so the two overlap well. Its output is shown once it is done.
configure build-san -DBUILD_TESTING=ON -DLIBS_SANITIZE=address,undefined -DLIBS_BUILD_EXAMPLES=OFF
cmake --build "$root/build-san" -j "$jobs" >"$root/build-san/build.log" 2>&1 &
san_build=$!
tests=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || tests=$?
build=0
wait "$san_build" || build=$?
cat "$root/build-san/build.log"
[ "$tests" -eq 0 ] || exit "$tests"
[ "$build" -eq 0 ] || exit "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-san" && ctest --output-on-failure -j "$jobs")
unset ASAN_OPTIONS UBSAN_OPTIONS

"$root/scripts/check_install.sh" build
