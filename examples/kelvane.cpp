// Builds and splits months and quarters, parses a few timestamps and hashes
// the values.
#include <iostream>

#include <kelvane/month.hpp>
#include <kelvane/quarter.hpp>
#include <kelvane/time_format.hpp>
#include <kelvane/time_hashing.hpp>

// Takes success and failure paths through the calendar and parsing calls, printing as it goes; the
// exit status checks the parsed time and the clipped day.
int main() {
  using namespace kelvane;
  const Month feb = fromYearMonth(2024, 2);
  const Day leapDay = fromMonthDay(feb, 31);  // clipped to the month's length
  std::cout << "month:    " << feb << ", its last day " << leapDay << " (" << dayOfWeek(leapDay) << ")\n";
  const auto [year, q] = toYearQuarter(fromYearQuarter(2024, QuarterOfYear::Q3));
  std::cout << "quarter:  " << year << ' ' << q << '\n';

  const TimeLocale& locale = defaultLocale();
  const auto t = parseTime<UTCTime>(locale, "%F %T %z", "  2016-12-31 23:59:60.5 +0000 ");
  std::cout << "parsed:   " << *t << '\n';
  // 2023 is not a leap year, so 29 February does not parse.
  std::cout << "no parse: " << (parseTime<Day>(locale, "%F", "2023-02-29") ? "?" : "nullopt") << '\n';
  // readTime reports a text it cannot read by throwing, where parseTime returns an empty optional.
  try {
    (void)readTime<TimeOfDay>(locale, "%H%M", "123");
  } catch (const std::exception& e) {
    std::cout << "error:    " << e.what() << '\n';
  }
  for (const auto& [tod, rest] : readsTime<TimeOfDay>(locale, "%H")("123"))
    std::cout << "reads:    " << tod << " rest \"" << rest << "\"\n";
  // std::hex stays set on the stream, so std::dec restores it.
  std::cout << "hash:     " << std::hex << orlith::hash(*t) << std::dec << '\n';
  return t && leapDay == fromGregorian(2024, 2, 29) ? 0 : 1;
}
