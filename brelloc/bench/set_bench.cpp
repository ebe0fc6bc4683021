// The persistent set next to std::unordered_set (same hash function for both), over
// random uint64_t elements: N inserts, member hit and miss in random order, union and
// intersection of two sets sharing half their elements, and live bytes per element.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <unordered_set>
#include <vector>

#include "brelloc/hash_set.hpp"

#include "live_bytes.hpp"

namespace {

struct PlatformHash {
  std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_set<std::uint64_t, PlatformHash>;
using Set = brelloc::HashSet<std::uint64_t>;

// N elements, the same ones shuffled, N absent ones, and a second set's elements:
// half of the first set's, half new.
struct Data {
  std::vector<std::uint64_t> elems, shuffled, absent, other;
};

const Data& data(std::size_t n) {
  static std::vector<std::pair<std::size_t, Data>> cache;
  for (auto& [k, d] : cache)
    if (k == n) return d;
  std::mt19937_64 rng(42 + n);
  Data d;
  for (std::size_t i = 0; i < n; ++i) d.elems.push_back(rng());
  d.shuffled = d.elems;
  std::shuffle(d.shuffled.begin(), d.shuffled.end(), rng);
  for (std::size_t i = 0; i < n; ++i) d.absent.push_back(rng());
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

void SetInsert(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(buildSet(d.elems));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void StdInsert(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Std s;
    for (std::uint64_t x : d.elems) s.insert(x);
    benchmark::DoNotOptimize(s);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <bool Hit>
void SetMember(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Set s = buildSet(d.elems);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    std::size_t found = 0;
    for (std::uint64_t x : probe) found += brelloc::member(x, s);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <bool Hit>
void StdMember(benchmark::State& st) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  const Std s = buildStd(d.elems);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    std::size_t found = 0;
    for (std::uint64_t x : probe) found += s.count(x);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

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

template <class Build>
void bytesPerElement(benchmark::State& st, Build build) {
  const Data& d = data(static_cast<std::size_t>(st.range(0)));
  double per = 0;
  for (auto _ : st) {
    const std::int64_t before = liveBytes.load();
    auto s = build(d.elems);
    per = static_cast<double>(liveBytes.load() - before) / static_cast<double>(d.elems.size());
    benchmark::DoNotOptimize(s);
  }
  st.counters["bytes_per_element"] = per;
}
void SetBytes(benchmark::State& st) { bytesPerElement(st, buildSet); }
void StdBytes(benchmark::State& st) { bytesPerElement(st, buildStd); }

}  // namespace

// Each pair runs one side right after the other, so both see the same machine load.
#define PAIR(a, b)                                                           \
  BENCHMARK(a)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);    \
  BENCHMARK(b)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
PAIR(SetInsert, StdInsert);
PAIR(SetMember<true>, StdMember<true>);
PAIR(SetMember<false>, StdMember<false>);
PAIR(SetUnion, StdUnion);
PAIR(SetIntersection, StdIntersection);
BENCHMARK(SetBytes)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(StdBytes)->Arg(100000)->Arg(1000000)->Iterations(1);

BENCHMARK_MAIN();
