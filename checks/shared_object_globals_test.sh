#!/usr/bin/env bash
# shared_object_globals_test.sh LIBRARY.so SOURCE.cpp
#
# Runs shared_object_globals.sh on a shared object built from SOURCE.cpp alone and
# compares its verdict with what the source's comments expect:
#   // expect: pass        the check passes (exit status 0)
#   // expect: fail        the check fails (exit status 1)
#   // prints: <line>      a line of the check's output, whole (leading spaces count)
# The sources under shared_object_globals/ are the cases, one shared object each.
set -euo pipefail

so=$1 source=$2
check="$(dirname "$0")/shared_object_globals.sh"

expect=$(sed -n 's|^// expect: ||p' "$source")
case $expect in
  pass) want=0 ;;
  fail) want=1 ;;
  *) echo "$source: no '// expect: pass' or '// expect: fail' line" >&2; exit 2 ;;
esac

status=0
output=$("$check" "$so" 2>&1) || status=$?
ok=1
if [ "$status" -ne "$want" ]; then
  echo "expected the check to $expect (exit status $want), but it exited with $status"
  ok=0
fi
while IFS= read -r line; do
  if ! grep -qxF -- "$line" <<<"$output"; then
    echo "expected the line: $line"
    ok=0
  fi
done < <(sed -n 's|^// prints: ||p' "$source")
if [ "$ok" -eq 0 ]; then
  echo "the check's output:"
  echo "$output"
  exit 1
fi
