// <kelvane/time.hpp> alone: the calendar arithmetic, times of day, zones and printing.
#include <kelvane/time.hpp>

#include <chrono>
#include <sstream>

// Carries a leap day through calendar, zone and std::chrono conversions and expects each round
// trip to return the value it began with.
int main() {
  using namespace kelvane;
  const Day leap = fromGregorian(2024, 2, 29);
  const auto [y, m, d] = toGregorian(leap);
  // 3661 seconds are 1 hour, 1 minute and 1 second.
  const TimeOfDay tod = timeToTimeOfDay(DiffTime{Fixed12::fromSeconds(3661)});
  const UTCTime t{leap, DiffTime{Fixed12::fromSeconds(60)}};
  // The offset is in minutes, so 60 moves 00:01 to 01:01 on the same day.
  const LocalTime local = utcToLocalTime(TimeZone{60, false, "CET"}, t);
  std::ostringstream os;
  // Only the presence of output is tested, not its wording.
  os << leap << ' ' << dayOfWeek(leap) << ' ' << tod << ' ' << t << ' ' << local;
  const bool ok = y == 2024 && m == 2 && d == 29 && isLeapYear(2024) && monthLength(2023, 2) == 28 &&
                  !fromGregorianValid(2023, 2, 29) && tod.hour == 1 && isValidTimeOfDay(tod) &&
                  localTimeToUTC(TimeZone{60, false, "CET"}, local) == t && toSysDays(leap) == std::chrono::sys_days(
                      std::chrono::year(2024) / 2 / 29) && fromSysDays(toSysDays(leap)) == leap &&
                  !defaultLocale().wDays.empty() && utc().minutes == 0 && !os.str().empty();
  return ok ? 0 : 1;
}
