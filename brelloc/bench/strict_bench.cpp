// The strict interface next to the lazy one and std::unordered_map, random uint64_t
// keys: N persistent inserts, construction from a list, 2N combining inserts over
// N keys (f = +) and mapping every value (f = +1). The lazy forms are measured as
// they are and with every value forced afterwards. Run with repetitions; the rows
// are registered side by side so the sides interleave.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "brelloc/hash_map_strict.hpp"

namespace {

using Map = brelloc::HashMap<std::uint64_t, std::uint64_t>;
// Hashes std::unordered_map keys with orlith::hash in place of std::hash, so the rows compare
// containers rather than hash functions.
struct PlatformHash {
  std::size_t operator()(std::uint64_t k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_map<std::uint64_t, std::uint64_t, PlatformHash>;

struct Data {
  std::vector<std::uint64_t> keys;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  std::vector<std::uint64_t> twice;  // each key twice, in random order
  // The seed is fixed, so a given n yields the same keys in the same order on every run.
  explicit Data(std::size_t n) {
    std::mt19937_64 rng(7);
    std::unordered_map<std::uint64_t, int> seen;
    while (keys.size() < n) {
      const std::uint64_t k = rng();
      // A repeated draw is dropped, so the loop ends with exactly n distinct keys and InsertWith
      // meets each key exactly twice.
      if (seen.emplace(k, 0).second) keys.push_back(k);
    }
    for (std::size_t i = 0; i < n; ++i) pairs.emplace_back(keys[i], i);
    twice = keys;
    twice.insert(twice.end(), keys.begin(), keys.end());
    // Without the shuffle, the second half of the calls would revisit the keys in the order they
    // were first inserted.
    std::shuffle(twice.begin(), twice.end(), rng);
  }
  static const Data& get(std::size_t n) {
    static std::unordered_map<std::size_t, Data> cache;
    auto it = cache.find(n);
    // Built once per n and kept. Callers fetch it before their timing loop, and the reference
    // stays valid when the cache later rehashes.
    if (it == cache.end()) it = cache.emplace(n, Data(n)).first;
    return it->second;
  }
};

// Reading e.second evaluates a deferred value. The sum may wrap around, which is harmless because
// it only gives the reads a result to hand to DoNotOptimize.
std::uint64_t forceAll(const Map& m) {
  std::uint64_t s = 0;
  for (auto e : m) s += e.second;
  return s;
}

enum Side { Strict, Lazy, LazyForced, StdMap };

template <Side S>
void Insert(benchmark::State& st) {
  const Data& d = Data::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    if constexpr (S == StdMap) {
      Std m;
      for (std::size_t i = 0; i < d.keys.size(); ++i) m[d.keys[i]] = i;
      benchmark::DoNotOptimize(m);
    } else {
      Map m;
      for (std::size_t i = 0; i < d.keys.size(); ++i) {
        // The new map is built while m still holds the old one, so the nodes on the key's path are
        // copied rather than written in place.
        m = S == Strict ? brelloc::strict::insert(d.keys[i], std::uint64_t(i), m) : brelloc::insert(d.keys[i], std::uint64_t(i), m);
      }
      // The values went in already evaluated, so here forcing adds little more than a walk over
      // the map.
      if constexpr (S == LazyForced) benchmark::DoNotOptimize(forceAll(m));
      benchmark::DoNotOptimize(m);
    }
  }
}

template <Side S>
void FromList(benchmark::State& st) {
  const Data& d = Data::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    if constexpr (S == StdMap) {
      benchmark::DoNotOptimize(Std(d.pairs.begin(), d.pairs.end()));
    } else {
      Map m = S == Strict ? brelloc::strict::fromList(d.pairs) : brelloc::fromList(d.pairs);
      if constexpr (S == LazyForced) benchmark::DoNotOptimize(forceAll(m));
      benchmark::DoNotOptimize(m);
    }
  }
}

template <Side S>
void InsertWith(benchmark::State& st) {
  const Data& d = Data::get(static_cast<std::size_t>(st.range(0)));
  auto add = [](std::uint64_t a, std::uint64_t b) { return a + b; };
  for (auto _ : st) {
    if constexpr (S == StdMap) {
      Std m;
      // operator[] starts a missing key at 0, so key 5 goes to 5 and then 10, matching the other
      // sides.
      for (std::uint64_t k : d.twice) m[k] += k;
      benchmark::DoNotOptimize(m);
    } else {
      Map m;
      for (std::uint64_t k : d.twice) {
        // For key 5 the first call stores 5; the second stores 10 on the strict side and a
        // deferred 5 + 5 on the lazy one.
        m = S == Strict ? brelloc::strict::insertWith(add, k, k, m) : brelloc::insertWith(add, k, k, m);
      }
      if constexpr (S == LazyForced) benchmark::DoNotOptimize(forceAll(m));
      benchmark::DoNotOptimize(m);
    }
  }
}

template <Side S>
void Map_(benchmark::State& st) {
  const Data& d = Data::get(static_cast<std::size_t>(st.range(0)));
  const Map m = brelloc::fromList(d.pairs);
  const Std sm(d.pairs.begin(), d.pairs.end());
  auto inc = [](std::uint64_t v) { return v + 1; };
  for (auto _ : st) {
    if constexpr (S == StdMap) {
      // The increment works in place, so a fresh copy keeps sm unchanged between iterations; the
      // copying is part of the measured time.
      Std c = sm;
      for (auto& e : c) ++e.second;
      benchmark::DoNotOptimize(c);
    } else {
      Map r = S == Strict ? brelloc::strict::map(inc, m) : brelloc::map(inc, m);
      if constexpr (S == LazyForced) benchmark::DoNotOptimize(forceAll(r));
      benchmark::DoNotOptimize(r);
    }
  }
}

#define SIDES(fn, n)                                                     \
  BENCHMARK(fn<Strict>)->Arg(n)->Unit(benchmark::kMillisecond);     \
  BENCHMARK(fn<Lazy>)->Arg(n)->Unit(benchmark::kMillisecond);       \
  BENCHMARK(fn<LazyForced>)->Arg(n)->Unit(benchmark::kMillisecond); \
  BENCHMARK(fn<StdMap>)->Arg(n)->Unit(benchmark::kMillisecond)

SIDES(Insert, 1000000);
SIDES(FromList, 1000000);
// Half the size of the other rows, because twice holds two entries per key.
SIDES(InsertWith, 500000);  // 10^6 calls over 5*10^5 keys
SIDES(Map_, 1000000);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
