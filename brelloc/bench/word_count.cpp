// Word count, one way per run: brelloc_word_count MODE, MODE one of
//   strict  m = brelloc::strict::insertWith(+, w, 1, m)
//   lazy    m = brelloc::insertWith(+, w, 1, m), the lazy interface
//   immer   m = m.update(w, +1) on immer::map (when built with immer's headers)
//   std     ++m[w] on std::unordered_map
// over the 10^6 words of words.hpp, every previous map kept until the next replaces
// it, then every count read by iterating the map. The same source is built twice:
// brelloc_word_count with -O2 -DNDEBUG, brelloc_word_count_O0 with no -O flag and
// assertions on, as a CMake build without a build type compiles it.
//
// Prints one line: the CPU time of the process spent counting and reading (the words
// are made before), the peak resident memory of the process once the words are made
// and at the end, and the sum and number of the counts read.
// brelloc/bench/word_count.sh runs the modes in rounds and sums them up.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "brelloc/hash_map_strict.hpp"
#include "words.hpp"

#ifdef BRELLOC_BENCH_IMMER
#include <immer/map.hpp>
#endif

namespace {

using u64 = std::uint64_t;
constexpr std::size_t wordCount = 1000000;

struct PlatformHash {
  std::size_t operator()(const std::string& k) const { return static_cast<std::size_t>(orlith::hash(k)); }
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Counts {
  u64 sum = 0;
  u64 distinct = 0;
};

// Counting and reading, for each way.
Counts strictCount(const Words& ws) {
  brelloc::HashMap<std::string, u64> m;
  for (const std::string& w : ws.text) m = brelloc::strict::insertWith([](u64 a, u64 b) { return a + b; }, w, u64{1}, m);
  Counts c;
  for (auto e : m) c.sum += e.second, ++c.distinct;
  return c;
}

Counts lazyCount(const Words& ws) {
  brelloc::HashMap<std::string, u64> m;
  for (const std::string& w : ws.text) m = brelloc::insertWith([](u64 a, u64 b) { return a + b; }, w, u64{1}, m);
  Counts c;
  for (auto e : m) c.sum += e.second, ++c.distinct;
  return c;
}

Counts stdCount(const Words& ws) {
  std::unordered_map<std::string, u64, PlatformHash> m;
  for (const std::string& w : ws.text) ++m[w];
  Counts c;
  for (const auto& e : m) c.sum += e.second, ++c.distinct;
  return c;
}

#ifdef BRELLOC_BENCH_IMMER
Counts immerCount(const Words& ws) {
  immer::map<std::string, u64, PlatformHash> m;
  for (const std::string& w : ws.text) m = m.update(w, [](u64 n) { return n + 1; });
  Counts c;
  for (const auto& e : m) c.sum += e.second, ++c.distinct;
  return c;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc == 2 ? argv[1] : "";
  Counts (*count)(const Words&) = nullptr;
  if (std::strcmp(mode, "strict") == 0) count = strictCount;
  if (std::strcmp(mode, "lazy") == 0) count = lazyCount;
  if (std::strcmp(mode, "std") == 0) count = stdCount;
#ifdef BRELLOC_BENCH_IMMER
  if (std::strcmp(mode, "immer") == 0) count = immerCount;
#endif
  if (count == nullptr) {
    std::fprintf(stderr, "usage: %s strict|lazy|std%s\n", argv[0],
#ifdef BRELLOC_BENCH_IMMER
                 "|immer"
#else
                 " (immer: configure with -DBRELLOC_IMMER_DIR=<folder holding immer/map.hpp>)"
#endif
    );
    return 2;
  }
  const Words& ws = Words::get(wordCount);
  const long inputKiB = peakKiB();
  const double start = cpuSeconds();
  const Counts c = count(ws);
  const double cpu = cpuSeconds() - start;
  std::printf("mode=%s cpu_s=%.4f input_peak_kib=%ld peak_kib=%ld sum=%llu distinct=%llu\n", mode, cpu, inputKiB,
              peakKiB(), static_cast<unsigned long long>(c.sum), static_cast<unsigned long long>(c.distinct));
  return c.sum == wordCount ? 0 : 1;
}
