// Reading a list of integer pairs, the shape of a printed map, from about 4 MB of text:
// flat, with every element inside 3,900 parentheses, and with every key inside 3,900
// parentheses. Reading time should follow the length of the text, not its nesting, so
// the nested rows are expected within a small factor of the flat one (bytes per second).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/read.hpp"

namespace {

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

constexpr std::size_t textBytes = std::size_t{4} << 20;
constexpr std::size_t depth = 3900;

// "[e0,e1,...]" with element i appended by `element(out, i)`, until the text holds textBytes.
template <class F>
std::string listText(F element) {
  std::string out = "[";
  for (std::int64_t i = 0; out.size() < textBytes; ++i) {
    if (i > 0) out += ',';
    element(out, i);
  }
  out += ']';
  return out;
}

// "(a,b)" with a inside keyDepth further parentheses.
void appendPair(std::string& out, std::int64_t a, std::int64_t b, std::size_t keyDepth) {
  out += '(';
  out.append(keyDepth, '(');
  out += std::to_string(a);
  out.append(keyDepth, ')');
  out += ',';
  out += std::to_string(b);
  out += ')';
}

std::string flatText() {
  return listText([](std::string& out, std::int64_t i) { appendPair(out, i, i + 1, 0); });
}

std::string nestedElementText() {
  return listText([](std::string& out, std::int64_t i) {
    out.append(depth, '(');
    appendPair(out, i, i + 1, 0);
    out.append(depth, ')');
  });
}

std::string nestedKeyText() {
  return listText([](std::string& out, std::int64_t i) { appendPair(out, i, i + 1, depth); });
}

void readPairs(benchmark::State& state, const std::string& text) {
  std::size_t count = 0;
  for (auto _ : state) {
    Pairs got = orlith::read<Pairs>(text);
    count = got.size();
    benchmark::DoNotOptimize(got.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["elements"] = static_cast<double>(count);
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ReadFlat(benchmark::State& state) {
  static const std::string text = flatText();
  readPairs(state, text);
}
void BM_ReadNestedElements(benchmark::State& state) {
  static const std::string text = nestedElementText();
  readPairs(state, text);
}
void BM_ReadNestedKeys(benchmark::State& state) {
  static const std::string text = nestedKeyText();
  readPairs(state, text);
}

BENCHMARK(BM_ReadFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNestedElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNestedKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
