// Equality, whole-map hashing, printing and reading of uint64_t -> uint64_t maps with
// random keys, next to std::unordered_map's == on the same contents and next to writing
// and reading the same text with std::to_chars / std::from_chars (plus fromList).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"

namespace {

using Key = std::uint64_t;
using Map = brelloc::HashMap<Key, Key>;

// Measures comparison, hashing, printing and parsing on cached maps of random pairs, with
// hand-written loops and the standard map as yardsticks. One setup function prepares everything
// before timing begins: two maps filled in different orders, their standard counterparts and the
// printed text of the first map. That text ties the later rows together, since the readers parse
// it and its length is the byte count behind the throughput of printing and reading alike. The
// hand-written printer and scanners therefore depend on its exact layout.
struct PlatformHash {
  std::size_t operator()(Key k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};
using Std = std::unordered_map<Key, Key, PlatformHash>;

// Two maps of one content built in different orders, and the same for the standard map.
struct Inputs {
  Map a, b;
  Std sa, sb;
  std::vector<std::pair<Key, Key>> pairs;
  // Printed form of a: the input of the reading rows and the size used for bytes per second.
  std::string text;
};

const Inputs& inputs(std::int64_t n) {
  static std::map<std::int64_t, Inputs> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  Inputs in;
  // The fixed seed gives the same pairs and the same shuffle on every run, so results from
  // separate runs describe the same data.
  std::mt19937_64 rng(42);
  for (std::int64_t i = 0; i < n; ++i) in.pairs.emplace_back(rng(), rng());
  // Shuffling a copy leaves in.pairs in its original order, which is the insertion order of a and
  // sa; b and sb are filled in the shuffled order.
  auto shuffled = in.pairs;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (const auto& [k, v] : in.pairs) in.a = brelloc::insert(k, v, in.a);
  for (const auto& [k, v] : shuffled) in.b = brelloc::insert(k, v, in.b);
  for (const auto& [k, v] : in.pairs) in.sa.emplace(k, v);
  for (const auto& [k, v] : shuffled) in.sb.emplace(k, v);
  in.text = orlith::show(in.a);
  return cache.emplace(n, std::move(in)).first->second;
}

void BM_Equal_Brelloc(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  // Both maps have the same contents, so there is no mismatch at which the comparison could stop
  // early. This is the full-length case.
  for (auto _ : st) benchmark::DoNotOptimize(in.a == in.b);
}
void BM_Equal_UnorderedMap(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(in.sa == in.sb);
}
void BM_HashBoth_Brelloc(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    // An iteration hashes both maps, so the reported time covers two whole-map hashes, over the
    // same two maps that the equality row compares.
    benchmark::DoNotOptimize(orlith::hash(in.a));
    benchmark::DoNotOptimize(orlith::hash(in.b));
  }
}

// The printed form, and the same layout written with to_chars.
void BM_Show_Brelloc(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    // The string starts empty in each iteration, so the time includes its growth to the full
    // length of the text.
    std::string out;
    orlith::showsPrec(0, in.a, out);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.text.size()));
}
void BM_Show_ToChars(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    std::string out = "fromList [";
    // The largest 64-bit unsigned number, 18446744073709551615, has 20 digits, so 24 characters
    // are enough and to_chars cannot run out of room. It writes no terminator, which is why the
    // appends below stop at the returned pointer.
    char buf[24];
    bool first = true;
    for (const auto& e : in.a) {
      // The comma goes in front of an entry, except the first, so none trails at the end. Pairs 1
      // to 2 and 3 to 4 come out as fromList [(1,2),(3,4)].
      if (!first) out += ',';
      first = false;
      out += '(';
      out.append(buf, std::to_chars(buf, buf + sizeof buf, e.first).ptr);
      out += ',';
      out.append(buf, std::to_chars(buf, buf + sizeof buf, e.second).ptr);
      out += ')';
    }
    out += ']';
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.text.size()));
}

void BM_Read_Brelloc(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(orlith::read<Map>(in.text));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.text.size()));
}
// The same text scanned with from_chars (no white space, no checks beyond the layout),
// then fromList.
void BM_Read_FromChars(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    std::vector<std::pair<Key, Key>> pairs;
    const char* p = in.text.data() + 10;  // past "fromList ["
    const char* end = in.text.data() + in.text.size();
    // After the last pair the step of 2 passes the closing brackets and p equals end, so the bound
    // must be tested before p is read. For an empty map p starts on the closing bracket and the
    // loop does not run.
    while (p < end && *p == '(') {
      Key k = 0, v = 0;
      // p + 1 skips the opening parenthesis and the result points at the comma; the next call
      // skips that in the same way and stops at the closing parenthesis. On (1,2) this yields k =
      // 1 and v = 2.
      p = std::from_chars(p + 1, end, k).ptr;
      p = std::from_chars(p + 1, end, v).ptr;
      pairs.emplace_back(k, v);
      p += 2;  // ")," or ")]"
    }
    benchmark::DoNotOptimize(brelloc::fromList(pairs));
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.text.size()));
}
// Runs the same scan but stops at the vector of pairs. Subtracting its time from the row above
// estimates what fromList costs there, so a change to one scanning loop belongs in the other too.
void BM_Read_FromCharsOnly(benchmark::State& st) {
  const Inputs& in = inputs(st.range(0));
  for (auto _ : st) {
    std::vector<std::pair<Key, Key>> pairs;
    const char* p = in.text.data() + 10;
    const char* end = in.text.data() + in.text.size();
    while (p < end && *p == '(') {
      Key k = 0, v = 0;
      p = std::from_chars(p + 1, end, k).ptr;
      p = std::from_chars(p + 1, end, v).ptr;
      pairs.emplace_back(k, v);
      p += 2;
    }
    benchmark::DoNotOptimize(pairs.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in.text.size()));
}

}  // namespace

// The setup also prints the text at this size, although these three rows do not use it. That
// happens before their timed loops and lengthens the start of the run, not the results.
BENCHMARK(BM_Equal_Brelloc)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equal_UnorderedMap)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashBoth_Brelloc)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show_Brelloc)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show_ToChars)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Brelloc)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_FromChars)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_FromCharsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
