#pragma once
#include "orlith/cxx20.hpp"
// Parsing times from text by a strptime-style format:
//
//   parseTime<T>(locale, format, input) -> std::optional<T>
//   readTime<T>(locale, format, input)  -> T, or throws orlith::ErrorCall
//   readsTime<T>(locale, format)        -> reader: input -> every (T, rest)
//                                          (the rests share one copy of the input)
//
// for T in Day, Month, TimeOfDay, LocalTime, TimeZone, UTCTime (FromTimeFields<T>
// says how; specialise it for further types).
//
// The matcher walks format and input together and backtracks: every way of
// matching the whole format is one result, in the order tried.
//   %Y year: 1-4 digits, optional sign    %C century, %y year of century (69-99: 19xx, 00-68: 20xx)
//   %m month 1-12   %d %e day 1-31   %j day of year 1-366
//   %H hour 0-23   %I hour 1-12 (with %p)   %M minute 0-59
//   %S second 0-60 (60: leap second), optionally '.' and 1-12 digits of fraction
//   %p the locale's am or pm text   %b %h short month name   %B full month name
//   %a short day name   %A full day name   %u weekday 1-7   %w weekday 0-6
//   %s seconds since 1970-01-01 00:00:00 UTC: up to 19 digits, optional sign
//   %z +hhmm or +hh:mm (or '-')   %Z a zone name known to the locale, or "UTC"
//   %F = %Y-%m-%d   %T = %H:%M:%S   %D = %m/%d/%y   %R = %H:%M   %% a '%'
// A number reads 1 up to its width of digits, every count offered, longest
// first; widths: %Y 4, %j 3, %u %w 1, %s 19, others 2; a width written between
// '%' and the letter (%6Y) replaces it. Each field must lie in its range.
// Names match in any (ASCII) case; every matching name is offered, in the
// locale's order. A white-space character in the format matches any run of
// white space, also none; any other character matches itself.
// Missing fields default to 1970-01-01 00:00:00 UTC; a field given twice: the
// later wins (%s sets the whole date, time and zone). Weekdays are checked for
// their range only. A date or time that does not exist, or an unknown
// specifier, gives no result.
// Leading white space of the input is skipped; parseTime and readTime also
// accept trailing white space, and take the one complete parse (none or
// several: nullopt / the error "no parse of " or "multiple parses of " and the
// input as a string literal); readsTime leaves what follows a match in the rest.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvane/time.hpp"
#include "orlith/value/error.hpp"  // readTime throws orlith::ErrorCall

namespace kelvane {

// What a match of a format read from the input, before it is made a value.
struct TimeFields {
  enum class YearFrom : std::uint8_t { None, Full, Century };
  enum class ZoneFrom : std::uint8_t { None, Offset, Known, Utc };

  YearFrom yearFrom = YearFrom::None;
  std::int64_t fullYear = 1970;     // %Y, %s
  std::int64_t century = 0;         // %C
  bool hasCentury = false;
  int yearOfCentury = 0;            // %y
  bool hasYearOfCentury = false;
  int month = 1;
  int dayOfMonth = 1;
  int dayOfYear = 1;
  bool useDayOfYear = false;        // %j came after the month and day fields
  int hour = 0;
  bool twelveHour = false;          // the hour came from %I
  bool pm = false;
  int minute = 0;
  int second = 0;
  std::int64_t picoseconds = 0;     // fraction of the second
  ZoneFrom zoneFrom = ZoneFrom::None;
  std::int64_t zoneMinutes = 0;
  const TimeZone* knownZone = nullptr;  // into the locale, during the parse

  [[nodiscard]] std::optional<std::int64_t> year() const;
  [[nodiscard]] std::optional<Day> day() const;  // nullopt when the date does not exist
  [[nodiscard]] bool dayNumber(std::int64_t& mjd) const noexcept;  // the same, as a day number
  [[nodiscard]] TimeOfDay timeOfDay() const;
  [[nodiscard]] TimeZone zone() const;
};

template <class T>
struct FromTimeFields;  // static std::optional<T> build(const TimeFields&)

template <>
struct FromTimeFields<Day> {
  [[nodiscard]] static std::optional<Day> build(const TimeFields& f) { return f.day(); }
};
template <>
struct FromTimeFields<Month> {
  [[nodiscard]] static std::optional<Month> build(const TimeFields& f);
};
template <>
struct FromTimeFields<TimeOfDay> {
  [[nodiscard]] static std::optional<TimeOfDay> build(const TimeFields& f);
};
template <>
struct FromTimeFields<LocalTime> {
  [[nodiscard]] static std::optional<LocalTime> build(const TimeFields& f);
};
template <>
struct FromTimeFields<TimeZone> {
  [[nodiscard]] static std::optional<TimeZone> build(const TimeFields& f);
};
// The local date and time read, moved to UTC by the zone read (default UTC).
template <>
struct FromTimeFields<UTCTime> {
  [[nodiscard]] static std::optional<UTCTime> build(const TimeFields& f);
};

template <class T>
concept TimeParseable = requires(const TimeFields& f) {
  { FromTimeFields<T>::build(f) } -> std::same_as<std::optional<T>>;
};

namespace internal {
// Called for every match of the whole format, in order, with the input
// position after it (with completeOnly, only where nothing but white space
// follows); returning false stops the search.
using MatchSink = bool (*)(void* context, const TimeFields& fields, std::size_t rest);
void matchTime(const TimeLocale& locale, std::string_view format, std::string_view input, bool completeOnly,
               void* context, MatchSink sink);
[[nodiscard]] bool isSpace(char c);
[[nodiscard]] std::size_t skipSpace(std::string_view s);
[[noreturn]] void throwNoParse(std::string_view input, bool multiple);

// The one complete parse surrounded by white space; found counts up to 2.
template <class T>
struct SingleParse {
  std::string_view input;  // past its leading white space once run
  std::optional<T> value;
  int found = 0;

  explicit SingleParse(std::string_view in) : input(in) {}

  static bool sink(void* context, const TimeFields& fields, std::size_t rest) {
    auto* self = static_cast<SingleParse*>(context);
    (void)rest;  // only complete matches come here
    std::optional<T> v = FromTimeFields<T>::build(fields);
    if (!v) return true;
    if (++self->found > 1) return false;
    self->value = std::move(v);
    return true;
  }
  void run(const TimeLocale& locale, std::string_view format) {
    input.remove_prefix(skipSpace(input));
    matchTime(locale, format, input, true, this, &SingleParse::sink);
  }
};
}  // namespace internal

template <TimeParseable T>
[[nodiscard]] std::optional<T> parseTime(const TimeLocale& locale, std::string_view format, std::string_view input) {
  internal::SingleParse<T> p(input);
  p.run(locale, format);
  if (p.found != 1) return std::nullopt;
  return std::move(p.value);
}

template <TimeParseable T>
[[nodiscard]] T readTime(const TimeLocale& locale, std::string_view format, std::string_view input) {
  internal::SingleParse<T> p(input);
  p.run(locale, format);
  if (p.found != 1) internal::throwNoParse(input, p.found > 1);  // the whole input, as given
  return std::move(*p.value);
}

// What follows a match of readsTime: a suffix of the input, held as one copy
// of the input that every result of the call shares, so many results on a
// long input cost no more than one copy.
class TimeRest {
 public:
  TimeRest(std::shared_ptr<const std::string> text, std::size_t at) : text_(std::move(text)), at_(at) {}

  [[nodiscard]] std::string_view view() const noexcept { return std::string_view(*text_).substr(at_); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: a text like any other
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] std::size_t size() const noexcept { return text_->size() - at_; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }

  [[nodiscard]] friend bool operator==(const TimeRest& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const TimeRest& r) { return os << r.view(); }

 private:
  std::shared_ptr<const std::string> text_;
  std::size_t at_;
};

template <class T>
using TimeReader = std::function<std::vector<std::pair<T, TimeRest>>(std::string_view)>;

template <TimeParseable T>
[[nodiscard]] TimeReader<T> readsTime(const TimeLocale& locale, std::string format) {
  return [locale, format = std::move(format)](std::string_view input) {
    struct Collect {
      std::string_view rest;
      std::shared_ptr<const std::string> copy;  // of rest, made at the first result
      std::vector<std::pair<T, TimeRest>> out;
      static bool sink(void* context, const TimeFields& fields, std::size_t pos) {
        auto* self = static_cast<Collect*>(context);
        if (std::optional<T> v = FromTimeFields<T>::build(fields)) {
          if (!self->copy) self->copy = std::make_shared<const std::string>(self->rest);
          self->out.emplace_back(std::move(*v), TimeRest(self->copy, pos));
        }
        return true;
      }
    };
    Collect c{input.substr(internal::skipSpace(input)), nullptr, {}};
    internal::matchTime(locale, format, c.rest, false, &c, &Collect::sink);
    return std::move(c.out);
  };
}

}  // namespace kelvane
