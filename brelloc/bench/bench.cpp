// Single-key operations of the persistent map and set next to immer's CHAMP map and set
// and the standard unordered containers, all with the same hash function. Each
// operation has one body, run over every container through a small adaptor ("side"):
// N persistent inserts, construction from a list (immer: a transient), lookups that hit
// and miss in random order, deleting every key, iteration, live bytes per entry, and a
// word count that keeps every intermediate map alive until the next step.
//
// Rows are named Operation/side/key and registered side by side; run with
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/hash_map_strict.hpp"
#include "brelloc/hash_set.hpp"

#ifdef BRELLOC_BENCH_IMMER
#include <immer/map.hpp>
#include <immer/map_transient.hpp>
#include <immer/set.hpp>
#include <immer/set_transient.hpp>
#endif

#include "live_bytes.hpp"
#include "words.hpp"

namespace {

using u64 = std::uint64_t;
using str = std::string;

template <class K>
struct PlatformHash {
  std::size_t operator()(const K& k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};

template <class K>
K makeKey(std::mt19937_64& rng);
template <>
u64 makeKey<u64>(std::mt19937_64& rng) {
  return rng();
}
template <>
str makeKey<str>(std::mt19937_64& rng) {
  std::string s(16, ' ');
  for (char& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// N distinct keys, the same ones in a shuffled order, and N keys that are absent.
template <class K>
struct Data {
  std::vector<K> keys, shuffled, absent;
  std::vector<std::pair<K, u64>> pairs;
  explicit Data(std::size_t n) {
    std::mt19937_64 rng(42);
    std::unordered_set<K, PlatformHash<K>> seen;
    while (keys.size() < n) {
      K k = makeKey<K>(rng);
      if (seen.insert(k).second) keys.push_back(k);
    }
    while (absent.size() < n) {
      K k = makeKey<K>(rng);
      if (!seen.count(k)) absent.push_back(k);
    }
    shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (std::size_t i = 0; i < n; ++i) pairs.emplace_back(keys[i], i);
  }
  static const Data& get(std::size_t n) {
    static std::unordered_map<std::size_t, Data> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, Data(n)).first;
    return it->second;
  }
};

// ---- sides ----
//
// A side names its container type and gives: build (from the pairs, the fastest way
// the container offers), insert (persistent where the container is), has, erase,
// sum (iterates and adds up the values, or the elements of a set), and whether a
// copy costs time (then DeleteAll copies outside the timed part).

template <class K>
struct BrellocMap {
  using Map = brelloc::HashMap<K, u64>;
  static constexpr bool copyCosts = false;
  static Map build(const std::vector<std::pair<K, u64>>& ps) { return brelloc::fromList(ps); }
  static void insert(Map& m, const K& k, u64 v) { m = brelloc::insert(k, v, m); }
  static bool has(const Map& m, const K& k) { return brelloc::member(k, m); }
  static void erase(Map& m, const K& k) { m = brelloc::delete_(k, m); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (auto e : m) s += e.second;
    return s;
  }
};

template <class K>
struct StdMap {
  using Map = std::unordered_map<K, u64, PlatformHash<K>>;
  static constexpr bool copyCosts = true;
  static Map build(const std::vector<std::pair<K, u64>>& ps) { return Map(ps.begin(), ps.end()); }
  static void insert(Map& m, const K& k, u64 v) { m[k] = v; }
  static bool has(const Map& m, const K& k) { return m.count(k) != 0; }
  static void erase(Map& m, const K& k) { m.erase(k); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (const auto& e : m) s += e.second;
    return s;
  }
};

template <class K>
u64 elementValue(const K& k) {
  if constexpr (std::is_integral_v<K>) {
    return k;
  } else {
    return k.size();
  }
}

template <class K>
struct BrellocSet {
  using Map = brelloc::HashSet<K>;
  static constexpr bool copyCosts = false;
  static Map build(const std::vector<std::pair<K, u64>>& ps) {
    std::vector<K> ks;
    ks.reserve(ps.size());
    for (const auto& p : ps) ks.push_back(p.first);
    return brelloc::setFromList(ks);
  }
  static void insert(Map& m, const K& k, u64) { m = brelloc::insert(k, m); }
  static bool has(const Map& m, const K& k) { return brelloc::member(k, m); }
  static void erase(Map& m, const K& k) { m = brelloc::delete_(k, m); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (const K& k : m) s += elementValue(k);
    return s;
  }
};

template <class K>
struct StdSet {
  using Map = std::unordered_set<K, PlatformHash<K>>;
  static constexpr bool copyCosts = true;
  static Map build(const std::vector<std::pair<K, u64>>& ps) {
    Map m;
    for (const auto& p : ps) m.insert(p.first);
    return m;
  }
  static void insert(Map& m, const K& k, u64) { m.insert(k); }
  static bool has(const Map& m, const K& k) { return m.count(k) != 0; }
  static void erase(Map& m, const K& k) { m.erase(k); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (const K& k : m) s += elementValue(k);
    return s;
  }
};

#ifdef BRELLOC_BENCH_IMMER
template <class K>
struct ImmerMap {
  using Map = immer::map<K, u64, PlatformHash<K>>;
  static constexpr bool copyCosts = false;
  static Map build(const std::vector<std::pair<K, u64>>& ps) {
    auto t = Map().transient();
    for (const auto& [k, v] : ps) t.set(k, v);
    return t.persistent();
  }
  static void insert(Map& m, const K& k, u64 v) { m = m.set(k, v); }
  static bool has(const Map& m, const K& k) { return m.count(k) != 0; }
  static void erase(Map& m, const K& k) { m = m.erase(k); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (const auto& e : m) s += e.second;
    return s;
  }
};

template <class K>
struct ImmerSet {
  using Map = immer::set<K, PlatformHash<K>>;
  static constexpr bool copyCosts = false;
  static Map build(const std::vector<std::pair<K, u64>>& ps) {
    auto t = Map().transient();
    for (const auto& p : ps) t.insert(p.first);
    return t.persistent();
  }
  static void insert(Map& m, const K& k, u64) { m = m.insert(k); }
  static bool has(const Map& m, const K& k) { return m.count(k) != 0; }
  static void erase(Map& m, const K& k) { m = m.erase(k); }
  static u64 sum(const Map& m) {
    u64 s = 0;
    for (const K& k : m) s += elementValue(k);
    return s;
  }
};
#endif

// ---- bodies ----

template <class S, class K>
typename S::Map insertAll(const Data<K>& d) {
  typename S::Map m;
  for (std::size_t i = 0; i < d.keys.size(); ++i) S::insert(m, d.keys[i], u64(i));
  return m;
}

template <class S, class K>
void Insert(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(insertAll<S>(d));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class S, class K>
void FromList(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(S::build(d.pairs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class S, class K, bool Hit>
void Lookup(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const typename S::Map m = S::build(d.pairs);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    u64 found = 0;
    for (const K& k : probe) found += S::has(m, k);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class S, class K>
void LookupHit(benchmark::State& st) {
  Lookup<S, K, true>(st);
}
template <class S, class K>
void LookupMiss(benchmark::State& st) {
  Lookup<S, K, false>(st);
}

template <class S, class K>
void DeleteAll(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const typename S::Map full = S::build(d.pairs);
  for (auto _ : st) {
    if constexpr (S::copyCosts) st.PauseTiming();
    typename S::Map m = full;
    if constexpr (S::copyCosts) st.ResumeTiming();
    for (const K& k : d.shuffled) S::erase(m, k);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class S, class K>
void Iterate(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const typename S::Map m = S::build(d.pairs);
  for (auto _ : st) benchmark::DoNotOptimize(S::sum(m));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Live heap bytes held by a container built by N inserts, per entry (keys' own heap
// storage included).
template <class S, class K>
void Bytes(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  double perEntry = 0;
  for (auto _ : st) {
    const std::int64_t before = liveBytes.load();
    typename S::Map m = insertAll<S>(d);
    perEntry = static_cast<double>(liveBytes.load() - before) / static_cast<double>(d.keys.size());
    benchmark::DoNotOptimize(m);
  }
  st.counters["bytes_per_entry"] = perEntry;
}

// ---- word count ----
//
// The count map is updated persistently and the previous version stays alive until
// the next step replaces it (a snapshot a caller could keep); the words are those of
// words.hpp.

struct BrellocCount {
  using Map = brelloc::HashMap<std::string, u64>;
  static void add(Map& m, const std::string& w) {
    m = brelloc::strict::insertWith([](u64 a, u64 b) { return a + b; }, w, u64{1}, m);
  }
};
struct StdCount {
  using Map = std::unordered_map<std::string, u64, PlatformHash<std::string>>;
  static void add(Map& m, const std::string& w) { ++m[w]; }
};
#ifdef BRELLOC_BENCH_IMMER
struct ImmerCount {
  using Map = immer::map<std::string, u64, PlatformHash<std::string>>;
  static void add(Map& m, const std::string& w) {
    m = m.update(w, [](u64 c) { return c + 1; });
  }
};
#endif

template <class S>
void WordCount(benchmark::State& st) {
  const Words& ws = Words::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    typename S::Map m;
    for (const std::string& w : ws.text) S::add(m, w);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

// ---- registration: the sides of one operation next to each other ----

#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
#define ONE(op, side, label, K) BENCHMARK_TEMPLATE(op, side<K>, K)->Name(#op "/" label "/" #K)

#ifdef BRELLOC_BENCH_IMMER
#define IMMER_MAP(op, K) ONE(op, ImmerMap, "immer", K)->SIZES;
#define IMMER_SET(op, K) ONE(op, ImmerSet, "immer_set", K)->SIZES;
#define IMMER_COUNT BENCHMARK_TEMPLATE(WordCount, ImmerCount)->Name("WordCount/immer")->Arg(1000000)->Unit(benchmark::kMillisecond);
#else
#define IMMER_MAP(op, K)
#define IMMER_SET(op, K)
#define IMMER_COUNT
#endif

#define MAP_ROWS(op, K)                    \
  ONE(op, BrellocMap, "brelloc", K)->SIZES; \
  IMMER_MAP(op, K)                         \
  ONE(op, StdMap, "std", K)->SIZES;
#define SET_ROWS(op, K)                        \
  ONE(op, BrellocSet, "brelloc_set", K)->SIZES; \
  IMMER_SET(op, K)                             \
  ONE(op, StdSet, "std_set", K)->SIZES;

MAP_ROWS(Insert, u64)
MAP_ROWS(Insert, str)
MAP_ROWS(FromList, u64)
MAP_ROWS(FromList, str)
MAP_ROWS(LookupHit, u64)
MAP_ROWS(LookupHit, str)
MAP_ROWS(LookupMiss, u64)
MAP_ROWS(LookupMiss, str)
MAP_ROWS(DeleteAll, u64)
MAP_ROWS(DeleteAll, str)
MAP_ROWS(Iterate, u64)
MAP_ROWS(Iterate, str)
SET_ROWS(Insert, u64)
SET_ROWS(LookupHit, u64)
SET_ROWS(LookupMiss, u64)
SET_ROWS(Iterate, u64)

#undef SIZES
#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)
MAP_ROWS(Bytes, u64)
MAP_ROWS(Bytes, str)
SET_ROWS(Bytes, u64)

BENCHMARK_TEMPLATE(WordCount, BrellocCount)->Name("WordCount/brelloc")->Arg(1000000)->Unit(benchmark::kMillisecond);
IMMER_COUNT
BENCHMARK_TEMPLATE(WordCount, StdCount)->Name("WordCount/std")->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
