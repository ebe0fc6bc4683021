// The civil calendar, months and quarters, times of day and zones, fixed-point
// seconds and the rational helpers.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <chrono>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kelvane/month.hpp"
#include "kelvane/quarter.hpp"
#include "kelvane/rational.hpp"
#include "kelvane/time.hpp"

#include "support.hpp"

using namespace kelvane;
using kelvane_test::printed;
namespace chr = std::chrono;

namespace {

// The tuple has the order and types of toGregorian's result, so the two compare directly. Chrono's
// month and day convert only to unsigned, hence the double casts.
std::tuple<std::int64_t, int, int> chronoCivil(chr::sys_days d) {
  const chr::year_month_day ymd(d);
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// "-12.5" as a fixed-point value (at most 12 decimals).
Fixed12 secs(const std::string& decimal) {
  // Without a point, find gives npos and substr(0, npos) takes the whole text, so "5" ends up with
  // an all-zero fraction.
  const std::size_t dot = decimal.find('.');
  std::string digits = decimal.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : decimal.substr(dot + 1);
  // Padding on the right turns the fraction into a picosecond count: "5" becomes 500000000000.
  // Digits past the twelfth would be cut off.
  frac.resize(12, '0');
  // The sign is read from the text because the whole part of "-0.5" is zero and could not carry
  // it.
  const bool negative = digits[0] == '-';
  // The sign is applied once, to the finished sum: "-12.5" gives 12 * 10^12 + 500000000000, then
  // negated. Negating only the whole part would yield -11.5. The explicit base 10 keeps leading
  // zeros, as in the fraction "010000000000", from being read as octal.
  mpz_class whole(negative ? digits.substr(1) : digits, 10);
  mpz_class p = whole * mpz_class("1000000000000") + mpz_class(frac, 10);
  return Fixed12(negative ? mpz_class(-p) : p);
}

}  // namespace

TEST(Calendar, DaysAgreeWithChronoOverItsWholeRange) {
  const chr::sys_days first = chr::year::min() / chr::January / 1;
  const chr::sys_days last = chr::year::max() / chr::December / 31;
  EXPECT_EQ(fromSysDays(chr::sys_days(chr::days(0))), Day{40587});
  EXPECT_EQ(fromSysDays(chr::year(1858) / chr::November / 17), Day{0});
  // A failed ASSERT inside the lambda returns from the lambda only, so the loops carry on with the
  // next day.
  auto check = [](chr::sys_days sd) {
    const Day d = fromSysDays(sd);
    const auto civil = chronoCivil(sd);
    ASSERT_EQ(toGregorian(d), civil) << d.modifiedJulianDay;
    const auto [y, m, dom] = civil;
    ASSERT_EQ(fromGregorian(y, m, dom), d);
    ASSERT_EQ(fromGregorianValid(y, m, dom), d);
    ASSERT_EQ(toSysDays(d), sd);
    // The ISO encoding runs from Monday = 1 to Sunday = 7, so the enumerators of DayOfWeek must
    // keep those values.
    ASSERT_EQ(static_cast<unsigned>(dayOfWeek(d)), chr::weekday(sd).iso_encoding());
  };
  // Every 11th day across the range, and every day of the centuries around now and year 0.
  for (chr::sys_days sd = first; sd <= last; sd += chr::days(11)) check(sd);
  // This span holds two full 400-year leap cycles, one on each side of year 0, where a division
  // that truncates toward zero would go wrong.
  for (chr::sys_days sd = chr::year(-401) / 1 / 1; sd <= chr::year(401) / 12 / 31; sd += chr::days(1)) check(sd);
  for (chr::sys_days sd = chr::year(1599) / 1 / 1; sd <= chr::year(2101) / 12 / 31; sd += chr::days(1)) check(sd);
  // Day reaches much further than chrono's years, so one day past either end must throw instead of
  // wrapping.
  EXPECT_THROW((void)toSysDays(Day{fromSysDays(last).modifiedJulianDay + 1}), std::out_of_range);
  EXPECT_THROW((void)toSysDays(Day{fromSysDays(first).modifiedJulianDay - 1}), std::out_of_range);
}

RC_GTEST_PROP(Calendar, EveryDayNumberRoundTrips, (std::int64_t n)) {
  const Day d{n};
  const auto [y, m, dom] = toGregorian(d);
  RC_ASSERT(m >= 1 && m <= 12 && dom >= 1 && dom <= monthLength(y, m));
  RC_ASSERT(fromGregorian(y, m, dom) == d);
  RC_ASSERT(fromGregorianValid(y, m, dom) == std::optional<Day>(d));
  // The day of the month must be the same whether the date is split through a year and month or
  // through a single month count.
  const auto [month, dom2] = toMonthDay(d);
  RC_ASSERT(dom2 == dom);
  RC_ASSERT(fromMonthDay(month, dom2) == d);
  RC_ASSERT(toYearMonth(month) == std::make_pair(y, m));
}

TEST(Calendar, ExtremeDaysAndYears) {
  for (std::int64_t n : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    const auto [y, m, dom] = toGregorian(Day{n});
    EXPECT_EQ(fromGregorian(y, m, dom), Day{n});
  }
  // A year whose day number would not fit a machine integer.
  EXPECT_THROW((void)fromGregorian(std::numeric_limits<std::int64_t>::max(), 1, 1), std::out_of_range);
  // The validating form returns empty for a bad month or day, but throws when the day number
  // itself cannot be represented.
  EXPECT_THROW((void)fromGregorianValid(std::numeric_limits<std::int64_t>::min(), 1, 1), std::out_of_range);
  EXPECT_THROW((void)fromYearMonth(std::numeric_limits<std::int64_t>::max() / 12 + 1, 1), std::out_of_range);
  // min / 4 is exact, so one year earlier starts at min - 4. Q4 adds 3, which lands on min - 1, a
  // single quarter out of range.
  EXPECT_THROW((void)fromYearQuarter(std::numeric_limits<std::int64_t>::min() / 4 - 1, QuarterOfYear::Q4), std::out_of_range);
  EXPECT_THROW((void)fromMonthDay(Month{std::numeric_limits<std::int64_t>::max()}, 1), std::out_of_range);
  // The lowest count is May of its year, and that year's January lies 4 below the minimum. A plain
  // year * 12 would therefore overflow even though the final count fits.
  const Month lowest{std::numeric_limits<std::int64_t>::min()};
  EXPECT_EQ(fromYearMonth(toYearMonth(lowest).first, toYearMonth(lowest).second), lowest);
}

TEST(Calendar, BuildingClipsAndTheValidatingFormRejects) {
  struct Case {
    std::int64_t y;
    int m;
    int d;
    const char* clipped;
    bool valid;
  };
  // The month is clipped first, then the day against that month's length: month -7, day 40 becomes
  // January 31. Year 0 and year -4 are leap years, so February 29 exists in both.
  const Case cases[] = {
      {2024, 2, 29, "2024-02-29", true},  {2023, 2, 29, "2023-02-28", false}, {1900, 2, 29, "1900-02-28", false},
      {2000, 2, 29, "2000-02-29", true},  {2023, 13, 5, "2023-12-05", false}, {2023, 0, 5, "2023-01-05", false},
      {2023, -7, 40, "2023-01-31", false}, {2023, 4, 31, "2023-04-30", false}, {2023, 4, 0, "2023-04-01", false},
      {0, 2, 29, "0000-02-29", true},      {-1, 12, 31, "-0001-12-31", true}, {-4, 2, 30, "-0004-02-29", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printed(fromGregorian(c.y, c.m, c.d)), c.clipped) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(fromGregorianValid(c.y, c.m, c.d).has_value(), c.valid) << c.y << '-' << c.m << '-' << c.d;
    EXPECT_EQ(fromMonthDay(fromYearMonth(c.y, c.m), c.d), fromGregorian(c.y, c.m, c.d));
  }
  // An excess month is clipped, not carried into the next year: 14 means December 2023, not
  // February 2024.
  EXPECT_EQ(fromYearMonth(2023, 14), fromYearMonth(2023, 12));
  EXPECT_EQ(fromYearMonth(2023, -3), fromYearMonth(2023, 1));
  for (auto [y, leap] : {std::pair{2024, true}, {2023, false}, {1900, false}, {2000, true}, {0, true}, {-100, false},
                         {-400, true}, {-4, true}})
    EXPECT_EQ(isLeapYear(y), leap) << y;
}

RC_GTEST_PROP(Calendar, MonthsAndQuartersSplitTowardMinusInfinity, (std::int64_t count)) {
  // Count -1 must give year -1, month 12. Truncating division would give year 0 and month 0,
  // outside the range checked next.
  const auto [y, m] = toYearMonth(Month{count});
  RC_ASSERT(m >= 1 && m <= 12);
  RC_ASSERT(fromYearMonth(y, m) == Month{count});
  const auto [qy, q] = toYearQuarter(Quarter{count});
  RC_ASSERT(static_cast<int>(q) >= 1 && static_cast<int>(q) <= 4);
  RC_ASSERT(fromYearQuarter(qy, q) == Quarter{count});
}

TEST(Calendar, MonthAndQuarterCounts) {
  EXPECT_EQ(fromYearMonth(0, 1), Month{0});
  EXPECT_EQ(toYearMonth(Month{-1}), std::make_pair(std::int64_t{-1}, 12));
  EXPECT_EQ(toYearMonth(Month{-12}), std::make_pair(std::int64_t{-1}, 1));
  EXPECT_EQ(toYearMonth(Month{-13}), std::make_pair(std::int64_t{-2}, 12));
  // Counts start at zero for January of year 0, so March adds 2, not 3.
  EXPECT_EQ(fromYearMonth(2024, 3), Month{2024 * 12 + 2});
  EXPECT_EQ(toYearQuarter(Quarter{-1}), std::make_pair(std::int64_t{-1}, QuarterOfYear::Q4));
  EXPECT_EQ(fromYearQuarter(2024, QuarterOfYear::Q2), Quarter{2024 * 4 + 1});
  EXPECT_EQ(toMonthDay(Day{0}), std::make_pair(fromYearMonth(1858, 11), 17));
  EXPECT_EQ(printed(fromYearMonth(-5, 3)), "-0005-03");
  EXPECT_EQ(printed(fromYearQuarter(2024, QuarterOfYear::Q3)), "2024-Q3");
}

TEST(TimeOfDay, FromTimeSinceMidnightWithLeapSeconds) {
  struct Case {
    const char* seconds;
    const char* tod;
  };
  // Only the part of the day from 86400 seconds on stays in the seconds field of 23:59, so 86400.5
  // reads 23:59:60.5 and does not roll over to midnight.
  const Case cases[] = {{"0", "00:00:00"},         {"3723.25", "01:02:03.25"},  {"86399.999999999999", "23:59:59.999999999999"},
                        {"86400", "23:59:60"},      {"86400.5", "23:59:60.5"}};
  for (const Case& c : cases) {
    const TimeOfDay t = timeToTimeOfDay(DiffTime{secs(c.seconds)});
    EXPECT_EQ(printed(t), c.tod);
    EXPECT_TRUE(isValidTimeOfDay(t));
    EXPECT_EQ(timeOfDayToTime(t), DiffTime{secs(c.seconds)});
  }
  EXPECT_THROW((void)timeToTimeOfDay(DiffTime{secs("-1")}), std::domain_error);
  EXPECT_FALSE(isValidTimeOfDay(TimeOfDay{24, 0, Fixed12()}));
  // The upper bound for seconds is exclusive: 61 fails, while 60.999999999999 passes.
  EXPECT_FALSE(isValidTimeOfDay(TimeOfDay{23, 59, secs("61")}));
  EXPECT_TRUE(isValidTimeOfDay(TimeOfDay{23, 59, secs("60.999999999999")}));
}

TEST(TimeZones, LocalAndUniversalTime) {
  const TimeZone cet{60, false, "CET"};
  const TimeZone nst{-210, false, "NST"};
  const UTCTime t{Day{60000}, DiffTime{secs("1800")}};  // 00:30 UTC
  EXPECT_EQ(printed(utcToLocalTime(cet, t)), "2023-02-25 01:30:00");
  // 00:30 less three and a half hours is 21:00 on the day before, so the shift has to borrow from
  // the day.
  EXPECT_EQ(printed(utcToLocalTime(nst, t)), "2023-02-24 21:00:00");
  EXPECT_EQ(localTimeToUTC(cet, utcToLocalTime(cet, t)), t);
  EXPECT_EQ(localTimeToUTC(nst, utcToLocalTime(nst, t)), t);
  // A leap second keeps its seconds through the zone shift.
  const UTCTime leap{Day{60000}, DiffTime{secs("86400.5")}};
  // Only minutes are shifted, so 60.5 seconds can appear at 00:59. Carrying them into the minute
  // would make the way back give the next day at 0.5 s, not 86400.5 s.
  EXPECT_EQ(printed(utcToLocalTime(cet, leap)), "2023-02-26 00:59:60.5");
  EXPECT_EQ(localTimeToUTC(cet, utcToLocalTime(cet, leap)), leap);
  EXPECT_EQ(printed(leap), "2023-02-25 23:59:60.5 UTC");
  // Offsets at the ends of the machine range do not overflow.
  const TimeZone far{std::numeric_limits<std::int64_t>::min(), false, ""};
  // Negating the smallest offset would overflow, so the inverse conversion cannot simply flip its
  // sign.
  EXPECT_EQ(localTimeToUTC(far, utcToLocalTime(far, t)), t);
  // The same offset applied to the lowest day moves below the range of Day and must throw.
  EXPECT_THROW((void)utcToLocalTime(far, UTCTime{Day{std::numeric_limits<std::int64_t>::min()}, t.dayTime}),
               std::out_of_range);
  // Hours and minutes come from the magnitude, 210 = 3 * 60 + 30. Flooring -210 would give -4
  // hours and 30 minutes.
  EXPECT_EQ(printed(TimeZone{-210, false, ""}), "-0330");
  EXPECT_EQ(printed(cet), "CET");
}

RC_GTEST_PROP(TimeZones, LocalTimeRoundTrips, (std::int32_t day, std::uint32_t picoSeed)) {
  const std::int64_t minutes = *rc::gen::inRange<std::int64_t>(-100000, 100000);
  const TimeZone z{minutes, false, ""};
  // A 32-bit day leaves ample room for a shift of about 69 days. The product is formed in
  // mpz_class because it far exceeds 32 bits.
  const UTCTime t{Day{day}, DiffTime{Fixed12(mpz_class(picoSeed) * 20116567)}};  // below 86401 s
  RC_ASSERT(localTimeToUTC(z, utcToLocalTime(z, t)) == t);
}

TEST(Fixed12, RenderingChopsTrailingZeros) {
  // Zeros go only from the end of the fraction, and the point goes with them when nothing is left,
  // so "100" keeps its zeros. The longest value exceeds 64 bits once counted in picoseconds.
  const std::pair<const char*, const char*> cases[] = {{"5", "5"},       {"12.5", "12.5"},          {"-1", "-1"},
                                                       {"-0.5", "-0.5"}, {"0", "0"},                {"0.000000000001", "0.000000000001"},
                                                       {"100", "100"},   {"1234567890123456789.01", "1234567890123456789.01"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(showFixed(secs(value)), text) << value;
  EXPECT_EQ(secs("1.5").toRational(), mpq_class(3, 2));
  EXPECT_EQ(secs("-1.5").floorSeconds(), -2);
  EXPECT_EQ(Fixed12::fromSeconds(-3).picoseconds, mpz_class("-3000000000000"));
  EXPECT_LT(secs("1.5"), secs("2"));
}

TEST(Rationals, ConstructionAndIntegralParts) {
  // The result is reduced and its sign moved to the numerator, since GMP's equality expects
  // canonical fractions.
  EXPECT_EQ(makeRational(6, -4), mpq_class(-3, 2));
  // The check has to come before GMP sees the value, because GMP answers a zero denominator with a
  // division trap, not a C++ exception.
  EXPECT_THROW((void)makeRational(1, 0), RatioZeroDenominator);
  EXPECT_THROW((void)divideRational(mpq_class(1), mpq_class(0)), RatioZeroDenominator);
  EXPECT_STREQ(RatioZeroDenominator().what(), "Ratio has zero denominator");
  EXPECT_EQ(truncateRational(mpq_class(-7, 3)), -2);
  EXPECT_EQ(floorRational(mpq_class(-7, 3)), -3);
  // Both parts take the sign of the input: -7/3 = -2 + (-1/3), matching truncation and not the
  // floor of -3.
  EXPECT_EQ(properFraction(mpq_class(-7, 3)), std::make_pair(mpz_class(-2), mpq_class(-1, 3)));
  EXPECT_EQ(toRational(1.5), mpq_class(3, 2));
  EXPECT_THROW((void)toRational(std::numeric_limits<double>::infinity()), std::domain_error);
  EXPECT_EQ(toRational(std::int64_t{-4}), mpq_class(-4));
  // Conversion to fixed point truncates toward zero. Flooring would end this value in 4, and it
  // would no longer mirror the positive case below.
  EXPECT_EQ(fromRational<Fixed12>(mpq_class(-1, 3)).picoseconds, mpz_class("-333333333333"));
  EXPECT_EQ(fromRational<Fixed12>(mpq_class(1, 3)).picoseconds, mpz_class("333333333333"));
  EXPECT_EQ(fromRational<std::int64_t>(mpq_class(-7, 2)), -3);
  EXPECT_THROW((void)fromRational<std::int64_t>(mpq_class(mpz_class(1) << 64)), std::out_of_range);
  EXPECT_EQ(fromInteger<Fixed12>(mpz_class(2)), Fixed12::fromSeconds(2));
}

TEST(Printing, ValuesAndTheDefaultLocale) {
  EXPECT_EQ(printed(Day{0}), "1858-11-17");
  EXPECT_EQ(printed(Day{std::numeric_limits<std::int64_t>::max()}), "25252734927768413-06-12");
  EXPECT_EQ(printed(Day{std::numeric_limits<std::int64_t>::min()}), "-25252734927764696-04-22");
  EXPECT_EQ(printed(DayOfWeek::Wednesday), "Wednesday");
  EXPECT_EQ(printed(QuarterOfYear::Q2), "Q2");
  EXPECT_EQ(printed(DiffTime{secs("1.5")}), "1.5s");
  EXPECT_EQ(printed(LocalTime{Day{0}, TimeOfDay{9, 5, secs("7.25")}}), "1858-11-17 09:05:07.25");
  EXPECT_EQ(printed(UniversalTime{mpq_class(1, 2)}), "1/2");
  // A negative time has no clock reading, as timeToTimeOfDay throws for it, so printing falls back
  // to the date and the raw seconds.
  EXPECT_EQ(printed(UTCTime{Day{0}, DiffTime{secs("-1.5")}}), "1858-11-17 -1.5s UTC");
  const TimeLocale& l = defaultLocale();
  // The size is asserted first so that a short table ends the test before the indexing below reads
  // past it.
  ASSERT_EQ(l.wDays.size(), 7u);
  // This table starts with Sunday at 0, whereas DayOfWeek numbers Sunday 7, so an index needs the
  // weekday modulo 7.
  EXPECT_EQ(l.wDays[0], std::make_pair(std::string("Sunday"), std::string("Sun")));
  ASSERT_EQ(l.months.size(), 12u);
  // The table is zero-based, so month 9 is found at index 8.
  EXPECT_EQ(l.months[8], std::make_pair(std::string("September"), std::string("Sep")));
  EXPECT_EQ(l.amPm, std::make_pair(std::string("AM"), std::string("PM")));
  EXPECT_TRUE(l.knownTimeZones.empty());
}
