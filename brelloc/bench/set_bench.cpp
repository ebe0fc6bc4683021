// Whole-set operations of the persistent set next to std::unordered_set (same hash
// function for both), over random uint64_t elements: union and intersection of two sets
// sharing half their elements. The single-element operations (insert, member, bytes)
// are rows of brelloc_bench, next to immer's set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

#include "brelloc/hash_set.hpp"

namespace {

struct PlatformHash {
  std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_set<std::uint64_t, PlatformHash>;
using Set = brelloc::HashSet<std::uint64_t>;

// N elements and a second set's elements: half of the first set's, half new.
struct Data {
  std::vector<std::uint64_t> elems, other;
};

const Data& data(std::size_t n) {
  static std::vector<std::pair<std::size_t, Data>> cache;
  for (auto& [k, d] : cache)
    if (k == n) return d;
  std::mt19937_64 rng(42 + n);
  Data d;
  for (std::size_t i = 0; i < n; ++i) d.elems.push_back(rng());
  for (std::size_t i = 0; i < n; ++i) d.other.push_back(i % 2 ? d.elems[i] : rng());
  cache.emplace_back(n, std::move(d));
  return cache.back().second;
}

Set buildSet(const std::vector<std::uint64_t>& xs) {
  Set s;
  for (std::uint64_t x : xs) s = brelloc::insert(x, s);
  return s;
}
Std buildStd(const std::vector<std::uint64_t>& xs) { return Std(xs.begin(), xs.end()); }

void SetUnion(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Set a = buildSet(d.elems), b = buildSet(d.other);
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::union_(a, b));
}
void StdUnion(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Std a = buildStd(d.elems), b = buildStd(d.other);
  for (auto _ : st) {
    Std r = a;
    r.insert(b.begin(), b.end());
    benchmark::DoNotOptimize(r);
  }
}

void SetIntersection(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Set a = buildSet(d.elems), b = buildSet(d.other);
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::intersection(a, b));
}
void StdIntersection(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Std a = buildStd(d.elems), b = buildStd(d.other);
  for (auto _ : st) {
    Std r;
    for (std::uint64_t x : a)
      if (b.count(x)) r.insert(x);
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

// Each pair runs one side right after the other, so both see the same machine load.
#define PAIR(a, b)                                                           \
  BENCHMARK(a)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);    \
  BENCHMARK(b)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
PAIR(SetUnion, StdUnion);
PAIR(SetIntersection, StdIntersection);

BENCHMARK_MAIN();
