// Time parsing measured as a program that uses it would: CPU time of the process
// around plain calls, no benchmark framework. One job per run:
//
//   kelvane_parse_rounds strptime [ROUNDS]
//     parseTime<UTCTime> with "%Y-%m-%dT%H:%M:%S" against strptime + timegm on the
//     same 10^5 random timestamps in [1970, 2100), in ROUNDS (11) rounds that
//     alternate which side goes first; each side's CPU time for the 10^5 strings per
//     round, the medians with the smallest and largest, and the median and range of
//     the per-round ratio. Before timing, every timestamp is checked to give the same
//     second on both sides.
//   kelvane_parse_rounds years
//     parseTime<Day> of "%Y" x 10^5 against 400 000 digits (one parse: every field
//     reads four), 5 calls.
//   kelvane_parse_rounds early-x
//     parseTime<Day> of "%Y" x 2000 against 10^7 characters whose third is an "x"
//     (no parse), 20 calls.
//
// The last two print the median CPU time per call with the smallest and largest, and
// the peak resident memory of the process (the input included). Every job prints the
// load average at its start and end.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kelvane/time_format.hpp"

using namespace kelvane;

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::string load() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct Spread {
  double median, lo, hi;
};
Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double m = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {m, v.front(), v.back()};
}

volatile std::int64_t sink;

constexpr const char* isoFormat = "%Y-%m-%dT%H:%M:%S";
constexpr std::int64_t epochDay = 40587;  // 1970-01-01 as a modified Julian day

std::vector<std::string> timestamps(std::size_t n) {
  std::mt19937_64 rng(20240229);
  std::uniform_int_distribution<std::int64_t> when(0, 4102444799);  // [1970, 2100)
  std::vector<std::string> out;
  char buf[32];
  for (std::size_t k = 0; k < n; ++k) {
    const time_t t = when(rng);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, isoFormat, &tm);
    out.emplace_back(buf);
  }
  return out;
}

std::int64_t kelvaneSeconds(const std::string& s) {
  const std::optional<UTCTime> t = parseTime<UTCTime>(defaultLocale(), isoFormat, s);
  if (!t) return -1;
  return (t->day.modifiedJulianDay - epochDay) * 86400 + t->dayTime.seconds.floorSeconds().get_si();
}

std::int64_t libcSeconds(const std::string& s) {
  std::tm tm{};
  const char* end = strptime(s.c_str(), isoFormat, &tm);
  return end && *end == '\0' ? static_cast<std::int64_t>(timegm(&tm)) : -1;
}

int versusStrptime(int rounds) {
  const std::vector<std::string> ts = timestamps(100000);
  for (const std::string& s : ts) {
    if (kelvaneSeconds(s) != libcSeconds(s) || libcSeconds(s) < 0) {
      std::fprintf(stderr, "the two sides differ on %s\n", s.c_str());
      return 1;
    }
  }
  const TimeLocale& l = defaultLocale();
  auto runKelvane = [&] {
    std::int64_t acc = 0;
    for (const std::string& s : ts) {
      const std::optional<UTCTime> t = parseTime<UTCTime>(l, isoFormat, s);
      acc += t->day.modifiedJulianDay;
    }
    sink = acc;
  };
  auto runLibc = [&] {
    std::int64_t acc = 0;
    for (const std::string& s : ts) {
      std::tm tm{};
      const char* end = strptime(s.c_str(), isoFormat, &tm);
      acc += end ? static_cast<std::int64_t>(timegm(&tm)) : -1;
    }
    sink = acc;
  };
  auto timed = [](auto&& job) {
    const double start = cpuSeconds();
    job();
    return (cpuSeconds() - start) * 1e3;
  };
  std::printf("load at start %s\n", load().c_str());
  std::vector<double> k, c, ratio;
  for (int r = 0; r < rounds; ++r) {
    double tk, tc;
    if (r % 2 == 0) {
      tk = timed(runKelvane);
      tc = timed(runLibc);
    } else {
      tc = timed(runLibc);
      tk = timed(runKelvane);
    }
    k.push_back(tk);
    c.push_back(tc);
    ratio.push_back(tk / tc);
    std::printf("round %2d: parseTime %.2f ms, strptime+timegm %.2f ms, %.2fx\n", r + 1, tk, tc, tk / tc);
  }
  const Spread sk = spread(k), sc = spread(c), sr = spread(ratio);
  std::printf("10^5 timestamps, %d rounds: parseTime %.2f ms (%.2f-%.2f), strptime+timegm %.2f ms (%.2f-%.2f), "
              "ratio %.2fx (%.2f-%.2f)\n",
              rounds, sk.median, sk.lo, sk.hi, sc.median, sc.lo, sc.hi, sr.median, sr.lo, sr.hi);
  std::printf("load at end %s\n", load().c_str());
  return 0;
}

int longParse(const char* what, int fields, const std::string& input, int calls, bool wantParse) {
  std::string format;
  for (int k = 0; k < fields; ++k) format += "%Y";
  std::printf("load at start %s\n", load().c_str());
  std::vector<double> ms;
  for (int k = 0; k < calls; ++k) {
    const double start = cpuSeconds();
    const std::optional<Day> d = parseTime<Day>(defaultLocale(), format, input);
    ms.push_back((cpuSeconds() - start) * 1e3);
    if (d.has_value() != wantParse) {
      std::fprintf(stderr, "%s: %s\n", what, wantParse ? "no parse" : "a parse");
      return 1;
    }
  }
  const Spread s = spread(ms);
  std::printf("%s, %d calls: %.4f ms per call (%.4f-%.4f), peak %.1f MiB\n", what, calls, s.median, s.lo, s.hi,
              peakMiB());
  std::printf("load at end %s\n", load().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string job = argc >= 2 ? argv[1] : "";
  if (job == "strptime" && argc <= 3) return versusStrptime(argc == 3 ? std::max(1, std::atoi(argv[2])) : 11);
  if (job == "years" && argc == 2)
    return longParse("%Y x 10^5 against 400 000 digits", 100000, std::string(400000, '1'), 5, true);
  if (job == "early-x" && argc == 2) {
    std::string input(10000000, '1');
    input[2] = 'x';
    return longParse("%Y x 2000 against 10^7 characters, the third an x", 2000, input, 20, false);
  }
  std::fprintf(stderr, "usage: %s strptime [ROUNDS] | years | early-x\n", argv[0]);
  return 2;
}
