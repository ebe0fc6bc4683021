#pragma once
#include "orlith/cxx20.hpp"
// orlith::Hashable for the date and time values, so they serve as hash-map
// keys. Each mixes its fields in a fixed order into the salt (machine integers
// and booleans as words, big integers and rationals by orlith/capability/hashable_gmp,
// texts as their character lists, lists element by element and then their
// length); `hash(x)` is `hashWithSalt(defaultSalt, x)` for all of them.
//
//   Day, Month, Quarter      their count
//   DiffTime, NominalDiffTime  seconds as a rational in lowest terms: numerator, denominator
//   UTCTime                  day; the time since midnight as numerator, denominator
//   TimeOfDay                hour; minute; seconds as the picosecond count
//   LocalTime                day; hour; minute; picosecond count
//   UniversalTime            the day count's numerator, denominator
//   TimeZone                 minutes; summer-only flag; name
//   TimeLocale               day-name pairs; month-name pairs; am; pm; the four formats; zones
//   DayOfWeek, QuarterOfYear   their position, Monday and Q1 being 1
#include <cstdint>
#include <functional>

#include "orlith/capability/hashable.hpp"
#include "orlith/capability/hashable_gmp.hpp"

#include "kelvane/time.hpp"

namespace kelvane::internal {

[[nodiscard]] inline std::int64_t mixInt(std::int64_t salt, std::int64_t v) {
  return orlith::mixWord(salt, static_cast<std::uint64_t>(v));
}

// The seconds of a time difference as the rational p / 10^12 in lowest terms.
[[nodiscard]] inline std::int64_t mixSecondsRational(std::int64_t salt, const Fixed12& x) {
  if (x.picoseconds.fitsInt64()) {
    // The sign is taken off and put back without branches: it is as good as random.
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(x.picoseconds.small()));
    const std::uint64_t negative = std::uint64_t{0} - (v >> 63);
    std::uint64_t mag = (v ^ negative) - negative;
    const std::uint64_t den = detail::reduceByPicosPerSecond(mag);
    return orlith::mixWord(orlith::mixWord(salt, (mag ^ negative) - negative), den);
  }
  return orlith::hashWithSalt(salt, x.toRational());
}

// A picosecond count mixed as an integer.
[[nodiscard]] inline std::int64_t mixCount(std::int64_t salt, const PicosecondCount& c) {
  if (c.fitsInt64()) return mixInt(salt, static_cast<std::int64_t>(c.small()));
  return orlith::hashIntegerWithSalt(salt, c.toMpz().get_mpz_t());
}

[[nodiscard]] inline std::int64_t mixText(std::int64_t salt, const std::string& s) { return orlith::hashCharList(salt, s); }

[[nodiscard]] inline std::int64_t mixZone(std::int64_t salt, const TimeZone& z) {
  return mixText(orlith::mixWord(mixInt(salt, z.minutes), z.summerOnly ? 1 : 0), z.name);
}

[[nodiscard]] inline std::int64_t mixNamePairs(std::int64_t salt, const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [first, second] : names) salt = mixText(mixText(salt, first), second);
  return mixInt(salt, static_cast<std::int64_t>(names.size()));
}

template <class T>
struct DateTimeHashable {
  [[nodiscard]] static std::int64_t hash(const T& x) { return orlith::Hashable<T>::hashWithSalt(orlith::defaultSalt, x); }
};

}  // namespace kelvane::internal

namespace orlith {

template <>
struct Hashable<kelvane::Day> : kelvane::internal::DateTimeHashable<kelvane::Day> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, kelvane::Day d) {
    return kelvane::internal::mixInt(s, d.modifiedJulianDay);
  }
};

template <>
struct Hashable<kelvane::Month> : kelvane::internal::DateTimeHashable<kelvane::Month> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, kelvane::Month m) { return kelvane::internal::mixInt(s, m.count); }
};

template <>
struct Hashable<kelvane::Quarter> : kelvane::internal::DateTimeHashable<kelvane::Quarter> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, kelvane::Quarter q) { return kelvane::internal::mixInt(s, q.count); }
};

template <>
struct Hashable<kelvane::DayOfWeek> : kelvane::internal::DateTimeHashable<kelvane::DayOfWeek> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, kelvane::DayOfWeek d) {
    return mixWord(s, static_cast<std::uint64_t>(d));
  }
};

template <>
struct Hashable<kelvane::QuarterOfYear> : kelvane::internal::DateTimeHashable<kelvane::QuarterOfYear> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, kelvane::QuarterOfYear q) {
    return mixWord(s, static_cast<std::uint64_t>(q));
  }
};

template <>
struct Hashable<kelvane::DiffTime> : kelvane::internal::DateTimeHashable<kelvane::DiffTime> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::DiffTime& t) {
    return kelvane::internal::mixSecondsRational(s, t.seconds);
  }
};

template <>
struct Hashable<kelvane::NominalDiffTime> : kelvane::internal::DateTimeHashable<kelvane::NominalDiffTime> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::NominalDiffTime& t) {
    return kelvane::internal::mixSecondsRational(s, t.seconds);
  }
};

template <>
struct Hashable<kelvane::UTCTime> : kelvane::internal::DateTimeHashable<kelvane::UTCTime> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::UTCTime& t) {
    return kelvane::internal::mixSecondsRational(kelvane::internal::mixInt(s, t.day.modifiedJulianDay),
                                                 t.dayTime.seconds);
  }
};

template <>
struct Hashable<kelvane::TimeOfDay> : kelvane::internal::DateTimeHashable<kelvane::TimeOfDay> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::TimeOfDay& t) {
    using kelvane::internal::mixInt;
    return kelvane::internal::mixCount(mixInt(mixInt(s, t.hour), t.minute), t.seconds.picoseconds);
  }
};

template <>
struct Hashable<kelvane::LocalTime> : kelvane::internal::DateTimeHashable<kelvane::LocalTime> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::LocalTime& t) {
    return Hashable<kelvane::TimeOfDay>::hashWithSalt(kelvane::internal::mixInt(s, t.day.modifiedJulianDay),
                                                      t.timeOfDay);
  }
};

// A count hashes as the integer it is, like mpz_class.
template <>
struct Hashable<kelvane::PicosecondCount> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::PicosecondCount& c) {
    return kelvane::internal::mixCount(s, c);
  }
  [[nodiscard]] static std::int64_t hash(const kelvane::PicosecondCount& c) {
    if (c.fitsInt64()) return static_cast<std::int64_t>(c.small());
    return Hashable<mpz_class>::hash(c.toMpz());
  }
};

template <>
struct Hashable<kelvane::UniversalTime> : kelvane::internal::DateTimeHashable<kelvane::UniversalTime> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::UniversalTime& t) {
    return Hashable<mpq_class>::hashWithSalt(s, t.modJulianDate);
  }
};

template <>
struct Hashable<kelvane::TimeZone> : kelvane::internal::DateTimeHashable<kelvane::TimeZone> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::TimeZone& z) {
    return kelvane::internal::mixZone(s, z);
  }
};

template <>
struct Hashable<kelvane::TimeLocale> : kelvane::internal::DateTimeHashable<kelvane::TimeLocale> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t s, const kelvane::TimeLocale& l) {
    using namespace kelvane::internal;
    s = mixNamePairs(s, l.wDays);
    s = mixNamePairs(s, l.months);
    s = mixText(mixText(s, l.amPm.first), l.amPm.second);
    s = mixText(mixText(mixText(mixText(s, l.dateTimeFmt), l.dateFmt), l.timeFmt), l.time12Fmt);
    for (const kelvane::TimeZone& z : l.knownTimeZones) s = mixZone(s, z);
    return mixInt(s, static_cast<std::int64_t>(l.knownTimeZones.size()));
  }
};

}  // namespace orlith

// std::hash over the same hashes, for the standard unordered containers.
#define KELVANE_STD_HASH(T)                                                                       \
  template <>                                                                                     \
  struct std::hash<T> {                                                                           \
    [[nodiscard]] std::size_t operator()(const T& x) const { return static_cast<std::size_t>(orlith::hash(x)); } \
  };
KELVANE_STD_HASH(kelvane::Day)
KELVANE_STD_HASH(kelvane::Month)
KELVANE_STD_HASH(kelvane::Quarter)
KELVANE_STD_HASH(kelvane::DiffTime)
KELVANE_STD_HASH(kelvane::NominalDiffTime)
KELVANE_STD_HASH(kelvane::UTCTime)
KELVANE_STD_HASH(kelvane::TimeOfDay)
KELVANE_STD_HASH(kelvane::LocalTime)
KELVANE_STD_HASH(kelvane::UniversalTime)
KELVANE_STD_HASH(kelvane::TimeZone)
KELVANE_STD_HASH(kelvane::TimeLocale)
#undef KELVANE_STD_HASH
