// What deep work pays for measuring the stack it runs on: a lazy right fold whose
// function forces the rest, over maps of 10 to 10^6 entries (each entry a step
// through orlith::withStackRoom, moving to a large stack when the thread's runs short),
// and reads of small texts (each parser call a step that checks the stack), next to
// one read of the thread's signal alternate stack (sigaltstack), the system call that
// telling such a stack apart needs; and the same fold and reads on a fiber, whose stack
// deep work cannot measure, so that every piece of work there moves to a large stack.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "orlith/text/read.hpp"
#include "switched_stack.hpp"

namespace {

using Map = brelloc::HashMap<std::uint64_t, std::int64_t>;

const Map& mapOf(std::int64_t n) {
  static std::map<std::int64_t, Map> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  std::vector<std::pair<std::uint64_t, std::int64_t>> entries;
  for (std::int64_t i = 0; i < n; ++i) entries.emplace_back(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL, 1);
  return cache.emplace(n, brelloc::fromList(std::move(entries))).first->second;
}

void BM_FoldrForcingTheRest(benchmark::State& state) {
  const Map& m = mapOf(state.range(0));
  for (auto _ : state) {
    const std::int64_t sum = brelloc::foldr(
        [](const std::int64_t& x, const orlith::Lazy<std::int64_t>& rest) { return x + rest.force(); },
        std::int64_t{0}, m);
    if (sum != state.range(0)) state.SkipWithError("wrong sum");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A ucontext fiber's stack, from the heap.
constexpr std::size_t fiberStackBytes = std::size_t{256} << 10;

// The fold of 20 entries and single reads, each iteration on a fiber.
void BM_FoldrOnAFiber(benchmark::State& state) {
  const Map& m = mapOf(20);
  orlith_test::onHeapFiber([&] {
    for (auto _ : state) {
      const std::int64_t sum = brelloc::foldr(
          [](const std::int64_t& x, const orlith::Lazy<std::int64_t>& rest) { return x + rest.force(); },
          std::int64_t{0}, m);
      if (sum != 20) state.SkipWithError("wrong sum");
      benchmark::DoNotOptimize(sum);
    }
  }, fiberStackBytes);
}
void BM_ReadIntOnAFiber(benchmark::State& state) {
  orlith_test::onHeapFiber([&] {
    for (auto _ : state) benchmark::DoNotOptimize(orlith::read<int>("42"));
  }, fiberStackBytes);
}

// 1000 reads of a small text per iteration.
void BM_ReadInt(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(orlith::read<int>("42"));
}
void BM_ReadList(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(orlith::read<std::vector<int>>("[1,2,3]"));
}

// 1000 reads of the alternate stack per iteration.
void BM_Sigaltstack(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      stack_t ss{};
      benchmark::DoNotOptimize(::sigaltstack(nullptr, &ss));
      benchmark::DoNotOptimize(ss);
    }
}

}  // namespace

BENCHMARK(BM_FoldrForcingTheRest)->Name("foldr forcing the rest")->Arg(10)->Arg(15)->Arg(20)->Arg(30)->Arg(50)->Arg(100)
    ->Arg(1000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldrForcingTheRest)->Name("foldr forcing the rest")->Arg(1'000'000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt)->Name("1000 x read<int> \"42\"")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadList)->Name("1000 x read<vector<int>> \"[1,2,3]\"")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FoldrOnAFiber)->Name("foldr forcing the rest on a fiber/20")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIntOnAFiber)->Name("read<int> \"42\" on a fiber")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sigaltstack)->Name("1000 x sigaltstack(nullptr, &ss)")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
