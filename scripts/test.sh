#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and taskarn's under ThreadSanitizer;
# then installs the libraries into a temporary prefix and builds and runs an outside
# project against the installed packages.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

configure build -DBUILD_TESTING=ON
# The sanitized tree runs each test program in shards, a process each, where the plain
# tree starts one process per test.
configure build-san -DBUILD_TESTING=ON -DLIBS_SANITIZE=address,undefined -DLIBS_BUILD_EXAMPLES=OFF \
  -DLIBS_TEST_SHARDS=8
# ThreadSanitizer: taskarn, whose threads start, wait for and stop the children (and
# orlith, which every tree builds). Sharded like the sanitized tree: a process starts,
# and ends, slower under this sanitizer too. 16 shards spread taskarn's sixteen long
# Robustness tests out (two at most in a shard today), so that no shard runs much longer
# than the others at the end of the run.
# The tests that start threads in a forked child run in a process of their own with
# options of their own (THREADS_AFTER_FORK in taskarn/tests/CMakeLists.txt).
tsan_libs=taskarn
configure build-tsan -DBUILD_TESTING=ON -DLIBS_SANITIZE=thread -DLIBS_LIBRARIES="${tsan_libs// /;}" \
  -DLIBS_BUILD_EXAMPLES=OFF -DLIBS_TEST_SHARDS=16

# The sanitized trees compile beside the plain one at a lower priority: they take the
# cores that the plain build leaves idle (its last long files, its links), then all of
# them while the plain tests run, which mostly wait for the children they start. (A
# limit on the load average would hold them back for a minute after the plain build
# ends, while the average catches up.) The ThreadSanitizer tree, a small one, starts
# building once the plain build is done, so that no more than two trees compile at once:
# with three, three times $jobs compilers of up to a gigabyte each share the cores and
# the memory, and the same compiles take longer. It runs its tests beside the sanitized
# ones at the end, on the cores that their last long shards leave idle, rather than
# beside the sanitized build, whose end the whole run waits for. Each tree's output is
# shown once it is done.
#
# Given no CMAKE_BUILD_PARALLEL_LEVEL, each tree runs $jobs jobs (every core), and the
# lower priority shares the cores out. Given one, no more than that many jobs run at
# once: the trees take turns, each building and then testing with all of them.
together=1
[ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || together=0

# beside NAME LOG COMMAND...: runs COMMAND (a function, too) at the lower priority with
# its output in LOG, in the background; when the trees take turns, `finish` runs it.
# `finish NAME LOG` waits for it, shows its output and gives its exit status.
declare -A pid command
beside() {
  local name=$1 log=$2
  shift 2
  printf -v "command[$name]" '%q ' "$@"
  if [ "$together" -eq 1 ]; then
    (renice -n 10 -p "$BASHPID" >/dev/null && "$@") >"$log" 2>&1 &
    pid[$name]=$!
  fi
}
finish() {
  local name=$1 log=$2 s=0
  if [ "$together" -eq 1 ]; then
    wait "${pid[$name]}" || s=$?
  else
    (renice -n 10 -p "$BASHPID" >/dev/null && eval "${command[$name]}") >"$log" 2>&1 || s=$?
  fi
  cat "$log"
  return "$s"
}

# The ThreadSanitizer tree's build, and its tests. A report ends the test's process at
# once (halt_on_error) with exit status 66, which fails the test.
tsan_build() {
  local targets=() lib
  for lib in $tsan_libs; do targets+=("$lib/all"); done
  cmake --build "$root/build-tsan" -j "$jobs" --target "${targets[@]}"
}
tsan_tests() {
  cd "$root/build-tsan" || return
  TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
    ctest --output-on-failure -j "$jobs" -L "^(${tsan_libs// /|})\$"
}

beside san "$root/build-san/build.log" cmake --build "$root/build-san" -j "$jobs"

build=0
cmake --build "$root/build" -j "$jobs" || build=$?
beside tsan "$root/build-tsan/build.log" tsan_build
tests=0
[ "$build" -ne 0 ] || (cd "$root/build" && ctest --output-on-failure -j "$jobs") || tests=$?
# The install check needs only the plain tree: it runs while the sanitized builds end.
install_log="$root/build/check_install.log"
install_check=""
installed=0
if [ "$build" -eq 0 ] && [ "$tests" -eq 0 ]; then
  if [ "$together" -eq 1 ]; then
    "$root/scripts/check_install.sh" build >"$install_log" 2>&1 &
    install_check=$!
  else
    "$root/scripts/check_install.sh" build >"$install_log" 2>&1 || installed=$?
  fi
fi
# Taking turns, the sanitized trees wait for a plain tree that works.
if [ "$together" -eq 0 ]; then
  [ "$build" -eq 0 ] || exit "$build"
  [ "$tests" -eq 0 ] || exit "$tests"
fi
san=0
finish san "$root/build-san/build.log" || san=$?
tsan=0
finish tsan "$root/build-tsan/build.log" || tsan=$?
[ -z "$install_check" ] || wait "$install_check" || installed=$?
[ "$build" -eq 0 ] || exit "$build"
[ "$tests" -eq 0 ] || exit "$tests"
[ "$san" -eq 0 ] || exit "$san"

# The ThreadSanitizer tests beside the sanitized ones, at the lower priority.
[ "$tsan" -ne 0 ] || beside tsan_tests "$root/build-tsan/test.log" tsan_tests
san_tests=0
(cd "$root/build-san" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs") || san_tests=$?
[ "$tsan" -ne 0 ] || finish tsan_tests "$root/build-tsan/test.log" || tsan=$?

cat "$install_log"
[ "$san_tests" -eq 0 ] || exit "$san_tests"
[ "$tsan" -eq 0 ] || exit "$tsan"
exit "$installed"
