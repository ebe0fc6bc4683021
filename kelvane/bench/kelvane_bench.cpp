// Hashing of the date and time values next to mixing the same words by hand,
// and parseTime next to strptime + timegm on the same timestamps.
//
// Each hashing benchmark hashes 10^6 random values per iteration (TimeLocale:
// the default locale 10^6 times); the baselines mix the same words with
// platform::mixWord, reducing p / 10^12 with std::gcd for the rational ones.
#include <benchmark/benchmark.h>

#include <ctime>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kelvane/time_format.hpp"
#include "kelvane/time_hashing.hpp"

using namespace kelvane;
using platform::mixWord;

namespace {

constexpr std::size_t hashCount = 1000000;
constexpr std::size_t parseCount = 100000;
constexpr std::int64_t S = platform::defaultSalt;
constexpr std::uint64_t picosPerSecond = 1000000000000;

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

std::int64_t handRational(std::int64_t s, std::int64_t p) {
  const std::uint64_t mag = p < 0 ? 0 - w(p) : w(p);
  const std::uint64_t g = std::gcd(mag, picosPerSecond);
  return mixWord(mixWord(s, w(p / static_cast<std::int64_t>(g))), picosPerSecond / g);
}

std::int64_t handText(std::int64_t s, const std::string& t) {
  for (unsigned char c : t) s = mixWord(s, c);  // the default locale is ASCII
  return mixWord(s, t.size());
}

std::int64_t handZone(std::int64_t s, const TimeZone& z) {
  return handText(mixWord(mixWord(s, w(z.minutes)), z.summerOnly), z.name);
}

std::int64_t pico64(const Fixed12& f) { return f.picoseconds.get_si(); }

template <class T>
const std::vector<T>& values();

template <>
const std::vector<Day>& values() {
  static const std::vector<Day> v = [] {
    std::vector<Day> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(Day{anyInt()});
    return out;
  }();
  return v;
}
template <>
const std::vector<Month>& values() {
  static const std::vector<Month> v = [] {
    std::vector<Month> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(Month{anyInt()});
    return out;
  }();
  return v;
}
template <>
const std::vector<Quarter>& values() {
  static const std::vector<Quarter> v = [] {
    std::vector<Quarter> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(Quarter{anyInt()});
    return out;
  }();
  return v;
}
template <>
const std::vector<DayOfWeek>& values() {
  static const std::vector<DayOfWeek> v = [] {
    std::vector<DayOfWeek> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(static_cast<DayOfWeek>(between(1, 7)));
    return out;
  }();
  return v;
}
template <>
const std::vector<QuarterOfYear>& values() {
  static const std::vector<QuarterOfYear> v = [] {
    std::vector<QuarterOfYear> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(static_cast<QuarterOfYear>(between(1, 4)));
    return out;
  }();
  return v;
}
template <>
const std::vector<DiffTime>& values() {
  static const std::vector<DiffTime> v = [] {
    std::vector<DiffTime> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(DiffTime{Fixed12::fromPicoseconds(picos())});
    return out;
  }();
  return v;
}
template <>
const std::vector<NominalDiffTime>& values() {
  static const std::vector<NominalDiffTime> v = [] {
    std::vector<NominalDiffTime> out;
    for (std::size_t k = 0; k < hashCount; ++k) out.push_back(NominalDiffTime{Fixed12::fromPicoseconds(picos())});
    return out;
  }();
  return v;
}
template <>
const std::vector<TimeOfDay>& values() {
  static const std::vector<TimeOfDay> v = [] {
    std::vector<TimeOfDay> out;
    for (std::size_t k = 0; k < hashCount; ++k)
      out.push_back(TimeOfDay{between(0, 23), between(0, 59), Fixed12::fromPicoseconds(between(0, 60999999999999))});
    return out;
  }();
  return v;
}
template <>
const std::vector<LocalTime>& values() {
  static const std::vector<LocalTime> v = [] {
    std::vector<LocalTime> out;
    for (const TimeOfDay& t : values<TimeOfDay>()) out.push_back(LocalTime{Day{between(-100000, 100000)}, t});
    return out;
  }();
  return v;
}
template <>
const std::vector<UTCTime>& values() {
  static const std::vector<UTCTime> v = [] {
    std::vector<UTCTime> out;
    for (std::size_t k = 0; k < hashCount; ++k)
      out.push_back(UTCTime{Day{between(-100000, 100000)}, DiffTime{Fixed12::fromPicoseconds(between(0, 86400999999999999))}});
    return out;
  }();
  return v;
}
template <>
const std::vector<UniversalTime>& values() {
  static const std::vector<UniversalTime> v = [] {
    std::vector<UniversalTime> out;
    for (std::size_t k = 0; k < hashCount; ++k) {
      mpq_class q(mpz_class(static_cast<long>(between(-1000000000, 1000000000))), mpz_class(static_cast<long>(between(1, 86400))));
      q.canonicalize();
      out.push_back(UniversalTime{q});
    }
    return out;
  }();
  return v;
}
template <>
const std::vector<TimeZone>& values() {
  static const std::vector<TimeZone> v = [] {
    static const char* names[] = {"UTC", "CET", "EST", "America/New_York", "", "Europe/Berlin"};
    std::vector<TimeZone> out;
    for (std::size_t k = 0; k < hashCount; ++k)
      out.push_back(TimeZone{between(-720, 840), between(0, 1) == 1, names[between(0, 5)]});
    return out;
  }();
  return v;
}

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
  return mixWord(mixWord(S, w(x.modJulianDate.get_num().get_si())), w(x.modJulianDate.get_den().get_si()));
}
template <>
std::int64_t hand(const TimeZone& x) { return handZone(S, x); }
template <>
std::int64_t hand(const TimeLocale& l) {
  std::int64_t s = S;
  for (const auto* names : {&l.wDays, &l.months}) {
    for (const auto& [a, b] : *names) s = handText(handText(s, a), b);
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
    for (const T& x : xs) acc ^= platform::hash(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class T>
void BM_handMix(benchmark::State& state) {
  const auto& xs = values<T>();
  if (platform::hash(xs.front()) != hand(xs.front())) state.SkipWithError("baseline mixes other words");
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
      benchmark::DoNotOptimize(&l);
      acc ^= platform::hash(l);
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * hashCount));
}

void BM_handMix_TimeLocale(benchmark::State& state) {
  const TimeLocale& l = defaultLocale();
  if (platform::hash(l) != hand(l)) state.SkipWithError("baseline mixes other words");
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

BENCHMARK(BM_parseTime)->Name("parse/parseTime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strptimeTimegm)->Name("parse/strptime+timegm")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
