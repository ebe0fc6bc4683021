// Conversion of decimal strings of 10^3..10^7 digits, next to GMP's mpz_set_str on the
// same strings. "Digits" inputs are all '0'..'9'; "Mixed" inputs hold one ':' (digit
// value 10) near the end, which sends them through cell pairing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include <gmpxx.h>

#include "zindrel/zindrel.hpp"

namespace {

// The fixed seed makes equal lengths give equal strings, so the benchmarks convert the same input
// and their times can be compared.
std::string digits(std::int64_t n) {
  std::mt19937_64 rng(42);
  std::string s(static_cast<std::size_t>(n), '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  // A nonzero first digit keeps the number at its full n digits.
  if (!s.empty()) s[0] = '7';
  return s;
}

std::string mixed(std::int64_t n) {
  std::string s = digits(n);
  // Needs at least three characters, or the unsigned index wraps around. For n = 1000 the ':'
  // lands at index 997, the hundreds place.
  s[s.size() - 3] = ':';
  return s;
}

std::u32string chars(const std::string& s) { return std::u32string(s.begin(), s.end()); }

void BM_mpz_set_str(benchmark::State& st) {
  const std::string s = digits(st.range(0));
  mpz_t z;
  // Initialised once outside the loop, so later iterations can reuse the storage z already has.
  mpz_init(z);
  for (auto _ : st) {
    mpz_set_str(z, s.c_str(), 10);
    benchmark::DoNotOptimize(z);
  }
  mpz_clear(z);
}

// The input is made once, before timing starts. Each iteration creates and destroys a new result,
// so that cost is part of the measured time, unlike in the GMP baseline.
template <class Make, class Convert>
void BM_convert(benchmark::State& st, Make make, Convert convert) {
  const auto input = make(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(convert(input));
}

std::u32string digitChars(std::int64_t n) { return chars(digits(n)); }
std::u32string mixedChars(std::int64_t n) { return chars(mixed(n)); }

const auto bytes = [](const std::string& s) { return zindrel::byteStringToInteger(s); };
const auto text = [](const std::string& s) { return zindrel::textToInteger(s); };
const auto list = [](const std::u32string& s) { return zindrel::stringToInteger(s); };

void sizes(benchmark::internal::Benchmark* b) {
  // Gives 1000, 10000, 100000, 1000000 and 10000000.
  for (std::int64_t n = 1000; n <= 10'000'000; n *= 10) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_mpz_set_str)->Apply(sizes);
BENCHMARK_CAPTURE(BM_convert, byteStringToInteger_digits, digits, bytes)->Apply(sizes);
BENCHMARK_CAPTURE(BM_convert, textToInteger_digits, digits, text)->Apply(sizes);
// The list converter takes a std::u32string, so it is paired with the makers that widen the
// characters beforehand, outside the timed loop.
BENCHMARK_CAPTURE(BM_convert, stringToInteger_digits, digitChars, list)->Apply(sizes);
BENCHMARK_CAPTURE(BM_convert, byteStringToInteger_mixed, mixed, bytes)->Apply(sizes);
BENCHMARK_CAPTURE(BM_convert, textToInteger_mixed, mixed, text)->Apply(sizes);
BENCHMARK_CAPTURE(BM_convert, stringToInteger_mixed, mixedChars, list)->Apply(sizes);

BENCHMARK_MAIN();
