// The persistent map next to std::unordered_map (same hash function for both):
// N inserts, construction from a list, lookups that hit and miss in random order,
// deleting every key, iteration, and live bytes per entry.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "brelloc/hash_map.hpp"

#ifdef BRELLOC_BENCH_IMMER
#include <immer/map.hpp>
#include <immer/map_transient.hpp>
#endif

#include "live_bytes.hpp"

namespace {

template <class K>
struct PlatformHash {
  std::size_t operator()(const K& k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};

template <class K>
using Std = std::unordered_map<K, std::uint64_t, PlatformHash<K>>;
template <class K>
using Persistent = brelloc::HashMap<K, std::uint64_t>;

template <class K>
K makeKey(std::mt19937_64& rng);
template <>
std::uint64_t makeKey<std::uint64_t>(std::mt19937_64& rng) {
  return rng();
}
template <>
std::string makeKey<std::string>(std::mt19937_64& rng) {
  std::string s(16, ' ');
  for (char& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// N distinct keys, the same ones in a shuffled order, and N keys that are absent.
template <class K>
struct Data {
  std::vector<K> keys, shuffled, absent;
  std::vector<std::pair<K, std::uint64_t>> pairs;
  explicit Data(std::size_t n) {
    std::mt19937_64 rng(42);
    Std<K> seen;
    while (keys.size() < n) {
      K k = makeKey<K>(rng);
      if (seen.emplace(k, 0).second) keys.push_back(k);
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

template <class K>
Persistent<K> persistentOf(const Data<K>& d) {
  return brelloc::fromList(d.pairs);
}
template <class K>
Std<K> stdOf(const Data<K>& d) {
  return Std<K>(d.pairs.begin(), d.pairs.end());
}

template <class K>
void Insert_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Persistent<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m = brelloc::insert(d.keys[i], std::uint64_t(i), m);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void Insert_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Std<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m[d.keys[i]] = i;
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class K>
void FromList_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(persistentOf(d));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void FromList_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(stdOf(d));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class K, bool Hit>
void Lookup_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Persistent<K> m = persistentOf(d);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    std::uint64_t found = 0;
    for (const K& k : probe) found += brelloc::member(k, m);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K, bool Hit>
void Lookup_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Std<K> m = stdOf(d);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    std::uint64_t found = 0;
    for (const K& k : probe) found += m.count(k);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class K>
void DeleteAll_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Persistent<K> full = persistentOf(d);
  for (auto _ : st) {
    Persistent<K> m = full;
    for (const K& k : d.shuffled) m = brelloc::delete_(k, m);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void DeleteAll_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Std<K> full = stdOf(d);
  for (auto _ : st) {
    st.PauseTiming();
    Std<K> m = full;
    st.ResumeTiming();
    for (const K& k : d.shuffled) m.erase(k);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class K>
void Iterate_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Persistent<K> m = persistentOf(d);
  for (auto _ : st) {
    std::uint64_t sum = 0;
    for (auto e : m) sum += e.second;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void Iterate_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Std<K> m = stdOf(d);
  for (auto _ : st) {
    std::uint64_t sum = 0;
    for (const auto& e : m) sum += e.second;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Live bytes held by a map built by N inserts, per entry (keys' own heap storage included).
template <class K>
void Bytes_Brelloc(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  double perEntry = 0;
  for (auto _ : st) {
    const std::int64_t before = liveBytes.load();
    Persistent<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m = brelloc::insert(d.keys[i], std::uint64_t(i), m);
    perEntry = static_cast<double>(liveBytes.load() - before) / static_cast<double>(d.keys.size());
  }
  st.counters["bytes_per_entry"] = perEntry;
}
template <class K>
void Bytes_Std(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  double perEntry = 0;
  for (auto _ : st) {
    const std::int64_t before = liveBytes.load();
    Std<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m[d.keys[i]] = i;
    perEntry = static_cast<double>(liveBytes.load() - before) / static_cast<double>(d.keys.size());
  }
  st.counters["bytes_per_entry"] = perEntry;
}


#ifdef BRELLOC_BENCH_IMMER
// immer's CHAMP map with the same hash; its transient is the counterpart of fromList.
template <class K>
using Immer = immer::map<K, std::uint64_t, PlatformHash<K>>;

template <class K>
Immer<K> immerOf(const Data<K>& d) {
  auto t = Immer<K>().transient();
  for (const auto& [k, v] : d.pairs) t.set(k, v);
  return t.persistent();
}

template <class K>
void Insert_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Immer<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m = m.set(d.keys[i], std::uint64_t(i));
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void FromList_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(immerOf(d));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K, bool Hit>
void Lookup_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Immer<K> m = immerOf(d);
  const auto& probe = Hit ? d.shuffled : d.absent;
  for (auto _ : st) {
    std::uint64_t found = 0;
    for (const K& k : probe) found += m.count(k);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void DeleteAll_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Immer<K> full = immerOf(d);
  for (auto _ : st) {
    Immer<K> m = full;
    for (const K& k : d.shuffled) m = m.erase(k);
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void Iterate_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  const Immer<K> m = immerOf(d);
  for (auto _ : st) {
    std::uint64_t sum = 0;
    for (const auto& e : m) sum += e.second;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class K>
void Bytes_Immer(benchmark::State& st) {
  const auto& d = Data<K>::get(static_cast<std::size_t>(st.range(0)));
  double perEntry = 0;
  for (auto _ : st) {
    const std::int64_t before = liveBytes.load();
    Immer<K> m;
    for (std::size_t i = 0; i < d.keys.size(); ++i) m = m.set(d.keys[i], std::uint64_t(i));
    perEntry = static_cast<double>(liveBytes.load() - before) / static_cast<double>(d.keys.size());
  }
  st.counters["bytes_per_entry"] = perEntry;
}
#define IMMER_ROW(name, K) BENCHMARK_TEMPLATE(name##_Immer, K)->Name(#name "/immer/" #K)->SIZES;
#define IMMER_LOOKUP(K, hit, label) BENCHMARK_TEMPLATE(Lookup_Immer, K, hit)->Name(label "/immer/" #K)->SIZES;
#define IMMER_BYTES(K) BENCHMARK_TEMPLATE(Bytes_Immer, K)->Name("Bytes/immer/" #K)->SIZES->Iterations(1);
#else
#define IMMER_ROW(name, K)
#define IMMER_LOOKUP(K, hit, label)
#define IMMER_BYTES(K)
#endif

#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
#define PAIR(name, K)                                                     \
  BENCHMARK_TEMPLATE(name##_Brelloc, K)->Name(#name "/brelloc/" #K)->SIZES; \
  IMMER_ROW(name, K)                                                       \
  BENCHMARK_TEMPLATE(name##_Std, K)->Name(#name "/std/" #K)->SIZES;

using u64 = std::uint64_t;
using str = std::string;
PAIR(Insert, u64)
PAIR(Insert, str)
PAIR(FromList, u64)
PAIR(FromList, str)
BENCHMARK_TEMPLATE(Lookup_Brelloc, u64, true)->Name("LookupHit/brelloc/u64")->SIZES;
IMMER_LOOKUP(u64, true, "LookupHit")
BENCHMARK_TEMPLATE(Lookup_Std, u64, true)->Name("LookupHit/std/u64")->SIZES;
BENCHMARK_TEMPLATE(Lookup_Brelloc, str, true)->Name("LookupHit/brelloc/str")->SIZES;
IMMER_LOOKUP(str, true, "LookupHit")
BENCHMARK_TEMPLATE(Lookup_Std, str, true)->Name("LookupHit/std/str")->SIZES;
BENCHMARK_TEMPLATE(Lookup_Brelloc, u64, false)->Name("LookupMiss/brelloc/u64")->SIZES;
IMMER_LOOKUP(u64, false, "LookupMiss")
BENCHMARK_TEMPLATE(Lookup_Std, u64, false)->Name("LookupMiss/std/u64")->SIZES;
BENCHMARK_TEMPLATE(Lookup_Brelloc, str, false)->Name("LookupMiss/brelloc/str")->SIZES;
IMMER_LOOKUP(str, false, "LookupMiss")
BENCHMARK_TEMPLATE(Lookup_Std, str, false)->Name("LookupMiss/std/str")->SIZES;
PAIR(DeleteAll, u64)
PAIR(DeleteAll, str)
PAIR(Iterate, u64)
PAIR(Iterate, str)
BENCHMARK_TEMPLATE(Bytes_Brelloc, u64)->Name("Bytes/brelloc/u64")->SIZES->Iterations(1);
IMMER_BYTES(u64)
BENCHMARK_TEMPLATE(Bytes_Std, u64)->Name("Bytes/std/u64")->SIZES->Iterations(1);
BENCHMARK_TEMPLATE(Bytes_Brelloc, str)->Name("Bytes/brelloc/str")->SIZES->Iterations(1);
IMMER_BYTES(str)
BENCHMARK_TEMPLATE(Bytes_Std, str)->Name("Bytes/std/str")->SIZES->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
