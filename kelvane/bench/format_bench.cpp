// An ISO-8601 date format (YYYY-MM-DD over a day count) built from the format
// combinators (its own concrete type, and behind Format<Day>), printed with formatShow and parsed with formatParseM (then forced),
// next to strftime, strptime and a hand-written fixed-position printer and parser,
// on the same 10^6 random dates in [1970, 2100). Every side validates the digits, the
// separators, the month (1-12) and the day within its month.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "kelvane/format.hpp"
#include "kelvane/time.hpp"

using namespace kelvane;

namespace {

// Times printing and parsing of the same dates by several routes, so the cost of the combinators
// can be read against the C library and hand-written loops. isoDate builds the format, days makes
// the random dates and texts prints them with that format, so the parse side reads what the print
// side writes. Both lists are made on first use and kept; the benchmark functions fetch them
// before their timed loop.
constexpr std::size_t count = 1000000;

using Fields = std::pair<std::int64_t, std::pair<std::int64_t, std::int64_t>>;

// Fields are nested as (year, (month, day)): keepLeft drops the separator's value, so "2024-02-29"
// becomes {2024, {2, 29}}. The month is held to 1-12 here, but the day's upper limit depends on
// the other two and is left to the mapping below.
auto isoDate() {
  auto field = [](int n) { return integerFormat<std::int64_t>(SignOption::NoSign, n); };
  auto fields = pairOf(keepLeft(field(4), literalFormat("-")),
                       pairOf(keepLeft(clipFormat<std::int64_t>({1, 12}, field(2)), literalFormat("-")), field(2)));
  // The first function serves parsing and may refuse: {2023, {2, 29}} gives no Day. The second
  // serves printing and has a value for any Day.
  return mapMFormat(
      [](const Fields& f) {
        return fromGregorianValid(f.first, static_cast<int>(f.second.first), static_cast<int>(f.second.second));
      },
      [](const Day& d) {
        auto [y, m, dd] = toGregorian(d);
        return std::optional<Fields>(Fields{y, {m, dd}});
      },
      fields);
}

const std::vector<Day>& days() {
  static const std::vector<Day> v = [] {
    std::mt19937_64 g(19700101);
    const std::int64_t lo = fromGregorian(1970, 1, 1).modifiedJulianDay;
    const std::int64_t hi = fromGregorian(2099, 12, 31).modifiedJulianDay;
    std::uniform_int_distribution<std::int64_t> pick(lo, hi);
    std::vector<Day> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(Day{pick(g)});
    return out;
  }();
  return v;
}
const std::vector<std::string>& texts() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    const auto f = isoDate();
    for (Day d : days()) out.push_back(formatShow(f, d));
    return out;
  }();
  return v;
}

// Fills from the right and pads with zeros: n = 7, width = 2 writes '7' and then '0', giving "07".
// Needs n >= 0; digits beyond width are dropped, so 123 in width 2 leaves "23".
void putDigits(char* p, int n, int width) {
  for (int i = width - 1; i >= 0; --i, n /= 10) p[i] = static_cast<char>('0' + n % 10);
}
bool readDigits(const char* p, int width, int& n) {
  n = 0;
  for (int i = 0; i < width; ++i) {
    // A character below '0' gives a negative difference that wraps to a large unsigned value, so
    // one test rejects both sides: '-' is 45 - 48 = -3, far above 9 once unsigned.
    const unsigned d = static_cast<unsigned char>(p[i]) - '0';
    if (d > 9) return false;
    n = n * 10 + static_cast<int>(d);
  }
  return true;
}

void BM_formatShow(benchmark::State& state) {
  const auto f = isoDate();
  const std::vector<Day>& ds = days();  // made before the timing starts
  for (auto _ : state)
    for (Day d : ds) benchmark::DoNotOptimize(formatShow(f, d));
}
// The same format behind the type-erased Format<Day>.
void BM_formatShowErased(benchmark::State& state) {
  const Format<Day> f = isoDate();
  const std::vector<Day>& ds = days();  // made before the timing starts
  for (auto _ : state)
    for (Day d : ds) benchmark::DoNotOptimize(formatShow(f, d));
}
void BM_strftime(benchmark::State& state) {
  const std::vector<Day>& ds = days();  // made before the timing starts
  for (auto _ : state)
    for (Day d : ds) {
      auto [y, m, dd] = toGregorian(d);
      std::tm tm{};
      // std::tm counts years from 1900 and months from 0.
      tm.tm_year = static_cast<int>(y - 1900);
      tm.tm_mon = m - 1;
      tm.tm_mday = dd;
      char buf[16];
      const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
      benchmark::DoNotOptimize(std::string(buf, n));
    }
}
void BM_handPrint(benchmark::State& state) {
  const std::vector<Day>& ds = days();  // made before the timing starts
  for (auto _ : state)
    for (Day d : ds) {
      auto [y, m, dd] = toGregorian(d);
      // The string starts as ten dashes, so positions 4 and 7 already hold the separators and the
      // digit writes at 0, 5 and 8 leave them alone.
      std::string s(10, '-');
      putDigits(s.data(), static_cast<int>(y), 4);
      putDigits(s.data() + 5, m, 2);
      putDigits(s.data() + 8, dd, 2);
      benchmark::DoNotOptimize(s);
    }
}

void BM_formatParseM(benchmark::State& state) {
  const auto f = isoDate();
  const std::vector<std::string>& ts = texts();
  for (auto _ : state)
    for (const std::string& t : ts) benchmark::DoNotOptimize(formatParseM<orlith::OptionalK>(f, t)->force());
}
void BM_formatParseMErased(benchmark::State& state) {
  const Format<Day> f = isoDate();
  const std::vector<std::string>& ts = texts();
  for (auto _ : state)
    for (const std::string& t : ts) benchmark::DoNotOptimize(formatParseM<orlith::OptionalK>(f, t)->force());
}
void BM_strptime(benchmark::State& state) {
  const std::vector<std::string>& ts = texts();
  for (auto _ : state)
    for (const std::string& t : ts) {
      std::tm tm{};
      const char* end = strptime(t.c_str(), "%Y-%m-%d", &tm);
      // A null end means no match, and a character left at end means trailing text.
      if (!end || *end) state.SkipWithError("strptime");
      benchmark::DoNotOptimize(fromGregorianValid(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    }
}
void BM_handParse(benchmark::State& state) {
  const std::vector<std::string>& ts = texts();
  for (auto _ : state)
    for (const std::string& t : ts) {
      int y = 0, m = 0, d = 0;
      const char* p = t.data();
      // The order matters: the length test comes before the fixed positions are read, and m is
      // known to lie in 1-12 before monthLength is called with it.
      const bool ok = t.size() == 10 && p[4] == '-' && p[7] == '-' && readDigits(p, 4, y) && readDigits(p + 5, 2, m) &&
                      readDigits(p + 8, 2, d) && m >= 1 && m <= 12 && d >= 1 && d <= monthLength(y, m);
      if (!ok) state.SkipWithError("hand parse");
      benchmark::DoNotOptimize(fromGregorian(y, m, d));
    }
}

}  // namespace

// Interleaved, so that the sides of each pair meet the same load.
BENCHMARK(BM_formatShow)->Name("isoDate/print/formatShow")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_formatShowErased)->Name("isoDate/print/formatShow(Format<Day>)")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strftime)->Name("isoDate/print/strftime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_handPrint)->Name("isoDate/print/hand")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_formatParseM)->Name("isoDate/parse/formatParseM")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_formatParseMErased)->Name("isoDate/parse/formatParseM(Format<Day>)")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strptime)->Name("isoDate/parse/strptime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_handParse)->Name("isoDate/parse/hand")->Unit(benchmark::kMillisecond);
