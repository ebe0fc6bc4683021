#!/usr/bin/env bash
# The README's word-count table: runs brelloc_word_count and brelloc_word_count_O0 in
# rounds, each round running every row once (the order turned by one each round, so
# that no row always runs first), and prints for each row the median CPU time of the
# rounds with the smallest and the largest, the median of the per-round ratios to
# strict at -O2 with their range, and the median peak memory of the process.
#
#   brelloc/bench/word_count.sh [ROUNDS] [BUILD_DIR]
#
# ROUNDS is 7 by default. BUILD_DIR (default build-bench, the tree of scripts/bench.sh)
# is configured as scripts/bench.sh does when it has not been, and the two programs are
# built there first. The immer row runs when the tree found immer's headers.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
rounds=${1:-7}
build=${2:-build-bench}
[[ $build = /* ]] || build=$root/$build
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLIBS_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target brelloc_word_count brelloc_word_count_O0 >/dev/null
bin=$build/brelloc/bench

rows=("strict O2" "strict O0" "lazy O2" "immer O2" "std O2")
if ! "$bin/brelloc_word_count" immer >/dev/null 2>&1; then
  echo "immer row left out: the tree has no immer headers (-DBRELLOC_IMMER_DIR=...)" >&2
  rows=("strict O2" "strict O0" "lazy O2" "std O2")
fi

raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
n=${#rows[@]}
for ((r = 0; r < rounds; r++)); do
  echo "round $((r + 1)): load $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 0; i < n; i++)); do
    row=${rows[$(((i + r) % n))]}
    read -r mode opt <<<"$row"
    prog=$bin/brelloc_word_count
    [ "$opt" = O0 ] && prog=${prog}_O0
    line=$("$prog" "$mode")
    echo "  $opt $line"
    echo "$r $mode-$opt $line" >>"$raw"
  done
done

# Columns of $raw: round, row, then key=value fields.
awk -v order="${rows[*]}" '
  function val(field) { sub(/^[^=]*=/, "", field); return field + 0 }
  function sort(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  }
  function median(a, k) { sort(a, k); return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
  {
    cpu[$2, $1] = val($4); peak[$2, $1] = val($6); rounds[$1] = 1
  }
  END {
    split(order, w, " ")
    nrows = 0
    for (i = 1; i in w; i += 2) names[++nrows] = w[i] "-" w[i + 1]
    printf "%-10s %-24s %-30s %s\n", "row", "CPU s, median (min-max)", "/ strict-O2, median (min-max)", "peak MiB, median"
    for (i = 1; i <= nrows; i++) {
      k = 0
      for (r in rounds) { k++; c[k] = cpu[names[i], r]; q[k] = cpu[names[i], r] / cpu["strict-O2", r]; p[k] = peak[names[i], r] }
      m = median(c, k); lo = c[1]; hi = c[k]
      mq = median(q, k); qlo = q[1]; qhi = q[k]
      mp = median(p, k)
      printf "%-10s %-24s %-30s %.0f\n", names[i], sprintf("%.2f (%.2f-%.2f)", m, lo, hi),
             sprintf("%.2fx (%.2f-%.2f)", mq, qlo, qhi), mp / 1024
    }
  }' "$raw"
