#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer; then installs the libraries into a
# temporary prefix and builds and runs an outside project against the installed packages.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

configure build -DBUILD_TESTING=ON
# The sanitized tree runs each test program in shards, a process each, where the plain
# tree starts one process per test.
configure build-san -DBUILD_TESTING=ON -DLIBS_SANITIZE=address,undefined -DLIBS_BUILD_EXAMPLES=OFF \
  -DLIBS_TEST_SHARDS=8

# The sanitized tree compiles beside the plain one at a lower priority: it takes the
# cores that the plain build leaves idle (its last long files, its links), then all of
# them while the plain tests run, which mostly wait for the children they start. (A
# limit on the load average would hold it back for a minute after the plain build ends,
# while the average catches up; the two builds together stay near 7 GB of memory.) Its
# output is shown once it is done.
nice -n 10 cmake --build "$root/build-san" -j "$jobs" >"$root/build-san/build.log" 2>&1 &
san_build=$!
build=0
cmake --build "$root/build" -j "$jobs" || build=$?
tests=0
[ "$build" -ne 0 ] || (cd "$root/build" && ctest --output-on-failure -j "$jobs") || tests=$?
# The install check needs only the plain tree: it runs while the sanitized build ends.
install_log="$root/build/check_install.log"
install_check=""
if [ "$build" -eq 0 ] && [ "$tests" -eq 0 ]; then
  "$root/scripts/check_install.sh" build >"$install_log" 2>&1 &
  install_check=$!
fi
san=0
wait "$san_build" || san=$?
cat "$root/build-san/build.log"
[ "$build" -eq 0 ] || exit "$build"
[ "$tests" -eq 0 ] || exit "$tests"
[ "$san" -eq 0 ] || exit "$san"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-san" && ctest --output-on-failure -j "$jobs")
unset ASAN_OPTIONS UBSAN_OPTIONS

installed=0
wait "$install_check" || installed=$?
cat "$install_log"
exit "$installed"
