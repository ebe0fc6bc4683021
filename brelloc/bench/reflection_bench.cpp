// The map's capabilities next to the plainest equivalent work: deep evaluation
// against reading every key and value of a std::unordered_map; the generic
// one-level identity transformation against fromList(toList(m)); source rendering
// and printing against writing the pairs with std::to_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brelloc/data.hpp"
#include "brelloc/hash_map.hpp"
#include "brelloc/lift.hpp"
#include "brelloc/nfdata.hpp"

namespace {

using Key = std::uint64_t;
using Map = brelloc::HashMap<Key, Key>;

// Compares generic operations on the persistent map with simple loops or a list round trip that
// touch the same number of entries. A persistent and a standard map with equal contents are built
// once per size, outside the timed loops, and then only read. The baselines do less than the
// operations beside them, so they serve as a lower mark and not as an equivalent result.
struct PlatformHash {
  std::size_t operator()(Key k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_map<Key, Key, PlatformHash>;

// The multiplier is odd, so distinct numbers give distinct keys modulo 2^64. Unsigned arithmetic
// wraps by definition: keyOf(2) is 0x3C6EF372FE94F82A, the low 64 bits of the product.
Key keyOf(Key i) { return i * 0x9E3779B97F4A7C15ULL; }

struct Inputs {
  Map m;
  Std s;
};
const Inputs& inputs(std::int64_t n) {
  static std::map<std::int64_t, Inputs> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  Inputs in;
  std::vector<std::pair<Key, Key>> ps;
  for (Key i = 0; i < static_cast<Key>(n); ++i) {
    ps.emplace_back(keyOf(i), i);
    in.s.emplace(keyOf(i), i);
  }
  in.m = brelloc::fromList(ps);
  // The finished maps are moved into the cache, and the reference to the stored entry survives
  // later insertions for other sizes.
  return cache.emplace(n, std::move(in)).first->second;
}

void BM_Rnf_Map(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(orlith::rnf(in.m));
}
void BM_Rnf_UnorderedMapRead(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    Key sum = 0;
    // Combining k and v makes the loop read both fields of an entry; a sum that wraps is harmless,
    // as its value is not checked.
    for (const auto& [k, v] : in.s) sum += k ^ v;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_GmapTIdentity_Map(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  // The parameter is generic because the transformation may pass parts of different types; each is
  // returned as a copy.
  for (auto _ : st) benchmark::DoNotOptimize(orlith::gmapT([](const auto& x) { return x; }, in.m));
}
void BM_GmapTIdentity_FromListToList(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  // The list is built and consumed inside the timed loop, so both directions count.
  for (auto _ : st) benchmark::DoNotOptimize(brelloc::fromList(brelloc::toList(in.m)));
}

void BM_LiftPprint_Map(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  // Building the source representation and printing it are timed together.
  for (auto _ : st) benchmark::DoNotOptimize(orlith::pprint(orlith::lift(in.m)));
}
void BM_LiftPprint_ToChars(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    std::string out;
    char buf[24];
    // This walks the standard map, so the lines may come in a different order from the persistent
    // map's output.
    for (const auto& [k, v] : in.s) {
      out.append(buf, std::to_chars(buf, buf + sizeof buf, k).ptr);
      out += ' ';
      out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      out += '\n';
    }
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_Rnf_Map)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rnf_UnorderedMapRead)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmapTIdentity_Map)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmapTIdentity_FromListToList)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiftPprint_Map)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiftPprint_ToChars)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
