// readsTime's result lists on inputs that match in many ways, and inputs on
// which a search that forgets its failures would take exponential time.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <tuple>
#include <string_view>
#include <vector>

#include "kelvane/time_format.hpp"
#include "orlith/value/error.hpp"

#include "support.hpp"

using namespace kelvane;
using kelvane_test::printed;

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>;

struct Case {
  const char* format;
  const char* input;
  Shown want;
};

template <class T>
Shown shown(const TimeLocale& locale, const Case& c) {
  Shown out;
  for (const auto& [value, rest] : readsTime<T>(locale, c.format)(c.input))
    out.emplace_back(printed(value), std::string(std::string_view(rest)));
  return out;
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

}  // namespace

TEST(ReadsTime, EveryMatchOfAmbiguousInputsInTheOrderTried) {
  const std::vector<Case> local = {
      {"%H%M", "1234", {{"1970-01-01 12:34:00", ""}, {"1970-01-01 12:03:00", "4"}, {"1970-01-01 01:23:00", "4"}, {"1970-01-01 01:02:00", "34"}}},
      {"%Y%m%d", "2024123", {{"2024-12-03 00:00:00", ""}, {"2024-01-23 00:00:00", ""}, {"2024-01-02 00:00:00", "3"}, {"0202-04-12 00:00:00", "3"}, {"0202-04-01 00:00:00", "23"}, {"0020-02-04 00:00:00", "123"}, {"0002-02-04 00:00:00", "123"}}},
      {"%d%m", "1112", {{"1970-12-11 00:00:00", ""}, {"1970-01-11 00:00:00", "2"}, {"1970-11-01 00:00:00", "2"}, {"1970-01-01 00:00:00", "12"}}},
      {"%H%M%S", "123456", {{"1970-01-01 12:34:56", ""}, {"1970-01-01 12:34:05", "6"}, {"1970-01-01 12:03:45", "6"}, {"1970-01-01 12:03:04", "56"}, {"1970-01-01 01:23:45", "6"}, {"1970-01-01 01:23:04", "56"}, {"1970-01-01 01:02:34", "56"}, {"1970-01-01 01:02:03", "456"}}},
      {"%Y", "-12345", {{"-1234-01-01 00:00:00", "5"}, {"-0123-01-01 00:00:00", "45"}, {"-0012-01-01 00:00:00", "345"}, {"-0001-01-01 00:00:00", "2345"}}},
      {"%y%m", "999", {{"1999-09-01 00:00:00", ""}, {"2009-09-01 00:00:00", "9"}}},
      {"%j%Y", "1232024", {{"2024-05-02 00:00:00", ""}, {"0202-05-03 00:00:00", "4"}, {"0020-05-02 00:00:00", "24"}, {"0002-05-03 00:00:00", "024"}, {"3202-01-12 00:00:00", "4"}, {"0320-01-12 00:00:00", "24"}, {"0032-01-12 00:00:00", "024"}, {"0003-01-12 00:00:00", "2024"}, {"2320-01-01 00:00:00", "24"}, {"0232-01-01 00:00:00", "024"}, {"0023-01-01 00:00:00", "2024"}, {"0002-01-01 00:00:00", "32024"}}},
      {"%e %H", "3 4 5", {{"1970-01-03 04:00:00", " 5"}}},
      {"%H:%M", "1:2:3", {{"1970-01-01 01:02:00", ":3"}}},
      {"%d%d%d", "123456x", {{"1970-01-04 00:00:00", "56x"}, {"1970-01-04 00:00:00", "56x"}, {"1970-01-03 00:00:00", "456x"}}},
      {"%s%S", "1234", {{"1970-01-01 00:02:04", ""}, {"1970-01-01 00:00:34", ""}, {"1970-01-01 00:00:03", "4"}, {"1970-01-01 00:00:23", "4"}, {"1970-01-01 00:00:02", "34"}}},
      {"%H%M", "2460", {{"1970-01-01 02:46:00", "0"}, {"1970-01-01 02:04:00", "60"}}},
      {"%S%M", "5.256", {{"1970-01-01 00:06:05.25", ""}, {"1970-01-01 00:56:05.2", ""}, {"1970-01-01 00:05:05.2", "6"}}},
      {"%m%d%Y", "2292024", {{"2024-02-29 00:00:00", ""}, {"0020-02-29 00:00:00", "24"}, {"9202-02-02 00:00:00", "4"}, {"0920-02-02 00:00:00", "24"}, {"0092-02-02 00:00:00", "024"}, {"0009-02-02 00:00:00", "2024"}}},
      {"%C%y%j", "2024366", {{"2024-12-31 00:00:00", ""}, {"2024-02-05 00:00:00", "6"}, {"2024-01-03 00:00:00", "66"}, {"2002-02-12 00:00:00", "66"}, {"2002-01-04 00:00:00", "366"}, {"0202-02-12 00:00:00", "66"}, {"0202-01-04 00:00:00", "366"}, {"0200-08-31 00:00:00", "66"}, {"0200-01-24 00:00:00", "366"}, {"0200-01-02 00:00:00", "4366"}}},
      {"%I%p%M", "12pm30", {{"1970-01-01 12:30:00", ""}, {"1970-01-01 12:03:00", "0"}}},
      {"%b%d", "Mar12", {{"1970-03-12 00:00:00", ""}, {"1970-03-01 00:00:00", "2"}}},
      {"%a%d %B", "Sun1 June", {{"1970-06-01 00:00:00", ""}}},
      {"%u%w%H", "7012", {{"1970-01-01 12:00:00", ""}, {"1970-01-01 01:00:00", "2"}}},
      {"%F %T", "2016-12-31 23:59:60.5 rest", {{"2016-12-31 23:59:60.5", " rest"}, {"2016-12-31 23:59:60", ".5 rest"}, {"2016-12-31 23:59:06", "0.5 rest"}}},
      {"%D%H", "1/2/345", {{"2034-01-02 05:00:00", ""}, {"2003-01-02 04:00:00", "5"}}},
      {"%R%S", "1:2345", {{"1970-01-01 01:23:45", ""}, {"1970-01-01 01:23:04", "5"}, {"1970-01-01 01:02:34", "5"}, {"1970-01-01 01:02:03", "45"}}},
      {"%%%H", "%12", {{"1970-01-01 12:00:00", ""}, {"1970-01-01 01:00:00", "2"}}},
      {"%Y%m", "+1230", {{"0012-03-01 00:00:00", "0"}, {"0001-02-01 00:00:00", "30"}}},
  };
  for (const Case& c : local) EXPECT_EQ(shown<LocalTime>(defaultLocale(), c), c.want) << c.format << " on " << c.input;

  TimeLocale zones = defaultLocale();
  zones.knownTimeZones = {TimeZone{60, false, "CE"}, TimeZone{120, true, "CEST"}, TimeZone{-300, false, "EST"}};
  const std::vector<Case> utc = {
      {"%H%Z", "12CEST", {{"1970-01-01 11:00:00 UTC", "ST"}, {"1970-01-01 10:00:00 UTC", ""}}},
      {"%H %z%M", "10 +01:3045", {{"1970-01-01 09:15:00 UTC", ""}, {"1970-01-01 08:34:00 UTC", "5"}}},
      {"%Z%H", "EST12", {{"1970-01-01 17:00:00 UTC", ""}, {"1970-01-01 06:00:00 UTC", "2"}}},
      {"%H%Z", "1UTC", {{"1970-01-01 01:00:00 UTC", ""}}},
  };
  for (const Case& c : utc) EXPECT_EQ(shown<UTCTime>(zones, c), c.want) << c.format << " on " << c.input;
}

// Every way of matching these inputs fails, or all but one do, after a
// number of branch points that doubles (or quadruples) with each field: a
// search that explored each way afresh would not finish.
TEST(ParseTime, WaysThatFailedAreNotFollowedAgain) {
  const TimeLocale& l = defaultLocale();
  const std::string ones = std::string(120, '1');
  EXPECT_EQ(parseTime<Day>(l, repeated("%d", 60), ones + "x"), std::nullopt);
  EXPECT_THROW((void)readTime<Day>(l, repeated("%d", 60), ones + "x"), orlith::ErrorCall);
  EXPECT_EQ(parseTime<Day>(l, repeated("%Y", 40), std::string(160, '1') + "x"), std::nullopt);
  EXPECT_EQ(parseTime<TimeOfDay>(l, repeated("%H%M", 30), ones + "x"), std::nullopt);
  EXPECT_TRUE(readsTime<Day>(l, repeated("%d", 60) + "x")(ones + "y").empty());
  // Sixty two-digit days are the one complete match.
  EXPECT_EQ(printed(parseTime<Day>(l, repeated("%d", 60), repeated("12", 60))), "1970-01-12");
  EXPECT_EQ(printed(parseTime<Day>(l, repeated("%d", 60) + " x", repeated("12", 60) + "x")), "1970-01-12");
}

// Where only complete matches count, a way that leaves more input than the
// rest of the format can read is dropped. These inputs are exactly as long as
// their formats can read: with a sign, a fraction, a width, a plain
// character, or trailing white space, which need not be read.
TEST(ParseTime, InputsAsLongAsTheFormatCanReadStillParse) {
  struct Case {
    const char* format;
    const char* input;
    const char* want;
  };
  const Case cases[] = {
      {"%d%Y", "11-1111", "-1111-01-11 00:00:00"},
      {"%Y%m%d", "+20240229", "2024-02-29 00:00:00"},
      {"%Y%m%d", "-20240229", "-2024-02-29 00:00:00"},
      {"%6Y%m", "+12345612", "123456-12-01 00:00:00"},
      {"%d%S", "0159.123456789012", "1970-01-01 00:00:59.123456789012"},
      {"%Y%m%d", "20240229 \n", "2024-02-29 00:00:00"},
      {"%Y%%%d", "2024%29", "2024-01-29 00:00:00"},
      {"%Y %d", "2024   29", "2024-01-29 00:00:00"},
      {"%Y%m%d", "202402290", "none"},  // one digit more than it can read
  };
  for (const Case& c : cases)
    EXPECT_EQ(printed(parseTime<LocalTime>(defaultLocale(), c.format, c.input)), c.want) << c.format << " / " << c.input;
}

namespace {

// The months that k month-name fields read from all of `left` letters, one
// per way, in the order tried (the locale's names of lengths `lengths`, in
// its order): the last field's month.
void everyNameRun(const std::vector<int>& lengths, int k, int left, std::vector<int>& out) {
  for (std::size_t m = 0; m < lengths.size(); ++m) {
    const int rest = left - lengths[m];
    if (rest < 0) continue;
    if (k == 1) {
      if (rest == 0) out.push_back(static_cast<int>(m) + 1);
    } else {
      everyNameRun(lengths, k - 1, rest, out);
    }
  }
}

}  // namespace

// Month names of 1, 2 and n letters against runs of one letter and an "x":
// the ways that fail meet at (field, position) points n - 1 positions above
// points from which the format still matches (one field too many read two
// letters), so what is remembered of one position must not be taken for
// another. Every match is found, in order.
TEST(ReadsTime, FailuresFarApartKeepEveryMatchInOrder) {
  for (const int n : {63, 64, 65, 130}) {
    TimeLocale l = defaultLocale();
    l.months = {{std::string(static_cast<std::size_t>(n), 'a'), "l"}, {"aa", "t"}, {"a", "o"}};
    for (const int k : {4, 12}) {
      const int letters = k + 1 + (n - 1);  // one field reads two letters, one n
      std::vector<int> want;
      everyNameRun({n, 2, 1}, k, letters, want);
      std::vector<int> got;
      for (const auto& [d, rest] : readsTime<Day>(l, repeated("%B", k) + "x")(std::string(static_cast<std::size_t>(letters), 'a') + "x"))
        got.push_back(std::get<1>(toGregorian(d)));
      EXPECT_EQ(got, want) << k << " fields, names of " << n << " letters";
    }
  }
}

TEST(ReadsTime, ResultsShareOneCopyOfTheInput) {
  const std::string trailing(std::size_t{1} << 20, 'x');
  const auto rs = readsTime<Day>(defaultLocale(), repeated("%d", 12))(std::string(24, '1') + trailing);
  ASSERT_EQ(rs.size(), 4096u);  // each day read as 1 or as 11
  EXPECT_EQ(std::string_view(rs.front().second), trailing);
  EXPECT_EQ(std::string_view(rs.back().second), std::string(12, '1') + trailing);
  const std::string_view first = rs.front().second;
  for (const auto& [day, rest] : rs) {
    const std::string_view r = rest;
    ASSERT_EQ(r.data() + r.size(), first.data() + first.size());
  }
}

namespace {

// Every match of a run of single number fields, in the order a depth-first
// search takes their digit counts: each field read alone by readsTime from
// what the fields before it left, a later field of a kind replacing an
// earlier one, and the date checked at the end. Nothing is remembered, so
// this lists what the search must find, in its order.
struct Read {
  std::array<std::int64_t, 6> fields;  // year, month, day, hour, minute, second
};

void everyWay(const std::vector<int>& specs, std::size_t k, const std::string& rest, Read read, Shown& out) {
  static constexpr const char* letters[] = {"%Y", "%m", "%d", "%H", "%M", "%S"};
  if (k == specs.size()) {
    const std::optional<Day> day = fromGregorianValid(read.fields[0], static_cast<int>(read.fields[1]),
                                                      static_cast<int>(read.fields[2]));
    if (!day) return;
    const LocalTime t{*day, TimeOfDay{read.fields[3], read.fields[4], Fixed12::fromSeconds(read.fields[5])}};
    out.emplace_back(printed(t), rest);
    return;
  }
  for (const auto& [one, after] : readsTime<LocalTime>(defaultLocale(), letters[specs[k]])(rest)) {
    Read next = read;
    const auto [y, m, d] = toGregorian(one.day);
    const std::array<std::int64_t, 6> alone = {y, m, d, one.timeOfDay.hour, one.timeOfDay.minute,
                                               one.timeOfDay.seconds.floorSeconds().get_si()};
    next.fields[static_cast<std::size_t>(specs[k])] = alone[static_cast<std::size_t>(specs[k])];
    everyWay(specs, k + 1, after.str(), next, out);
  }
}

}  // namespace

// Digit strings, with minus signs, read by runs of number fields, where many
// ways fail at the same (field, position) and are cut short the second time:
// the matches and their order are those of following every way afresh.
RC_GTEST_PROP(ReadsTime, RememberingFailuresKeepsEveryMatchInOrder, ()) {
  const auto specs = *rc::gen::container<std::vector<int>>(*rc::gen::inRange(1, 7), rc::gen::inRange(0, 6));
  const auto digits = *rc::gen::container<std::string>(*rc::gen::inRange(0, 15), rc::gen::elementOf(std::string("0112359-")));
  const std::string input = digits + (*rc::gen::arbitrary<bool>() ? "x" : "");
  std::string format;
  for (int s : specs) format += std::string("%") + "YmdHMS"[s];
  Shown want;
  everyWay(specs, 0, input, Read{{1970, 1, 1, 0, 0, 0}}, want);
  RC_ASSERT(shown<LocalTime>(defaultLocale(), Case{format.c_str(), input.c_str(), {}}) == want);
  // The one complete match, if there is exactly one.
  std::optional<std::string> only;
  int complete = 0;
  for (const auto& [t, rest] : want)
    if (rest.empty() && ++complete == 1) only = t;
  RC_ASSERT(printed(parseTime<LocalTime>(defaultLocale(), format, input)) == (complete == 1 ? *only : "none"));
}

#if defined(__SANITIZE_ADDRESS__)
#define READS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READS_TEST_ASAN 1
#endif
#endif

// What the search remembers of its failures grows with the branch points it
// reached, not with the format's length times the input's: each case runs in
// a child whose address space may grow by 48 MiB only. A thousand years
// against four thousand digits reach about three million branch points, and
// every one fails; twenty thousand years against a megabyte that has an "x"
// at its third character fail at once; twenty thousand years against eighty
// thousand digits parse, after failing at each token's three positions short
// of four digits each. (A table of a bit per token and input position would
// take 2.5 GB and 200 MB for the last two.)
TEST(ParseTime, FailuresAreRememberedCompactly) {
#ifdef READS_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so no address-space limit can be set";
#else
  struct Case {
    std::string format;
    std::string input;
    const char* want;  // the one complete parse, or "none"
    bool reads;        // also readsTime of the format and a "y", which no input holds
  };
  const std::vector<Case> cases = {
      {repeated("%Y", 1000), std::string(4000, '1') + "x", "none", true},
      {repeated("%Y", 1000), std::string(4000, '1'), "1111-01-01", false},
      {repeated("%Y", 20000), "12x" + std::string(std::size_t{1} << 20, '1'), "none", true},
      {repeated("%Y", 20000), std::string(80000, '1'), "1111-01-01", false},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      long pages = 0;
      if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
      }
      const rlim_t limit =
          static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{48} << 20);
      const rlimit lim{limit, limit};
      if (pages == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(3);
      int status = 1;
      try {
        const TimeLocale& l = defaultLocale();
        if (printed(parseTime<Day>(l, c.format, c.input)) == c.want &&
            (!c.reads || readsTime<Day>(l, c.format + "y")(c.input).empty()))
          status = 0;
      } catch (const std::bad_alloc&) {
        status = 2;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "case " << k << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "case " << k << ": 1 wrong result, 2 std::bad_alloc, 3 no limit set";
  }
#endif
}
