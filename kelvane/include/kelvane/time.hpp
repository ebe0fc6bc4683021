#pragma once
#include "orlith/cxx20.hpp"
// Date and time values: days, months, quarters, weekdays, time differences,
// times of day, local and universal times, zones and locales, with the civil
// (proleptic Gregorian) calendar arithmetic that relates them.
//
// Counts are machine integers; year 0 exists (1 BC). Arithmetic uses floor
// division throughout. An operation whose count would leave the machine range
// throws std::out_of_range.
#include <chrono>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "kelvane/fixed.hpp"

namespace kelvane {

// A day as its Modified Julian Day number: 0 is 1858-11-17.
struct Day {
  std::int64_t modifiedJulianDay = 0;
  [[nodiscard]] friend bool operator==(const Day&, const Day&) = default;
  [[nodiscard]] friend auto operator<=>(const Day&, const Day&) = default;
};

// A month as 12 * year + (month of year - 1).
struct Month {
  std::int64_t count = 0;
  [[nodiscard]] friend bool operator==(const Month&, const Month&) = default;
  [[nodiscard]] friend auto operator<=>(const Month&, const Month&) = default;
};

// A quarter as 4 * year + (quarter of year - 1).
struct Quarter {
  std::int64_t count = 0;
  [[nodiscard]] friend bool operator==(const Quarter&, const Quarter&) = default;
  [[nodiscard]] friend auto operator<=>(const Quarter&, const Quarter&) = default;
};

enum class DayOfWeek { Monday = 1, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };
enum class QuarterOfYear { Q1 = 1, Q2, Q3, Q4 };

// An exact length of time in seconds (leap seconds count).
struct DiffTime {
  Fixed12 seconds;
  [[nodiscard]] friend bool operator==(const DiffTime&, const DiffTime&) = default;
  [[nodiscard]] friend auto operator<=>(const DiffTime&, const DiffTime&) = default;
};

// A length of time in seconds that ignores leap seconds (a day is 86400 s).
struct NominalDiffTime {
  Fixed12 seconds;
  [[nodiscard]] friend bool operator==(const NominalDiffTime&, const NominalDiffTime&) = default;
  [[nodiscard]] friend auto operator<=>(const NominalDiffTime&, const NominalDiffTime&) = default;
};

// Hour 0-23, minute 0-59, seconds in [0, 61): 60.x is a leap second.
struct TimeOfDay {
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  Fixed12 seconds;
  [[nodiscard]] friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
  [[nodiscard]] friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct LocalTime {
  Day day;
  TimeOfDay timeOfDay;
  [[nodiscard]] friend bool operator==(const LocalTime&, const LocalTime&) = default;
  [[nodiscard]] friend auto operator<=>(const LocalTime&, const LocalTime&) = default;
};

// A day and the time since its midnight, below 86401 s (86400.x is a leap second).
struct UTCTime {
  Day day;
  DiffTime dayTime;
  [[nodiscard]] friend bool operator==(const UTCTime&, const UTCTime&) = default;
  [[nodiscard]] friend auto operator<=>(const UTCTime&, const UTCTime&) = default;
};

// Mean solar time at Greenwich as a day count on the Modified Julian scale.
struct UniversalTime {
  mpq_class modJulianDate;
  [[nodiscard]] friend bool operator==(const UniversalTime& a, const UniversalTime& b) { return a.modJulianDate == b.modJulianDate; }
  [[nodiscard]] friend std::strong_ordering operator<=>(const UniversalTime& a, const UniversalTime& b) {
    const int c = cmp(a.modJulianDate, b.modJulianDate);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
};

// Offset from UTC in minutes, whether it is a summer-only zone, and its name.
struct TimeZone {
  std::int64_t minutes = 0;
  bool summerOnly = false;
  std::string name;
  [[nodiscard]] friend bool operator==(const TimeZone&, const TimeZone&) = default;
  [[nodiscard]] friend auto operator<=>(const TimeZone&, const TimeZone&) = default;
};

// Names and formats for printing and parsing: day names from Sunday and month
// names from January as (full, short) pairs, the am and pm texts, the
// date-and-time, date, time and 12-hour time formats, and the zones known by name.
struct TimeLocale {
  std::vector<std::pair<std::string, std::string>> wDays;
  std::vector<std::pair<std::string, std::string>> months;
  std::pair<std::string, std::string> amPm;
  std::string dateTimeFmt;
  std::string dateFmt;
  std::string timeFmt;
  std::string time12Fmt;
  std::vector<TimeZone> knownTimeZones;
  [[nodiscard]] friend bool operator==(const TimeLocale&, const TimeLocale&) = default;
};

// English names, "AM"/"PM", the C locale's formats, no zones.
[[nodiscard]] const TimeLocale& defaultLocale();

// UTC as a zone: offset 0, not summer-only, named "UTC".
[[nodiscard]] TimeZone utc();

// ---- the civil calendar ----

[[nodiscard]] bool isLeapYear(std::int64_t year);
// 28 to 31; the month of year is clipped to 1-12 first.
[[nodiscard]] int monthLength(std::int64_t year, int monthOfYear);

// The day of (year, month, day): the month is clipped to 1-12 and the day to
// 1 and the month's length. Throws std::out_of_range when the day number
// would not fit a machine integer.
[[nodiscard]] Day fromGregorian(std::int64_t year, int monthOfYear, int dayOfMonth);
// The same without clipping: nullopt for a date that does not exist.
[[nodiscard]] std::optional<Day> fromGregorianValid(std::int64_t year, int monthOfYear, int dayOfMonth);
// (year, month 1-12, day 1-31).
[[nodiscard]] std::tuple<std::int64_t, int, int> toGregorian(Day d);
// The day numbered dayOfYear (1-365 or 366) in year; nullopt if there is none.
[[nodiscard]] std::optional<Day> fromOrdinalDateValid(std::int64_t year, int dayOfYear);

[[nodiscard]] DayOfWeek dayOfWeek(Day d);

namespace internal {
// The day numbers of a civil and an ordinal date, without exceptions: false
// for a date that does not exist or a number beyond a machine integer.
[[nodiscard]] bool civilDayNumber(std::int64_t year, int monthOfYear, int dayOfMonth, std::int64_t& mjd) noexcept;
[[nodiscard]] bool ordinalDayNumber(std::int64_t year, int dayOfYear, std::int64_t& mjd) noexcept;
}  // namespace internal

// Exchange with std::chrono (whose years stop at +-32767).
[[nodiscard]] Day fromSysDays(std::chrono::sys_days d);
// Throws std::out_of_range when the day is outside std::chrono's range.
[[nodiscard]] std::chrono::sys_days toSysDays(Day d);

// ---- times of day and zones ----

// The time of day of a time since midnight; 86400 s and beyond is the leap
// second 23:59:60.x. Negative times are not times of a day: std::domain_error.
[[nodiscard]] TimeOfDay timeToTimeOfDay(const DiffTime& t);
[[nodiscard]] DiffTime timeOfDayToTime(const TimeOfDay& tod);
[[nodiscard]] bool isValidTimeOfDay(const TimeOfDay& tod);

[[nodiscard]] LocalTime utcToLocalTime(const TimeZone& zone, const UTCTime& t);
[[nodiscard]] UTCTime localTimeToUTC(const TimeZone& zone, const LocalTime& t);

// ---- printed forms ----

std::ostream& operator<<(std::ostream& os, Day d);                  // 2024-02-29
std::ostream& operator<<(std::ostream& os, Month m);                // 2024-02
std::ostream& operator<<(std::ostream& os, Quarter q);              // 2024-Q1
std::ostream& operator<<(std::ostream& os, DayOfWeek d);            // Thursday
std::ostream& operator<<(std::ostream& os, QuarterOfYear q);        // Q1
std::ostream& operator<<(std::ostream& os, const DiffTime& t);      // 1.5s
std::ostream& operator<<(std::ostream& os, const NominalDiffTime& t);
std::ostream& operator<<(std::ostream& os, const TimeOfDay& t);     // 09:05:07.25
std::ostream& operator<<(std::ostream& os, const LocalTime& t);     // 2024-02-29 09:05:07.25
std::ostream& operator<<(std::ostream& os, const UTCTime& t);       // 2024-02-29 09:05:07.25 UTC
std::ostream& operator<<(std::ostream& os, const UniversalTime& t); // 120739/2
std::ostream& operator<<(std::ostream& os, const TimeZone& z);      // name, or +hhmm without one
std::ostream& operator<<(std::ostream& os, const TimeLocale& l);

}  // namespace kelvane
