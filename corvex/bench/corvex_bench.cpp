// Sorting 10^6 records with a derived comparison, next to a hand-written lambda
// comparing field by field and to the erased form of the derived comparison.
// Heap allocations during each sort are counted through a global operator new.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "corvex/generic.hpp"

namespace {
// Measures what a comparison derived from a type's field list costs against one written by hand.
// Each benchmark turns its comparison into a less-than function and passes it to sortWith, which
// sorts a fresh copy of the same records and reads the allocation counter before and after. The
// counter belongs to the whole process, so allocations made by another thread during a sort would
// be counted too.
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  // Relaxed order is enough: the counter guards no other data.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes asks
  // for 1.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the operator new above allocates with malloc
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bench {
struct Rec {
  std::string name;
  int a;
  double b;
  long c;
};
struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};
}  // namespace bench

template <>
struct orlith::Describe<bench::Rec> {
  // The order of the members is the order of comparison, and has to match the hand-written lambda
  // for the timings to be comparable.
  static constexpr auto fields = std::make_tuple(&bench::Rec::name, &bench::Rec::a, &bench::Rec::b, &bench::Rec::c);
};

namespace {
using bench::Rec;

// Many ties: few names and small ranges, so later fields often decide.
const std::vector<Rec>& input() {
  static const std::vector<Rec> data = [] {
    // The fixed seed gives each benchmark and each run the same records.
    std::mt19937_64 gen(42);
    std::vector<Rec> v;
    v.reserve(1'000'000);
    const char* names[] = {"alpha", "beta", "gamma", "delta"};
    for (int i = 0; i < 1'000'000; ++i)
      v.push_back(Rec{names[gen() % 4], static_cast<int>(gen() % 8), static_cast<double>(gen() % 8),
                      static_cast<long>(gen() % 1000)});
    return v;
  }();
  return data;
}

template <class Less>
void sortWith(benchmark::State& state, Less less) {
  long perSort = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Copied with the clock stopped, as sorting works in place and a second pass over the same
    // vector would time sorted input.
    std::vector<Rec> v = input();
    state.ResumeTiming();
    long before = allocations.load();
    std::sort(v.begin(), v.end(), less);
    // Overwritten by each iteration, so the reported figure is that of the last sort.
    perSort = allocations.load() - before;
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["allocs_per_sort"] = static_cast<double>(perSort);
}

auto fieldComparison = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };

void Lambda(benchmark::State& state) {
  sortWith(state, [](const Rec& x, const Rec& y) {
    if (int c = x.name.compare(y.name)) return c < 0;
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.c < y.c;
  });
}
void DerivedStatic(benchmark::State& state) {
  auto cmp = corvex::deciding<orlith::ComparisonK, bench::Ord, Rec>(fieldComparison);
  sortWith(state, [&cmp](const Rec& x, const Rec& y) { return cmp(x, y) == orlith::Ordering::LT; });
}
void DerivedErased(benchmark::State& state) {
  // Naming the type converts the derived comparison to its erased form; auto in DerivedStatic
  // keeps the concrete one.
  orlith::Comparison<Rec> cmp = corvex::deciding<orlith::ComparisonK, bench::Ord, Rec>(fieldComparison);
  sortWith(state, [&cmp](const Rec& x, const Rec& y) { return cmp(x, y) == orlith::Ordering::LT; });
}
}  // namespace

BENCHMARK(Lambda)->Unit(benchmark::kMillisecond);
BENCHMARK(DerivedStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(DerivedErased)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
