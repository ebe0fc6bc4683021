#!/usr/bin/env bash
# include_cost.sh [-n RUNS] [-j JOBS] [HEADER...]: what including one public header costs.
#
# Compiles a file holding only `#include <HEADER>` with `g++ -std=c++20 -O2 -fsyntax-only`
# and takes the compiler's processor time (user + system), which stays meaningful on a
# busy machine where wall time does not. Each measurement of a header is paired with one
# of immer's `immer/map.hpp`, a persistent hash map of similar scope, taken just before
# it; RUNS rounds (default 5) give medians. Headers are the public ones of every library
# (<lib>/include/<lib>/, not internal/) and of orlith, or those named. JOBS (default 1)
# headers are measured at once; keep it well under the number of idle cores.
#
# immer is looked for in $IMMER_DIR, then in shared/peers/immer beside the repository (or
# beside the worktree's parent); without it the table has no ratio column.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
jobs=1
while getopts n:j: opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-j JOBS] [HEADER...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cxx=${CXX:-g++}

libs=(orlith brelloc taskarn zindrel kelvane corvex distrel)
includes=()
for lib in "${libs[@]}"; do includes+=("-I$root/$lib/include"); done

immer=${IMMER_DIR:-}
if [ -z "$immer" ]; then
  for dir in "$root/../shared/peers/immer" "$root/../../shared/peers/immer"; do
    if [ -f "$dir/immer/map.hpp" ]; then immer=$(cd "$dir" && pwd); break; fi
  done
fi
if [ -n "$immer" ] && [ ! -f "$immer/immer/map.hpp" ]; then
  echo "IMMER_DIR=$immer holds no immer/map.hpp" >&2
  exit 2
fi

headers=("$@")
if [ ${#headers[@]} -eq 0 ]; then
  for lib in "${libs[@]}"; do
    while IFS= read -r h; do headers+=("${h#"$root/$lib/include/"}"); done < <(
      find "$root/$lib/include/$lib" -name '*.hpp' -not -path '*/internal/*' | sort)
  done
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'kill $(jobs -p) 2>/dev/null; exit 130' INT TERM

# cpu_seconds FILE: the compiler's user + system time for FILE, in seconds.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$cxx" -std=c++20 -O2 -fsyntax-only "${includes[@]}" ${immer:+"-I$immer"} \
        "$1" >/dev/null 2>"$1.err"; } 2>&1) || { echo fails; return 0; }
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.3f\n", p[1] + p[2] }'
}

# measure INDEX HEADER: RUNS pairs (immer, header); writes INDEX.times as
# "immer header" lines.
measure() {
  local src=$tmp/$1.cpp peer=$tmp/$1.peer.cpp r
  printf '#include <%s>\n' "$2" >"$src"
  printf '#include <immer/map.hpp>\n' >"$peer"
  for ((r = 0; r < runs; r++)); do
    if [ -n "$immer" ]; then printf '%s ' "$(cpu_seconds "$peer")"; else printf -- '- '; fi
    cpu_seconds "$src"
  done >"$tmp/$1.times"
}

echo "compiler: $("$cxx" --version | head -1); -std=c++20 -O2 -fsyntax-only; $runs runs, $jobs at once"
echo "load: $(uptime | sed 's/.*load average: //')"
running=0
for i in "${!headers[@]}"; do
  measure "$i" "${headers[$i]}" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peer_median=-
if [ -n "$immer" ]; then
  peer_median=$(cat "$tmp"/*.times | awk '{ print $1 }' | median)
fi
printf '%-48s %8s %7s\n' header seconds "x immer"
if [ -n "$immer" ]; then printf '%-48s %8s %7s\n' immer/map.hpp "$peer_median" 1.00; fi
for i in "${!headers[@]}"; do
  m=$(awk '{ print $2 }' "$tmp/$i.times" | median)
  if grep -q fails "$tmp/$i.times"; then
    printf '%-48s %8s %7s\n' "${headers[$i]}" fails -
    failed=1
    continue
  elif [ -n "$immer" ]; then
    ratio=$(awk -v a="$m" -v b="$peer_median" 'BEGIN { printf "%.2f", a / b }')
  else
    ratio=-
  fi
  printf '%-48s %8s %7s\n' "${headers[$i]}" "$m" "$ratio"
done
[ -n "$immer" ] || echo "immer/map.hpp not found (set IMMER_DIR): no ratios"
if [ -n "${failed:-}" ]; then
  echo "some headers do not compile on their own" >&2
  exit 1
fi
