// The backtracking matcher behind parseTime, readTime and readsTime.
//
// A depth-first search over (format position, input position, fields read so
// far). A specifier with several ways to match (digit counts, names) pushes
// one state per way; they are pushed so that the first way is taken first, so
// complete matches come out in the order tried. The search keeps its states in
// a vector rather than on the call stack, so a long format cannot overflow it.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/error.hpp"
#include "platform/show.hpp"

#include "kelvane/month.hpp"
#include "kelvane/time_format.hpp"

namespace kelvane {

namespace internal {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool allSpace(std::string_view s) { return std::all_of(s.begin(), s.end(), isSpace); }

std::size_t skipSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

void throwNoParse(std::string_view input, bool multiple) {
  throw platform::ErrorCall((multiple ? "multiple parses of " : "no parse of ") + platform::show(std::string(input)));
}

}  // namespace internal

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t picosPerSecond = 1000000000000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithFolded(std::string_view in, std::string_view name) {
  if (name.size() > in.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (foldCase(in[k]) != foldCase(name[k])) return false;
  return true;
}

Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Where the search stands: the position in the format (or inside the
// expansion of %F, %T, %D or %R, then continuing at `f`), in the input, and
// what has been read.
struct State {
  std::size_t f = 0;
  const char* sub = nullptr;
  std::size_t sp = 0;
  std::size_t i = 0;
  TimeFields fields;
};

const char* composite(char spec) {
  switch (spec) {
    case 'F': return "%Y-%m-%d";
    case 'T': return "%H:%M:%S";
    case 'D': return "%m/%d/%y";
    case 'R': return "%H:%M";
    default: return nullptr;
  }
}

struct NumberSpec {
  int width;
  bool sign;
  std::int64_t lo;
  std::int64_t hi;
};

bool numberSpec(char spec, NumberSpec& out) {
  constexpr std::int64_t any = INT64_MAX;
  switch (spec) {
    case 'Y': out = {4, true, INT64_MIN, any}; return true;
    case 'C': out = {2, false, 0, any}; return true;
    case 'y': out = {2, false, 0, 99}; return true;
    case 'm': out = {2, false, 1, 12}; return true;
    case 'd':
    case 'e': out = {2, false, 1, 31}; return true;
    case 'j': out = {3, false, 1, 366}; return true;
    case 'H': out = {2, false, 0, 23}; return true;
    case 'I': out = {2, false, 1, 12}; return true;
    case 'M': out = {2, false, 0, 59}; return true;
    case 'S': out = {2, false, 0, 60}; return true;
    case 'u': out = {1, false, 1, 7}; return true;
    case 'w': out = {1, false, 0, 6}; return true;
    case 's': out = {19, true, INT64_MIN, any}; return true;
    default: return false;
  }
}

void setNumber(char spec, std::int64_t v, TimeFields& f) {
  using YF = TimeFields::YearFrom;
  switch (spec) {
    case 'Y':
      f.yearFrom = YF::Full;
      f.fullYear = v;
      f.hasCentury = f.hasYearOfCentury = false;
      break;
    case 'C':
      f.yearFrom = YF::Century;
      f.century = v;
      f.hasCentury = true;
      break;
    case 'y':
      f.yearFrom = YF::Century;
      f.yearOfCentury = static_cast<int>(v);
      f.hasYearOfCentury = true;
      break;
    case 'm':
      f.month = static_cast<int>(v);
      f.useDayOfYear = false;
      break;
    case 'd':
    case 'e':
      f.dayOfMonth = static_cast<int>(v);
      f.useDayOfYear = false;
      break;
    case 'j':
      f.dayOfYear = static_cast<int>(v);
      f.useDayOfYear = true;
      break;
    case 'H':
    case 'I':
      f.hour = static_cast<int>(v);
      f.twelveHour = spec == 'I';
      break;
    case 'M': f.minute = static_cast<int>(v); break;
    case 'S':
      f.second = static_cast<int>(v);
      f.picoseconds = 0;
      break;
    case 's': {
      // Seconds since the epoch set the whole date and time, in UTC.
      const Wide days = floorDiv(v, 86400);
      const auto rest = static_cast<std::int64_t>(Wide(v) - days * 86400);
      const auto [y, m, d] = toGregorian(Day{static_cast<std::int64_t>(days + 40587)});
      f.yearFrom = YF::Full;
      f.fullYear = y;
      f.hasCentury = f.hasYearOfCentury = false;
      f.month = m;
      f.dayOfMonth = d;
      f.useDayOfYear = false;
      f.hour = static_cast<int>(rest / 3600);
      f.twelveHour = false;
      f.minute = static_cast<int>(rest / 60 % 60);
      f.second = static_cast<int>(rest % 60);
      f.picoseconds = 0;
      f.zoneFrom = TimeFields::ZoneFrom::Utc;
      break;
    }
    default: break;  // weekdays: range checked only
  }
}

class Matcher {
 public:
  Matcher(const TimeLocale& locale, std::string_view format, std::string_view input, std::vector<State>& stack)
      : locale_(locale), format_(format), input_(input), stack_(stack) {}

  void run(void* context, internal::MatchSink sink) {
    stack_.clear();
    stack_.emplace_back();
    while (!stack_.empty()) {
      State s = stack_.back();
      stack_.pop_back();
      if (advance(s) && !sink(context, s.fields, s.i)) return;
    }
  }

 private:
  // Follows s until the format ends (true) or fails or branches (false; the
  // branches are on the stack).
  bool advance(State& s) {
    for (;;) {
      const std::string_view fmt = s.sub ? std::string_view(s.sub) : format_;
      std::size_t& pos = s.sub ? s.sp : s.f;
      if (pos == fmt.size()) {
        if (!s.sub) return true;
        s.sub = nullptr;
        continue;
      }
      const char c = fmt[pos];
      if (internal::isSpace(c)) {
        ++pos;
        while (s.i < input_.size() && internal::isSpace(input_[s.i])) ++s.i;
        continue;
      }
      if (c != '%') {
        if (s.i < input_.size() && input_[s.i] == c) {
          ++pos;
          ++s.i;
          continue;
        }
        return false;
      }
      std::size_t k = pos + 1;
      int width = -1;
      while (k < fmt.size() && isDigit(fmt[k])) {
        width = std::min((width < 0 ? 0 : width) * 10 + (fmt[k] - '0'), 1000);
        ++k;
      }
      if (k == fmt.size()) return false;
      const char spec = fmt[k];
      pos = k + 1;
      if (spec == '%') {
        if (s.i < input_.size() && input_[s.i] == '%') {
          ++s.i;
          continue;
        }
        return false;
      }
      if (const char* expansion = composite(spec)) {
        if (s.sub) return false;  // expansions hold no composites
        s.sub = expansion;
        s.sp = 0;
        continue;
      }
      const std::size_t mark = stack_.size();
      if (!branch(s, spec, width)) return false;
      std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
      return false;
    }
  }

  void offer(const State& s, std::size_t i, auto&& update) {
    State& n = stack_.emplace_back(s);
    n.i = i;
    update(n.fields);
  }

  // Pushes every way spec can match at s, in order; false for an unknown spec.
  bool branch(const State& s, char spec, int width) {
    if (NumberSpec ns; numberSpec(spec, ns)) {
      number(s, spec, width > 0 ? width : ns.width, ns);
      return true;
    }
    const std::string_view in = input_.substr(s.i);
    switch (spec) {
      case 'b':
      case 'h':
      case 'B':
        for (std::size_t j = 0; j < locale_.months.size(); ++j) {
          const std::string& name = spec == 'B' ? locale_.months[j].first : locale_.months[j].second;
          if (startsWithFolded(in, name))
            offer(s, s.i + name.size(), [j](TimeFields& f) {
              f.month = static_cast<int>(j + 1);
              f.useDayOfYear = false;
            });
        }
        return true;
      case 'a':
      case 'A':
        for (const auto& [full, abbr] : locale_.wDays) {
          const std::string& name = spec == 'A' ? full : abbr;
          if (startsWithFolded(in, name)) offer(s, s.i + name.size(), [](TimeFields&) {});
        }
        return true;
      case 'p':
        if (startsWithFolded(in, locale_.amPm.first))
          offer(s, s.i + locale_.amPm.first.size(), [](TimeFields& f) { f.pm = false; });
        if (startsWithFolded(in, locale_.amPm.second))
          offer(s, s.i + locale_.amPm.second.size(), [](TimeFields& f) { f.pm = true; });
        return true;
      case 'Z':
        for (const TimeZone& z : locale_.knownTimeZones) {
          if (!z.name.empty() && startsWithFolded(in, z.name))
            offer(s, s.i + z.name.size(), [&z](TimeFields& f) {
              f.zoneFrom = TimeFields::ZoneFrom::Known;
              f.knownZone = &z;
            });
        }
        if (startsWithFolded(in, "UTC"))
          offer(s, s.i + 3, [](TimeFields& f) { f.zoneFrom = TimeFields::ZoneFrom::Utc; });
        return true;
      case 'z':
        offset(s, in);
        return true;
      default: return false;
    }
  }

  // 1 up to `width` digits (after an optional sign), longest first, each count
  // whose value lies in the spec's range.
  void number(const State& s, char spec, int width, const NumberSpec& ns) {
    std::size_t i = s.i;
    bool negative = false;
    if (ns.sign && i < input_.size() && (input_[i] == '+' || input_[i] == '-')) {
      negative = input_[i] == '-';
      ++i;
    }
    // Values of the first 1..19 digits (more cannot fit a machine integer).
    std::array<std::uint64_t, 20> prefix{};
    std::size_t count = 0;
    std::uint64_t v = 0;
    while (count < static_cast<std::size_t>(width) && i + count < input_.size() && isDigit(input_[i + count])) {
      if (count < 19) v = v * 10 + static_cast<std::uint64_t>(input_[i + count] - '0');
      ++count;
      if (count < 20) prefix[count] = v;
    }
    for (std::size_t k = count; k >= 1; --k) {
      if (k > 19) continue;
      const std::uint64_t mag = prefix[k];
      std::int64_t value = 0;
      if (negative) {
        if (mag > std::uint64_t{1} << 63) continue;
        value = static_cast<std::int64_t>(std::uint64_t{0} - mag);
      } else {
        if (mag > static_cast<std::uint64_t>(INT64_MAX)) continue;
        value = static_cast<std::int64_t>(mag);
      }
      if (value < ns.lo || value > ns.hi) continue;
      const std::size_t after = i + k;
      if (spec == 'S' && k == count) fraction(s, after, value);
      offer(s, after, [spec, value](TimeFields& f) { setNumber(spec, value, f); });
    }
  }

  // %S's optional fraction: '.' and 1-12 digits, longest first.
  void fraction(const State& s, std::size_t at, std::int64_t second) {
    if (at >= input_.size() || input_[at] != '.') return;
    std::size_t n = 0;
    while (n < 12 && at + 1 + n < input_.size() && isDigit(input_[at + 1 + n])) ++n;
    for (std::size_t k = n; k >= 1; --k) {
      std::int64_t picos = 0;
      for (std::size_t q = 0; q < 12; ++q) picos = picos * 10 + (q < k ? input_[at + 1 + q] - '0' : 0);
      offer(s, at + 1 + k, [second, picos](TimeFields& f) {
        f.second = static_cast<int>(second);
        f.picoseconds = picos;
      });
    }
  }

  // %z: a sign, two digits of hours, an optional ':', two digits of minutes 0-59.
  void offset(const State& s, std::string_view in) {
    if (in.empty() || (in[0] != '+' && in[0] != '-')) return;
    std::size_t k = 1;
    auto two = [&](int& out) {
      if (k + 2 > in.size() || !isDigit(in[k]) || !isDigit(in[k + 1])) return false;
      out = (in[k] - '0') * 10 + (in[k + 1] - '0');
      k += 2;
      return true;
    };
    int hh = 0;
    int mm = 0;
    if (!two(hh)) return;
    if (k < in.size() && in[k] == ':') ++k;
    if (!two(mm) || mm > 59) return;
    const std::int64_t minutes = (in[0] == '-' ? -1 : 1) * (hh * 60 + mm);
    offer(s, s.i + k, [minutes](TimeFields& f) {
      f.zoneFrom = TimeFields::ZoneFrom::Offset;
      f.zoneMinutes = minutes;
    });
  }

  const TimeLocale& locale_;
  std::string_view format_;
  std::string_view input_;
  std::vector<State>& stack_;
};

// One search stack per thread, reused; a nested search (a sink that parses
// again) gets a stack of its own.
struct StackLease {
  static thread_local std::vector<State> shared;
  static thread_local bool busy;
  std::vector<State> own;
  bool leased = false;

  StackLease() {
    if (!busy) busy = leased = true;
  }
  ~StackLease() {
    if (leased) busy = false;
  }
  std::vector<State>& get() { return leased ? shared : own; }
};
thread_local std::vector<State> StackLease::shared;
thread_local bool StackLease::busy = false;

}  // namespace

namespace internal {

void matchTime(const TimeLocale& locale, std::string_view format, std::string_view input, void* context,
               MatchSink sink) {
  StackLease lease;
  Matcher(locale, format, input, lease.get()).run(context, sink);
}

}  // namespace internal

// ---- making values of what was read ----

std::optional<std::int64_t> TimeFields::year() const {
  switch (yearFrom) {
    case YearFrom::None: return 1970;
    case YearFrom::Full: return fullYear;
    case YearFrom::Century: break;
  }
  if (!hasCentury) return yearOfCentury < 69 ? 2000 + yearOfCentury : 1900 + yearOfCentury;
  const Wide y = Wide(century) * 100 + (hasYearOfCentury ? yearOfCentury : 0);
  if (y > INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(y);
}

std::optional<Day> TimeFields::day() const {
  const std::optional<std::int64_t> y = year();
  if (!y) return std::nullopt;
  try {
    return useDayOfYear ? fromOrdinalDateValid(*y, dayOfYear) : fromGregorianValid(*y, month, dayOfMonth);
  } catch (const std::out_of_range&) {
    return std::nullopt;  // beyond the day numbers a machine integer holds
  }
}

TimeOfDay TimeFields::timeOfDay() const {
  const int h = twelveHour ? hour % 12 + (pm ? 12 : 0) : hour;
  return TimeOfDay{h, minute, Fixed12(mpz_class(second * picosPerSecond + picoseconds))};
}

TimeZone TimeFields::zone() const {
  switch (zoneFrom) {
    case ZoneFrom::Offset: return TimeZone{zoneMinutes, false, ""};
    case ZoneFrom::Known: return *knownZone;
    case ZoneFrom::None:
    case ZoneFrom::Utc: break;
  }
  return utc();
}

std::optional<Month> FromTimeFields<Month>::build(const TimeFields& f) {
  const std::optional<Day> d = f.day();
  if (!d) return std::nullopt;
  return toMonthDay(*d).first;
}

std::optional<TimeOfDay> FromTimeFields<TimeOfDay>::build(const TimeFields& f) {
  if (!f.day()) return std::nullopt;
  return f.timeOfDay();
}

std::optional<LocalTime> FromTimeFields<LocalTime>::build(const TimeFields& f) {
  const std::optional<Day> d = f.day();
  if (!d) return std::nullopt;
  return LocalTime{*d, f.timeOfDay()};
}

std::optional<TimeZone> FromTimeFields<TimeZone>::build(const TimeFields& f) {
  if (!f.day()) return std::nullopt;
  return f.zone();
}

std::optional<UTCTime> FromTimeFields<UTCTime>::build(const TimeFields& f) {
  const std::optional<Day> d = f.day();
  if (!d) return std::nullopt;
  // The local time moved by the zone's offset, in machine integers: the
  // seconds (a leap second included) stay, the minutes carry into the day.
  const int h = f.twelveHour ? f.hour % 12 + (f.pm ? 12 : 0) : f.hour;
  const std::int64_t offset = f.zoneFrom == TimeFields::ZoneFrom::Offset ? f.zoneMinutes
                              : f.zoneFrom == TimeFields::ZoneFrom::Known ? f.knownZone->minutes
                                                                         : 0;
  const Wide total = Wide(h) * 60 + f.minute - offset;
  const Wide days = floorDiv(total, 1440);
  const Wide minutes = total - days * 1440;
  const Wide day = Wide(d->modifiedJulianDay) + days;
  if (day < INT64_MIN || day > INT64_MAX) return std::nullopt;
  const auto picos = static_cast<std::int64_t>(minutes * 60 * picosPerSecond) + f.second * picosPerSecond + f.picoseconds;
  return UTCTime{Day{static_cast<std::int64_t>(day)}, DiffTime{Fixed12(mpz_class(static_cast<long>(picos)))}};
}

}  // namespace kelvane
