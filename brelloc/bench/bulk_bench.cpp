// Whole-map operations next to the same work on std::unordered_map (same hash
// function) and next to building the same result by single-key operations on the
// persistent map: union, intersection and difference of two maps sharing half
// their keys, filter, map, foldl' and iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "brelloc/hash_map.hpp"

namespace {

using Key = std::int64_t;
using Map = brelloc::HashMap<Key, Key>;

// Times whole-map operations in up to three forms: one bulk call, a loop of single-key steps on
// the persistent map, and the same loop on a standard hash map. The bodies fetch their operands
// from a shared cache before the timed loop starts, so building them is not measured. The cached
// operands are handed out as const and used by many rows, so a body that modifies a map works on
// its own copy or starts from an empty one. The forms of one operation are written to give the
// same entries, which is what makes their times comparable.
struct PlatformHash {
  std::size_t operator()(Key k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_map<Key, Key, PlatformHash>;

// Key number i, spread over the 64-bit range: random-looking keys.
Key keyOf(Key i) { return static_cast<Key>(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL); }

// Two maps of n keys each, half of them shared: key numbers [0, n) and [n/2, 3n/2).
struct Inputs {
  // For n = 4, a holds key numbers 0 to 3 and b holds 2 to 5. Their union has 6 entries, the
  // intersection 2 (numbers 2 and 3) and the difference a minus b also 2 (numbers 0 and 1).
  Map a, b;
  Std sa, sb;
};

// Builds the operands on the first request for a size and returns the stored ones afterwards; the
// library may call a benchmark body several times while it settles on an iteration count. Nodes of
// std::map do not move, so a reference returned earlier stays valid when another size is added.
const Inputs& inputs(std::int64_t n) {
  static std::map<std::int64_t, Inputs> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  Inputs in;
  std::vector<std::pair<Key, Key>> pa, pb;
  for (Key i = 0; i < n; ++i) {
    pa.emplace_back(keyOf(i), i);
    // Shared keys carry different values on the two sides, so it matters which operand a result
    // takes them from. With n = 4, key number 2 has value 2 in a, but value 0 in b, where it is
    // added at i = 0.
    pb.emplace_back(keyOf(i + n / 2), -i);
    in.sa.emplace(keyOf(i), i);
    in.sb.emplace(keyOf(i + n / 2), -i);
  }
  in.a = brelloc::fromList(pa);
  in.b = brelloc::fromList(pb);
  return cache.emplace(n, std::move(in)).first->second;
}

// ---- union ----

void BM_Union_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::union_(in.a, in.b));
}
void BM_Union_SingleKey(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Map acc = in.a;
    for (auto e : in.b) {
      // The membership test keeps the value already in acc, so for a shared key the entry from a
      // wins. Without it, insert would be given b's value for the shared half.
      if (!brelloc::member(e.first, acc)) acc = brelloc::insert(e.first, e.second, acc);
    }
    benchmark::DoNotOptimize(acc);
  }
}
void BM_Union_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    // The copy of all n entries is part of the measured time. The loop below changes acc in place,
    // and the cached map must stay intact for later iterations and rows.
    Std acc = in.sa;
    // try_emplace leaves an existing key's value alone, which gives the same preference for the
    // first operand as the membership test in the single-key form.
    for (const auto& [k, v] : in.sb) acc.try_emplace(k, v);
    benchmark::DoNotOptimize(acc);
  }
}

// ---- intersection ----

void BM_Intersection_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::intersection(in.a, in.b));
}
void BM_Intersection_SingleKey(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Map acc;
    for (auto e : in.a) {
      // Key and value both come from a; b is consulted for membership alone.
      if (brelloc::member(e.first, in.b)) acc = brelloc::insert(e.first, e.second, acc);
    }
    benchmark::DoNotOptimize(acc);
  }
}
void BM_Intersection_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Std acc;
    for (const auto& [k, v] : in.sa) {
      if (in.sb.count(k)) acc.emplace(k, v);
    }
    benchmark::DoNotOptimize(acc);
  }
}

// ---- difference ----

void BM_Difference_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::difference(in.a, in.b));
}
void BM_Difference_SingleKey(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Map acc = in.a;
    // Half of b's keys do not occur in a, so half of these deletions find nothing: at n = 100000,
    // 50000 remove an entry and 50000 miss.
    for (auto e : in.b) acc = brelloc::delete_(e.first, acc);
    benchmark::DoNotOptimize(acc);
  }
}
void BM_Difference_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Std acc = in.sa;
    for (const auto& kv : in.sb) acc.erase(kv.first);
    benchmark::DoNotOptimize(acc);
  }
}

// ---- filter and map over one map ----

void BM_Filter_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  // The values in a run from 0 to n - 1, so the predicate keeps half of them: 500000 of 1000000.
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::filter([](Key v) { return v % 2 == 0; }, in.a));
}
void BM_Filter_SingleKey(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Map acc = in.a;
    // The loop walks in.a while acc is being replaced, so the assignments do not disturb the
    // iteration.
    for (auto e : in.a) {
      if (e.second % 2 != 0) acc = brelloc::delete_(e.first, acc);
    }
    benchmark::DoNotOptimize(acc);
  }
}
void BM_Filter_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Std acc = in.sa;
    // erase_if is told what to remove, so its test is the negation of the one given to the bulk
    // filter.
    std::erase_if(acc, [](const auto& kv) { return kv.second % 2 != 0; });
    benchmark::DoNotOptimize(acc);
  }
}

// map stores a deferred f(v) per value; the Forced form also reads every value.
void BM_Map_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::map([](Key v) { return v + 1; }, in.a));
}
void BM_Map_BulkForced(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    // The map is made anew inside the timed loop, so each iteration has deferred values to force.
    // Made outside, later iterations could find them already evaluated.
    const Map m = brelloc::map([](Key v) { return v + 1; }, in.a);
    // The fold needs the actual numbers, which forces them. For n = 1000000 the values are 1 to
    // 1000000 and the sum is 500000500000, well within 64 bits.
    benchmark::DoNotOptimize(brelloc::foldlStrict([](Key acc, Key v) { return acc + v; }, Key{0}, m));
  }
}
void BM_Map_SingleKey(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Map acc = in.a;
    // Each key is already present, so this replaces values and the size stays n. Reading from in.a
    // rather than acc means that each value is raised exactly once.
    for (auto e : in.a) acc = brelloc::insert(e.first, e.second + 1, acc);
    benchmark::DoNotOptimize(acc);
  }
}
void BM_Map_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Std acc = in.sa;
    for (auto& kv : acc) kv.second += 1;
    benchmark::DoNotOptimize(acc);
  }
}

// ---- reading every entry ----

void BM_FoldlStrict_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::foldlStrict([](Key acc, Key v) { return acc + v; }, Key{0}, in.a));
}
void BM_Iterate_Bulk(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Key sum = 0;
    // Computes the same total as the strict fold above, 499999500000 for n = 1000000, but through
    // the iterator, so the two rows compare ways of walking one map.
    for (auto e : in.a) sum += e.second;
    benchmark::DoNotOptimize(sum);
  }
}
void BM_Iterate_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Key sum = 0;
    for (const auto& kv : in.sa) sum += kv.second;
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

// Expands to the tail of a registration chain, so it has to follow an arrow. The two-operand rows
// run at both sizes, the rows after BIG at the larger one alone.
#define SIZES Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Union_Bulk)->SIZES;
BENCHMARK(BM_Union_SingleKey)->SIZES;
BENCHMARK(BM_Union_UnorderedMap)->SIZES;
BENCHMARK(BM_Intersection_Bulk)->SIZES;
BENCHMARK(BM_Intersection_SingleKey)->SIZES;
BENCHMARK(BM_Intersection_UnorderedMap)->SIZES;
BENCHMARK(BM_Difference_Bulk)->SIZES;
BENCHMARK(BM_Difference_SingleKey)->SIZES;
BENCHMARK(BM_Difference_UnorderedMap)->SIZES;
#define BIG Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Filter_Bulk)->BIG;
BENCHMARK(BM_Filter_SingleKey)->BIG;
BENCHMARK(BM_Filter_UnorderedMap)->BIG;
BENCHMARK(BM_Map_Bulk)->BIG;
BENCHMARK(BM_Map_BulkForced)->BIG;
BENCHMARK(BM_Map_SingleKey)->BIG;
BENCHMARK(BM_Map_UnorderedMap)->BIG;
BENCHMARK(BM_FoldlStrict_Bulk)->BIG;
BENCHMARK(BM_Iterate_Bulk)->BIG;
BENCHMARK(BM_Iterate_UnorderedMap)->BIG;

BENCHMARK_MAIN();
