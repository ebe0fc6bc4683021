/*
 * Converts between day numbers, calendar dates, months, quarters, times of day and zoned times,
 * and prints them. Dates pass through a count of days from 0000-03-01, which is then shifted to
 * the Modified Julian Day that Day stores. Sums that could pass 64 bits are formed in 128 bits and
 * brought back by narrow, which throws when the result does not fit. Zone changes move the minutes
 * and carry into the day while the seconds stay untouched. The printing operators build on the
 * same conversions, so a Day prints through its Month.
 */
#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "kelvane/month.hpp"
#include "kelvane/quarter.hpp"
#include "kelvane/time.hpp"
#include "orlith/value/lifetime.hpp"

namespace kelvane {

namespace {

__extension__ typedef __int128 Wide;

// Modified Julian Day 0 (1858-11-17) is day 678881 counted from 0000-03-01,
// the origin of the day counting below.
constexpr std::int64_t mjdFromMarch0 = 678881;
// 1970-01-01 as a Modified Julian Day; added to or taken from std::chrono day counts.
constexpr std::int64_t unixEpochMjd = 40587;

// Rounds down where C++ division truncates toward zero: -1 over 1440 gives -1, not 0. With
// floorMod, which then gives 1439, negative days, months and minutes land in the right period.
Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
Wide floorMod(Wide a, Wide b) { return a - floorDiv(a, b) * b; }

// Throws out_of_range with what as its message instead of letting a result wrap.
std::int64_t narrow(Wide v, const char* what) {
  if (v < INT64_MIN || v > INT64_MAX) throw std::out_of_range(what);
  return static_cast<std::int64_t>(v);
}

// Days from 0000-03-01 for a valid civil date (the year starts in March, so
// the leap day is the last day of its year). Machine integers suffice for
// years of up to 12 digits; beyond them the same steps run in 128 bits.
template <class I>
I daysFromCivilIn(I y, int m, int d) {
  // January and February belong to the year that started the previous March.
  y -= m <= 2 ? 1 : 0;
  I era = y / 400;
  // Rounds the 400-year era down, so year -1 falls in era -1 as its year 399 and yoe stays within
  // 0 to 399.
  if (y % 400 < 0) --era;
  const I yoe = y - era * 400;
  const int mp = m > 2 ? m - 3 : m + 9;
  // The fraction gives the days before month mp, counted from March: 0 for March, 31 for April, 61
  // for May.
  const I doy = (153 * mp + 2) / 5 + d - 1;
  // No term for yoe / 400 is needed, since yoe stays below 400.
  const I doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

Wide daysFromCivil(std::int64_t y, int m, int d) {
  constexpr std::int64_t small = 1000000000000;
  if (y > -small && y < small) return daysFromCivilIn<std::int64_t>(y, m, d);
  return daysFromCivilIn<Wide>(y, m, d);
}

// (year, month, day) of a count of days from 0000-03-01.
template <class I>
std::tuple<std::int64_t, int, int> civilFromDaysIn(I z) {
  I era = z / 146097;
  if (z % 146097 < 0) --era;
  const I doe = z - era * 146097;
  // Takes out the leap days already passed before dividing by 365. Day 1460 is the leap day
  // closing year 3: 1460 - 1 = 1459, and 1459 / 365 = 3, where 1460 / 365 would give 4.
  const I yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const I doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverse of the month formula in daysFromCivilIn; the two must change together. Day 365 gives
  // month 11 and day 365 - 337 + 1 = 29, the 29th of February.
  const int mp = static_cast<int>((5 * doy + 2) / 153);
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March start: January and February count in the next civil year.
  const I y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<std::int64_t>(y), m, d};
}

std::int64_t mjdOf(Wide daysFromMarch0) { return narrow(daysFromMarch0 - mjdFromMarch0, "day number out of range"); }

void putYear(std::ostream& os, std::int64_t y) {
  const bool neg = y < 0;
  // Unsigned negation gives the right magnitude even for INT64_MIN.
  const std::uint64_t mag = neg ? std::uint64_t{0} - static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(y);
  std::string digits = std::to_string(mag);
  // The sign is not part of the four places: 33 prints as 0033 and -5 as -0005.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  os << (neg ? "-" : "") << digits;
}

// Pads single digits and prints longer or negative values as they are, without cutting them.
void put2(std::ostream& os, std::int64_t v) {
  if (v >= 0 && v < 10) os << '0';
  os << v;
}

void putSeconds(std::ostream& os, const Fixed12& s) {
  if (s.picoseconds.sign() >= 0 && s.picoseconds < PicosecondCount(10 * picosecondsInSecond)) os << '0';
  os << showFixed(s);
}

// Adds a minute offset to a time of day: (days moved, new time of day); the
// seconds (a leap second included) stay as they are.
std::pair<Wide, TimeOfDay> shiftMinutes(const TimeOfDay& tod, Wide offset) {
  const Wide total = Wide(tod.hour) * 60 + tod.minute + offset;
  // Rounding down makes both directions work: 23:30 plus 60 is 1470, one day on at 00:30; 00:30
  // minus 60 is -30, one day back at 23:30.
  const Wide days = floorDiv(total, 1440);
  const Wide rest = floorMod(total, 1440);
  return {days, TimeOfDay{static_cast<std::int64_t>(rest / 60), static_cast<std::int64_t>(rest % 60), tod.seconds}};
}

constexpr std::int64_t picosPerMinute = 60 * picosecondsInSecond;
constexpr std::int64_t picosPerDay = 86400 * picosecondsInSecond;

}  // namespace

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int monthLength(std::int64_t year, int monthOfYear) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range for a month outside 1 to 12.
  const int m = std::clamp(monthOfYear, 1, 12);
  return m == 2 && isLeapYear(year) ? 29 : lengths[m - 1];
}

Day fromGregorian(std::int64_t year, int monthOfYear, int dayOfMonth) {
  const int m = std::clamp(monthOfYear, 1, 12);
  // The month is clamped first because the day's limit depends on it: 31 February 2023 becomes the
  // 28th.
  const int d = std::clamp(dayOfMonth, 1, monthLength(year, m));
  return Day{mjdOf(daysFromCivil(year, m, d))};
}

// Rejects an invalid month or day with nullopt, but a valid date whose day number exceeds 64 bits
// still throws from mjdOf.
std::optional<Day> fromGregorianValid(std::int64_t year, int monthOfYear, int dayOfMonth) {
  if (monthOfYear < 1 || monthOfYear > 12) return std::nullopt;
  if (dayOfMonth < 1 || dayOfMonth > monthLength(year, monthOfYear)) return std::nullopt;
  return Day{mjdOf(daysFromCivil(year, monthOfYear, dayOfMonth))};
}

namespace internal {

// The check of fromGregorianValid without exceptions: an oversized day number also returns false,
// and mjd is written just on success.
bool civilDayNumber(std::int64_t year, int monthOfYear, int dayOfMonth, std::int64_t& mjd) noexcept {
  if (monthOfYear < 1 || monthOfYear > 12) return false;
  if (dayOfMonth < 1 || dayOfMonth > monthLength(year, monthOfYear)) return false;
  const Wide n = daysFromCivil(year, monthOfYear, dayOfMonth) - mjdFromMarch0;
  if (n < INT64_MIN || n > INT64_MAX) return false;
  mjd = static_cast<std::int64_t>(n);
  return true;
}

// Counts on from 1 January, which is day 1: day 60 of 2023 is 1 March. On failure mjd stays as it
// was.
bool ordinalDayNumber(std::int64_t year, int dayOfYear, std::int64_t& mjd) noexcept {
  if (dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365)) return false;
  const Wide n = daysFromCivil(year, 1, 1) + dayOfYear - 1 - mjdFromMarch0;
  if (n < INT64_MIN || n > INT64_MAX) return false;
  mjd = static_cast<std::int64_t>(n);
  return true;
}

}  // namespace internal

std::tuple<std::int64_t, int, int> toGregorian(Day day) {
  constexpr std::int64_t small = 1000000000000000;
  const std::int64_t n = day.modifiedJulianDay;
  if (n > -small && n < small) return civilFromDaysIn<std::int64_t>(n + mjdFromMarch0);
  // Widened before the addition, which could overflow for a day near INT64_MAX.
  return civilFromDaysIn<Wide>(Wide(n) + mjdFromMarch0);
}

std::optional<Day> fromOrdinalDateValid(std::int64_t year, int dayOfYear) {
  if (dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365)) return std::nullopt;
  return Day{mjdOf(daysFromCivil(year, 1, 1) + dayOfYear - 1)};
}

// The remainder is rounded down, so days before day 0 work too: day -3 gives 6 + 1 = 7, a Sunday.
DayOfWeek dayOfWeek(Day d) {
  // Day 0 was a Wednesday (3 when Monday is 1).
  return static_cast<DayOfWeek>(floorMod(Wide(d.modifiedJulianDay) + 2, 7) + 1);
}

Day fromSysDays(std::chrono::sys_days d) {
  return Day{narrow(Wide(d.time_since_epoch().count()) + unixEpochMjd, "day number out of range")};
}

std::chrono::sys_days toSysDays(Day d) {
  using namespace std::chrono;
  // The days std::chrono can count, as Modified Julian Days.
  static constexpr std::int64_t lo =
      static_cast<std::int64_t>(sys_days(year::min() / January / 1).time_since_epoch().count()) + unixEpochMjd;
  static constexpr std::int64_t hi =
      static_cast<std::int64_t>(sys_days(year::max() / December / 31).time_since_epoch().count()) + unixEpochMjd;
  // Tested before the epoch is subtracted, so that the subtraction below cannot overflow.
  if (d.modifiedJulianDay < lo || d.modifiedJulianDay > hi) throw std::out_of_range("day outside std::chrono's range");
  return sys_days(days(d.modifiedJulianDay - unixEpochMjd));
}

// ---- months and quarters ----

Month fromYearMonth(std::int64_t year, int monthOfYear) {
  // Months are counted from January of year 0, so March 2024 is 2024 * 12 + 2 = 24290. A month
  // outside 1 to 12 is clamped, not carried into the year.
  return Month{narrow(Wide(year) * 12 + std::clamp(monthOfYear, 1, 12) - 1, "month count out of range")};
}

// Count -1 gives December of year -1, because both parts round down.
std::pair<std::int64_t, int> toYearMonth(Month m) {
  return {static_cast<std::int64_t>(floorDiv(m.count, 12)), static_cast<int>(floorMod(m.count, 12)) + 1};
}

// The day is clamped to the month's length, so day 31 in April gives the 30th.
Day fromMonthDay(Month m, int dayOfMonth) {
  const auto [y, moy] = toYearMonth(m);
  return fromGregorian(y, moy, dayOfMonth);
}

std::pair<Month, int> toMonthDay(Day d) {
  const auto [y, m, dom] = toGregorian(d);
  return {Month{narrow(Wide(y) * 12 + m - 1, "month count out of range")}, dom};
}

Quarter fromYearQuarter(std::int64_t year, QuarterOfYear q) {
  return Quarter{narrow(Wide(year) * 4 + static_cast<int>(q) - 1, "quarter count out of range")};
}

// Rounds down as toYearMonth does: count -1 is the fourth quarter of year -1.
std::pair<std::int64_t, QuarterOfYear> toYearQuarter(Quarter q) {
  return {static_cast<std::int64_t>(floorDiv(q.count, 4)), static_cast<QuarterOfYear>(floorMod(q.count, 4) + 1)};
}

// ---- times of day and zones ----

TimeOfDay timeToTimeOfDay(const DiffTime& t) {
  const PicosecondCount& p = t.seconds.picoseconds;
  if (p.sign() < 0) throw std::domain_error("negative time since midnight");
  // Time at or past the end of the day stays in the last minute as extra seconds: 86400.5 seconds
  // becomes 23:59:60.5. That is how a leap second is held.
  if (p >= PicosecondCount(picosPerDay)) return TimeOfDay{23, 59, Fixed12(p - picosPerDay + picosPerMinute)};
  // The checks above leave 0 up to just under a day, which fits 64 bits.
  const auto v = static_cast<std::int64_t>(p.small());  // below a day
  const std::int64_t m = v / picosPerMinute;
  return TimeOfDay{m / 60, m % 60, Fixed12::fromPicoseconds(v - m * picosPerMinute)};
}

DiffTime timeOfDayToTime(const TimeOfDay& tod) {
  const PicosecondCount minutes = PicosecondCount(tod.hour) * 60 + tod.minute;
  return DiffTime{Fixed12(minutes * picosPerMinute + tod.seconds.picoseconds)};
}

// Seconds may run up to just below 61, allowing a leap second in whichever minute, since a zone
// shift can move it away from 23:59.
bool isValidTimeOfDay(const TimeOfDay& tod) {
  return tod.hour >= 0 && tod.hour <= 23 && tod.minute >= 0 && tod.minute <= 59 && tod.seconds.picoseconds.sign() >= 0 &&
         tod.seconds.picoseconds < PicosecondCount(61 * picosecondsInSecond);
}

LocalTime utcToLocalTime(const TimeZone& zone, const UTCTime& t) {
  // Offsets are added going from UTC to local time. The day part of the shift is applied below:
  // 23:59:60 at +60 minutes becomes 00:59:60 on the next day.
  const auto [days, tod] = shiftMinutes(timeToTimeOfDay(t.dayTime), zone.minutes);
  return LocalTime{Day{narrow(Wide(t.day.modifiedJulianDay) + days, "day number out of range")}, tod};
}

UTCTime localTimeToUTC(const TimeZone& zone, const LocalTime& t) {
  // Widened before negating, since the smallest 64-bit offset has no positive counterpart.
  const auto [days, tod] = shiftMinutes(t.timeOfDay, -Wide(zone.minutes));
  return UTCTime{Day{narrow(Wide(t.day.modifiedJulianDay) + days, "day number out of range")}, timeOfDayToTime(tod)};
}

// ---- locales ----

const TimeLocale& defaultLocale() {
  static constinit orlith::BuiltOnce<TimeLocale> locale;
  return locale.get([] {
    // Months must stay in calendar order: the parser takes the month number from a name's
    // position. The zone list is empty, yet "UTC" still parses because the matcher knows that name
    // itself.
    return TimeLocale{{{"Sunday", "Sun"},
                       {"Monday", "Mon"},
                       {"Tuesday", "Tue"},
                       {"Wednesday", "Wed"},
                       {"Thursday", "Thu"},
                       {"Friday", "Fri"},
                       {"Saturday", "Sat"}},
                      {{"January", "Jan"},
                       {"February", "Feb"},
                       {"March", "Mar"},
                       {"April", "Apr"},
                       {"May", "May"},
                       {"June", "Jun"},
                       {"July", "Jul"},
                       {"August", "Aug"},
                       {"September", "Sep"},
                       {"October", "Oct"},
                       {"November", "Nov"},
                       {"December", "Dec"}},
                      {"AM", "PM"},
                      "%a %b %e %H:%M:%S %Y",
                      "%m/%d/%y",
                      "%H:%M:%S",
                      "%I:%M:%S %p",
                      {}};
  });
}

TimeZone utc() { return TimeZone{0, false, "UTC"}; }

// ---- printed forms ----

std::ostream& operator<<(std::ostream& os, Day d) {
  const auto [month, dom] = toMonthDay(d);  // every day's month count fits
  os << month << '-';
  put2(os, dom);
  return os;
}

std::ostream& operator<<(std::ostream& os, Month m) {
  const auto [y, moy] = toYearMonth(m);
  putYear(os, y);
  os << '-';
  put2(os, moy);
  return os;
}

std::ostream& operator<<(std::ostream& os, Quarter q) {
  const auto [y, qoy] = toYearQuarter(q);
  putYear(os, y);
  return os << '-' << qoy;
}

std::ostream& operator<<(std::ostream& os, DayOfWeek d) {
  static constexpr const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  const int k = static_cast<int>(d);
  // A value outside 1 to 7 prints as its number rather than indexing past the table.
  return k >= 1 && k <= 7 ? os << names[k - 1] : os << "DayOfWeek(" << k << ')';
}

std::ostream& operator<<(std::ostream& os, QuarterOfYear q) { return os << 'Q' << static_cast<int>(q); }

std::ostream& operator<<(std::ostream& os, const DiffTime& t) { return os << showFixed(t.seconds) << 's'; }
std::ostream& operator<<(std::ostream& os, const NominalDiffTime& t) { return os << showFixed(t.seconds) << 's'; }

std::ostream& operator<<(std::ostream& os, const TimeOfDay& t) {
  put2(os, t.hour);
  os << ':';
  put2(os, t.minute);
  os << ':';
  putSeconds(os, t.seconds);
  return os;
}

std::ostream& operator<<(std::ostream& os, const LocalTime& t) { return os << t.day << ' ' << t.timeOfDay; }

std::ostream& operator<<(std::ostream& os, const UTCTime& t) {
  // A negative time since midnight is no time of day: printed as it is held.
  if (t.dayTime.seconds.picoseconds.sign() < 0) return os << t.day << ' ' << t.dayTime << " UTC";
  // timeToTimeOfDay throws on negative input, so the test above must come first.
  return os << t.day << ' ' << timeToTimeOfDay(t.dayTime) << " UTC";
}

std::ostream& operator<<(std::ostream& os, const UniversalTime& t) { return os << t.modJulianDate; }

std::ostream& operator<<(std::ostream& os, const TimeZone& z) {
  if (!z.name.empty()) return os << z.name;
  const std::int64_t m = z.minutes;
  // An unnamed zone prints as sign, hours and minutes: -330 gives 330, then 5 and 30, so -0530.
  const std::uint64_t mag = m < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
  os << (m < 0 ? '-' : '+');
  const std::uint64_t h = mag / 60;
  const std::uint64_t mm = mag % 60;
  if (h < 10) os << '0';
  os << h;
  if (mm < 10) os << '0';
  return os << mm;
}

std::ostream& operator<<(std::ostream& os, const TimeLocale& l) {
  os << "TimeLocale{days:";
  for (const auto& [full, abbr] : l.wDays) os << ' ' << full << '/' << abbr;
  os << "; months:";
  for (const auto& [full, abbr] : l.months) os << ' ' << full << '/' << abbr;
  os << "; " << l.amPm.first << '/' << l.amPm.second << "; \"" << l.dateTimeFmt << "\" \"" << l.dateFmt << "\" \""
     << l.timeFmt << "\" \"" << l.time12Fmt << "\"; zones:";
  for (const TimeZone& z : l.knownTimeZones) os << ' ' << z;
  return os << '}';
}

}  // namespace kelvane
