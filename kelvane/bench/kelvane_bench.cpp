// Hashing of the date and time values next to mixing the same words by hand,
// parseTime next to strptime + timegm on the same timestamps, and parseTime's
// searches on input that matches nowhere.
//
// Each hashing benchmark hashes 10^6 random values per iteration (TimeLocale:
// the default locale 10^6 times); the baselines mix the same words with
// orlith::mixWord, reducing p / 10^12 with std::gcd for the rational ones.
#include <benchmark/benchmark.h>

#include <ctime>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kelvane/time_format.hpp"
#include "kelvane/time_hashing.hpp"

using namespace kelvane;
using orlith::mixWord;

namespace {

// Pairs library calls with baselines on the same data. For hashing, randomValue draws inputs from
// one shared generator, values keeps them per type, and hand repeats the word order that
// orlith::hash is expected to follow; BM_handMix compares the two on one value before timing and
// gives up if they differ. For parsing, timestamps makes valid texts for parseTime and strptime,
// while the remaining functions build inputs that cannot match. The large inputs are made before
// the timed loops, so their cost stays out of the results.
constexpr std::size_t hashCount = 1000000;
constexpr std::size_t parseCount = 100000;
constexpr std::int64_t S = orlith::defaultSalt;
constexpr std::uint64_t picosPerSecond = 1000000000000;

// One generator serves the whole program, so the values a type gets depend on what was drawn
// before it, for example on which benchmarks a filter let run.
std::mt19937_64& rng() {
  static std::mt19937_64 g(20240229);
  return g;
}
std::int64_t anyInt() { return static_cast<std::int64_t>(rng()()); }
std::int64_t between(std::int64_t lo, std::int64_t hi) {
  return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng());
}
// Picosecond counts of up to a few days, the size times of day and
// differences usually have.
std::int64_t picos() { return between(-400000, 400000) * 1000000000 + between(0, 999) * 1000000; }

std::uint64_t w(std::int64_t v) { return static_cast<std::uint64_t>(v); }

// Mixes p / 10^12 in lowest terms, numerator first. With p = 1500000000000 the gcd is
// 500000000000, so the words are 3 and 2. The sign stays in the numerator, and p = 0 gives gcd
// 10^12 and so the words 0 and 1.
std::int64_t handRational(std::int64_t s, std::int64_t p) {
  // Negating after the conversion to unsigned also works for the smallest std::int64_t, whose
  // magnitude has no signed form.
  const std::uint64_t mag = p < 0 ? 0 - w(p) : w(p);
  const std::uint64_t g = std::gcd(mag, picosPerSecond);
  return mixWord(mixWord(s, w(p / static_cast<std::int64_t>(g))), picosPerSecond / g);
}

std::int64_t handText(std::int64_t s, const std::string& t) {
  for (unsigned char c : t) s = mixWord(s, c);  // the default locale is ASCII
  // The length closes the text, so neighbouring texts such as "ab", "c" and "a", "bc" feed
  // different words.
  return mixWord(s, t.size());
}

std::int64_t handZone(std::int64_t s, const TimeZone& z) {
  return handText(mixWord(mixWord(s, w(z.minutes)), z.summerOnly), z.name);
}

// The largest count made here is 86400999999999999, which fits in 64 bits.
std::int64_t pico64(const Fixed12& f) { return static_cast<std::int64_t>(f.picoseconds.small()); }

template <class T>
T randomValue();
template <>
Day randomValue() { return Day{anyInt()}; }
template <>
Month randomValue() { return Month{anyInt()}; }
template <>
Quarter randomValue() { return Quarter{anyInt()}; }
template <>
DayOfWeek randomValue() { return static_cast<DayOfWeek>(between(1, 7)); }
template <>
QuarterOfYear randomValue() { return static_cast<QuarterOfYear>(between(1, 4)); }
template <>
DiffTime randomValue() { return DiffTime{Fixed12::fromPicoseconds(picos())}; }
template <>
NominalDiffTime randomValue() { return NominalDiffTime{Fixed12::fromPicoseconds(picos())}; }
template <>
TimeOfDay randomValue() {
  // Seconds run to 60.999999999999, which takes in a leap second. The braces evaluate left to
  // right, so hour, minute and seconds are drawn in that order.
  return TimeOfDay{between(0, 23), between(0, 59), Fixed12::fromPicoseconds(between(0, 60999999999999))};
}
template <>
LocalTime randomValue() { return LocalTime{Day{between(-100000, 100000)}, randomValue<TimeOfDay>()}; }
template <>
UTCTime randomValue() {
  // The time of day may pass 86400 seconds by less than one, the room a leap second takes.
  return UTCTime{Day{between(-100000, 100000)}, DiffTime{Fixed12::fromPicoseconds(between(0, 86400999999999999))}};
}
template <>
UniversalTime randomValue() {
  mpq_class q(mpz_class(static_cast<long>(between(-1000000000, 1000000000))),
              mpz_class(static_cast<long>(between(1, 86400))));
  // GMP expects a reduced fraction with a positive denominator: 10/4 has to become 5/2 before its
  // parts are read.
  q.canonicalize();
  return UniversalTime{q};
}
template <>
TimeZone randomValue() {
  static const char* names[] = {"UTC", "CET", "EST", "America/New_York", "", "Europe/Berlin"};
  return TimeZone{between(-720, 840), between(0, 1) == 1, names[between(0, 5)]};
}

// 10^6 random values of T, made once.
template <class T>
const std::vector<T>& values() {
  // The static is separate for each T and is filled on the first call, so BM_hash<T> and
  // BM_handMix<T> read the same values.
  static const std::vector<T> v = [] {
    std::vector<T> out;
    out.reserve(hashCount);
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(randomValue<T>());
    return out;
  }();
  return v;
}

// The specializations must stay in step with the library's hash: a field added, dropped or moved
// there has to be matched here, or BM_handMix reports an error instead of a time.
template <class T>
std::int64_t hand(const T& x);
template <>
std::int64_t hand(const Day& x) { return mixWord(S, w(x.modifiedJulianDay)); }
template <>
std::int64_t hand(const Month& x) { return mixWord(S, w(x.count)); }
template <>
std::int64_t hand(const Quarter& x) { return mixWord(S, w(x.count)); }
template <>
std::int64_t hand(const DayOfWeek& x) { return mixWord(S, static_cast<std::uint64_t>(x)); }
template <>
std::int64_t hand(const QuarterOfYear& x) { return mixWord(S, static_cast<std::uint64_t>(x)); }
template <>
std::int64_t hand(const DiffTime& x) { return handRational(S, pico64(x.seconds)); }
template <>
std::int64_t hand(const NominalDiffTime& x) { return handRational(S, pico64(x.seconds)); }
template <>
std::int64_t hand(const TimeOfDay& x) {
  // The seconds go in as a raw picosecond count here, not as the reduced fraction used for
  // DiffTime.
  return mixWord(mixWord(mixWord(S, w(x.hour)), w(x.minute)), w(pico64(x.seconds)));
}
template <>
std::int64_t hand(const LocalTime& x) {
  const TimeOfDay& t = x.timeOfDay;
  return mixWord(mixWord(mixWord(mixWord(S, w(x.day.modifiedJulianDay)), w(t.hour)), w(t.minute)), w(pico64(t.seconds)));
}
template <>
std::int64_t hand(const UTCTime& x) { return handRational(mixWord(S, w(x.day.modifiedJulianDay)), pico64(x.dayTime.seconds)); }
template <>
std::int64_t hand(const UniversalTime& x) {
  // get_si needs both parts to fit a long; randomValue keeps them within 10^9 and 86400.
  return mixWord(mixWord(S, w(x.modJulianDate.get_num().get_si())), w(x.modJulianDate.get_den().get_si()));
}
template <>
std::int64_t hand(const TimeZone& x) { return handZone(S, x); }
template <>
std::int64_t hand(const TimeLocale& l) {
  std::int64_t s = S;
  for (const auto* names : {&l.wDays, &l.months}) {
    for (const auto& [a, b] : *names) s = handText(handText(s, a), b);
    // A list is closed by its size, after its elements, as a text is by its length.
    s = mixWord(s, names->size());
  }
  for (const std::string* t : {&l.amPm.first, &l.amPm.second, &l.dateTimeFmt, &l.dateFmt, &l.timeFmt, &l.time12Fmt})
    s = handText(s, *t);
  for (const TimeZone& z : l.knownTimeZones) s = handZone(s, z);
  return mixWord(s, l.knownTimeZones.size());
}

template <class T>
void BM_hash(benchmark::State& state) {
  const auto& xs = values<T>();
  for (auto _ : state) {
    std::int64_t acc = 0;
    // XOR folds the hashes into one value that DoNotOptimize keeps alive, so the calls cannot be
    // dropped as unused.
    for (const T& x : xs) acc ^= orlith::hash(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class T>
void BM_handMix(benchmark::State& state) {
  const auto& xs = values<T>();
  // One value is compared, outside the timing. A mismatch means the baseline does other work than
  // the hash, so a comparison of times would say nothing.
  if (orlith::hash(xs.front()) != hand(xs.front())) state.SkipWithError("baseline mixes other words");
  for (auto _ : state) {
    std::int64_t acc = 0;
    for (const T& x : xs) acc ^= hand(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

void BM_hash_TimeLocale(benchmark::State& state) {
  const TimeLocale& l = defaultLocale();
  for (auto _ : state) {
    std::int64_t acc = 0;
    for (std::size_t k = 0; k < hashCount; ++k) {
      // The locale is the same on each pass; handing its address out keeps the compiler from
      // hashing once and reusing the result.
      benchmark::DoNotOptimize(&l);
      acc ^= orlith::hash(l);
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * hashCount));
}

void BM_handMix_TimeLocale(benchmark::State& state) {
  const TimeLocale& l = defaultLocale();
  if (orlith::hash(l) != hand(l)) state.SkipWithError("baseline mixes other words");
  for (auto _ : state) {
    std::int64_t acc = 0;
    for (std::size_t k = 0; k < hashCount; ++k) {
      benchmark::DoNotOptimize(&l);
      acc ^= hand(l);
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * hashCount));
}

// #T turns the type's name into the label. The body ends in a semicolon, so the uses below have
// none.
#define HASH_PAIR(T)                                            \
  BENCHMARK(BM_hash<T>)->Name("hash/" #T)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_handMix<T>)->Name("handMix/" #T)->Unit(benchmark::kMillisecond);
HASH_PAIR(Day)
HASH_PAIR(Month)
HASH_PAIR(Quarter)
HASH_PAIR(DayOfWeek)
HASH_PAIR(QuarterOfYear)
HASH_PAIR(DiffTime)
HASH_PAIR(NominalDiffTime)
HASH_PAIR(TimeOfDay)
HASH_PAIR(LocalTime)
HASH_PAIR(UTCTime)
HASH_PAIR(UniversalTime)
HASH_PAIR(TimeZone)
BENCHMARK(BM_hash_TimeLocale)->Name("hash/TimeLocale")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_handMix_TimeLocale)->Name("handMix/TimeLocale")->Unit(benchmark::kMillisecond);

const std::vector<std::string>& timestamps() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> out;
    char buf[32];
    for (std::size_t k = 0; k < parseCount; ++k) {
      const time_t t = between(0, 4102444799);  // [1970, 2100)
      std::tm tm{};
      // gmtime_r splits in UTC and timegm in BM_strptimeTimegm joins in UTC, so the machine's time
      // zone plays no part.
      gmtime_r(&t, &tm);
      std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
      out.emplace_back(buf);
    }
    return out;
  }();
  return v;
}

void BM_parseTime(benchmark::State& state) {
  const auto& ts = timestamps();
  const TimeLocale& l = defaultLocale();
  for (auto _ : state) {
    for (const std::string& s : ts) {
      std::optional<UTCTime> t = parseTime<UTCTime>(l, "%Y-%m-%dT%H:%M:%S", s);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ts.size()));
}

void BM_strptimeTimegm(benchmark::State& state) {
  const auto& ts = timestamps();
  for (auto _ : state) {
    for (const std::string& s : ts) {
      std::tm tm{};
      const char* end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
      time_t t = end ? timegm(&tm) : -1;
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ts.size()));
}

// Thirty adjacent day fields on sixty digits and an "x": no way matches, and
// there are 2^29 ways of reading the digits.
void BM_parseTimeNoMatch(benchmark::State& state) {
  std::string format;
  for (int k = 0; k < 30; ++k) format += "%d";
  // Thirty fields of at most two digits can take all sixty, but then the "x" is left over.
  const std::string input = std::string(60, '1') + "x";
  const TimeLocale& l = defaultLocale();
  for (auto _ : state) {
    std::optional<Day> d = parseTime<Day>(l, format, input);
    if (d) state.SkipWithError("the input matched");
    benchmark::DoNotOptimize(d);
  }
}

// The longest searches: n adjacent fields of one specifier and an "x", read
// by readsTime from digits one more than the fields can all take, so no way
// matches and every branch point (token, position) in reach is explored once
// (parseTime would drop at once every way that leaves more digits than the
// rest of the format can read). Run one per benchmark program under
// /usr/bin/time -v to see the memory such a call takes.
void longNoMatch(benchmark::State& state, const char* spec, int fields, std::size_t digits) {
  std::string format;
  for (int k = 0; k < fields; ++k) format += spec;
  const std::string input(digits, '1');
  // Made once outside the loop, so the search alone is timed. The format ends in an "x" that the
  // input of digits does not supply.
  const TimeReader<UTCTime> reads = readsTime<UTCTime>(defaultLocale(), format + "x");
  for (auto _ : state) {
    auto found = reads(input);
    if (!found.empty()) state.SkipWithError("the input matched");
    benchmark::DoNotOptimize(found);
  }
}
// 4000 fields of up to four digits take 16000, one short of the input.
void BM_parseTimeLongYears(benchmark::State& state) { longNoMatch(state, "%Y", 4000, 16001); }
void BM_parseTimeLongEpochSeconds(benchmark::State& state) { longNoMatch(state, "%s", 1000, 19001); }

// 1000 small calls that match nowhere ("%Y%m%d" against seven digits and an
// "x": twelve ways of reading the digits), on a thread that has made no long
// call and on one that has made one.
void smallNoMatch(benchmark::State& state) {
  const TimeLocale& l = defaultLocale();
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      std::optional<Day> d = parseTime<Day>(l, "%Y%m%d", "2024123x");
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));
}
void BM_parseTimeSmallNoMatch(benchmark::State& state) { smallNoMatch(state); }
// The long call happens before the timed loop and on the same thread: 2000 fields of up to four
// digits against 8001 digits. What it leaves behind on the thread, if anything, shows as a
// difference from BM_parseTimeSmallNoMatch.
void BM_parseTimeSmallNoMatchAfterLong(benchmark::State& state) {
  std::string format;
  for (int k = 0; k < 2000; ++k) format += "%Y";
  std::optional<Day> d = parseTime<Day>(defaultLocale(), format, std::string(8001, '1'));
  benchmark::DoNotOptimize(d);
  smallNoMatch(state);
}

BENCHMARK(BM_parseTime)->Name("parse/parseTime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseTimeNoMatch)->Name("parse/parseTime30DaysNoMatch")->Unit(benchmark::kMillisecond);
// A fixed count replaces the library's own choice of iterations, which keeps these long searches
// to three rounds.
BENCHMARK(BM_parseTimeLongYears)->Name("parse/readsTime4000YearsNoMatch")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_parseTimeLongEpochSeconds)
    ->Name("parse/readsTime1000EpochSecondsNoMatch")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_parseTimeSmallNoMatch)->Name("parse/parseTimeSmallNoMatch")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseTimeSmallNoMatchAfterLong)->Name("parse/parseTimeSmallNoMatchAfterLong")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strptimeTimegm)->Name("parse/strptime+timegm")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
