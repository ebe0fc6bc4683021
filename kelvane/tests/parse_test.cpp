// Parsing times from text: a differential test against strptime + timegm on
// the specifiers both know, and tables of the matcher's rules.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kelvane/time_format.hpp"
#include "orlith/value/error.hpp"
#include "orlith/value/lifetime.hpp"

#include "late_use.hpp"
#include "support.hpp"

using namespace kelvane;
using kelvane_test::printed;

namespace {

// Seconds since 1970 of a UTCTime, whole seconds toward minus infinity.
std::int64_t posixSeconds(const UTCTime& t) {
  // 40587 is the modified Julian day of 1970-01-01. The time of day may reach past 86400 in a leap
  // second, so 23:59:60 gives the same number as the next midnight, just as oracle does.
  return (t.day.modifiedJulianDay - 40587) * 86400 + t.dayTime.seconds.floorSeconds().get_si();
}

// What strptime + timegm make of the input: nullopt where strptime rejects it,
// or where the date or time does not exist (timegm would normalise it).
std::optional<std::int64_t> oracle(const char* format, const std::string& input) {
  // Starts from zeros, which leaves the day of the month at 0. A format must therefore set a full
  // date, as each entry of layouts does, or the comparison with back fails.
  std::tm tm{};
  const char* end = strptime(input.c_str(), format, &tm);
  // strptime stops where the format ends, so leftover input has to be rejected here. It may also
  // let second 61 through, which the parser under test refuses.
  if (end == nullptr || *end != '\0' || tm.tm_sec > 60) return std::nullopt;
  std::tm date = tm;
  // The seconds are kept out of timegm and added at the end. Otherwise a leap second would carry
  // into the next minute and the comparison below would reject it.
  date.tm_sec = 0;
  const time_t atMinute = timegm(&date);
  std::tm back{};
  gmtime_r(&atMinute, &back);
  // timegm carries excess fields over, turning 30 February 2023 into 2 March. A field that comes
  // back changed means the date or time does not exist.
  if (back.tm_mday != tm.tm_mday || back.tm_mon != tm.tm_mon || back.tm_year != tm.tm_year ||
      back.tm_hour != tm.tm_hour || back.tm_min != tm.tm_min)
    return std::nullopt;
  return static_cast<std::int64_t>(atMinute) + tm.tm_sec;
}

std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  // A number wider than width is kept whole. The max with 0 stops a negative count from becoming a
  // huge size_t.
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

struct Layout {
  // Given to both strptime and parseTime, so it may use just specifiers that the two read alike.
  const char* format;
  // Builds the input from (year, month, day, hour, minute, second).
  std::string (*render)(int, int, int, int, int, int);
};

// Layouts without seconds ignore that argument, and both sides then read second 0.
const Layout layouts[] = {
    {"%Y-%m-%dT%H:%M:%S",
     [](int y, int mo, int d, int h, int mi, int s) {
       return pad(y, 4) + "-" + pad(mo, 2) + "-" + pad(d, 2) + "T" + pad(h, 2) + ":" + pad(mi, 2) + ":" + pad(s, 2);
     }},
    {"%d/%m/%Y %H:%M",
     [](int y, int mo, int d, int h, int mi, int) {
       return pad(d, 2) + "/" + pad(mo, 2) + "/" + pad(y, 4) + " " + pad(h, 2) + ":" + pad(mi, 2);
     }},
    {"%D %T",
     [](int y, int mo, int d, int h, int mi, int s) {
       // Drops the century, so both sides must choose the same one for a two-digit year: 68 is
       // 2068 and 69 is 1969.
       return pad(mo, 2) + "/" + pad(d, 2) + "/" + pad(y % 100, 2) + " " + pad(h, 2) + ":" + pad(mi, 2) + ":" +
              pad(s, 2);
     }},
    {"%F %R",
     [](int y, int mo, int d, int h, int mi, int) {
       return pad(y, 4) + "-" + pad(mo, 2) + "-" + pad(d, 2) + " " + pad(h, 2) + ":" + pad(mi, 2);
     }},
    {"%C%y.%m.%d %I:%M:%S",
     [](int y, int mo, int d, int h, int mi, int s) {
       return pad(y, 4) + "." + pad(mo, 2) + "." + pad(d, 2) + " " + pad(h % 13, 2) + ":" + pad(mi, 2) + ":" +
              pad(s, 2);
     }},
};

// A caller's own type whose building parses again.
struct Tagged {
  Day day;
  Day inner;
};

}  // namespace

template <>
struct kelvane::FromTimeFields<Tagged> {
  static std::optional<Tagged> build(const TimeFields& f) {
    const std::optional<Day> d = f.day();
    // Runs a complete second parse while the outer one is still building its result, so whatever
    // the parser keeps during a search must survive nesting.
    const std::optional<Day> inner = parseTime<Day>(defaultLocale(), "%F", "2000-02-03");
    if (!d || !inner) return std::nullopt;
    return Tagged{*d, *inner};
  }
};

RC_GTEST_PROP(ParseTime, AgreesWithStrptimeOnFixedWidthTimestamps, ()) {
  const Layout& layout = layouts[*rc::gen::inRange<std::size_t>(0, std::size(layouts))];
  // Mostly valid fields, sometimes one just out of its range.
  const bool wild = *rc::gen::inRange(0, 4) == 0;
  const int y = *rc::gen::inRange(0, 10000);
  const int mo = wild ? *rc::gen::inRange(0, 20) : *rc::gen::inRange(1, 13);
  // Even the tame range goes up to 31 for every month, so dates such as 30 February turn up and
  // must be rejected by both sides.
  const int d = wild ? *rc::gen::inRange(0, 40) : *rc::gen::inRange(1, 32);
  const int h = wild ? *rc::gen::inRange(0, 30) : *rc::gen::inRange(0, 24);
  const int mi = wild ? *rc::gen::inRange(0, 70) : *rc::gen::inRange(0, 60);
  // The upper bound is exclusive, so tame draws include second 60, a leap second that is accepted
  // in any minute.
  const int s = wild ? *rc::gen::inRange(0, 70) : *rc::gen::inRange(0, 61);
  const std::string input = layout.render(y, mo, d, h, mi, s);
  const std::optional<std::int64_t> expected = oracle(layout.format, input);
  const std::optional<UTCTime> got = parseTime<UTCTime>(defaultLocale(), layout.format, input);
  // Compares acceptance first: both sides must reject the same inputs, and the values may be read
  // only when both are present.
  RC_ASSERT(got.has_value() == expected.has_value());
  if (got) RC_ASSERT(posixSeconds(*got) == *expected);
}

TEST(ParseTime, WhiteSpace) {
  struct Case {
    const char* format;
    const char* input;
    const char* expected;
  };
  // White space is free where the format has a blank and at the ends of the input. A blank before
  // the colon has no counterpart in the format and fails, as does text left over at the end.
  const Case cases[] = {
      {"%H %M", "10 20", "10:20:00"},        {"%H %M", "10 \t\n 20", "10:20:00"},  // any run
      {"%H %M", "1020", "10:20:00"},          // or none
      {"%H:%M", "  10:20", "10:20:00"},       {"%H:%M", "10:20 \n", "10:20:00"},  // around the input
      {"%H:%M", "10 :20", "none"},            {"%H:%M", "10:20 x", "none"},
      {" %H:%M ", "10:20", "10:20:00"},       {"%H%t%M", "10 20", "none"},  // %t is not known
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printed(parseTime<TimeOfDay>(defaultLocale(), c.format, c.input)), c.expected)
        << c.format << " / " << c.input;
  }
}

TEST(ParseTime, LeapSecondsAndFractions) {
  const TimeLocale& l = defaultLocale();
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%T", "23:59:60")), "23:59:60");
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%T", "23:59:60.5")), "23:59:60.5");
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%T", "23:59:61")), "none");
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%T", "01:02:03.000000000001")), "01:02:03.000000000001");
  // At most twelve decimals are read, one for each digit down to a picosecond; the thirteenth is
  // left over and fails the parse.
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%T", "01:02:03.1234567890123")), "none");  // 13 decimals
  const auto leap = parseTime<UTCTime>(l, "%F %T", "2016-12-31 23:59:60.25");
  ASSERT_TRUE(leap);
  // The leap second stays on its own day: 86400 s + 1/4 s = 345601/4, past the usual end of the
  // day, and the date remains 31 December.
  EXPECT_EQ(leap->dayTime.seconds.toRational(), mpq_class(345601, 4));  // 86400.25
  EXPECT_EQ(printed(leap), "2016-12-31 23:59:60.25 UTC");
}

TEST(ParseTime, NamesInAnyCase) {
  const TimeLocale& l = defaultLocale();
  EXPECT_EQ(printed(parseTime<Day>(l, "%d %b %Y", "05 jAn 2024")), "2024-01-05");
  EXPECT_EQ(printed(parseTime<Day>(l, "%d %h %Y", "05 DEC 2024")), "2024-12-05");
  EXPECT_EQ(printed(parseTime<Day>(l, "%B %d, %Y", "february 29, 2024")), "2024-02-29");
  EXPECT_EQ(printed(parseTime<Day>(l, "%B %d, %Y", "feb 29, 2024")), "none");  // %B wants the full name
  EXPECT_EQ(printed(parseTime<Day>(l, "%a %A %F", "sat SATURDAY 2024-03-02")), "2024-03-02");
  EXPECT_EQ(printed(parseTime<Day>(l, "%a %F", "Sonday 2024-03-02")), "none");
  struct Case {
    const char* input;
    const char* expected;
  };
  for (const Case& c : {Case{"12:05 AM", "00:05:00"}, Case{"12:05 pm", "12:05:00"}, Case{"01:05 Pm", "13:05:00"},
                        Case{"11:05 am", "11:05:00"}, Case{"00:05 am", "none"}, Case{"13:05 pm", "none"}}) {
    EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%I:%M %p", c.input)), c.expected) << c.input;
  }
  // Without %p the 12-hour clock reads the morning; %H ignores %p.
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%I", "12")), "00:00:00");
  EXPECT_EQ(printed(parseTime<TimeOfDay>(l, "%H %p", "09 PM")), "09:00:00");
}

TEST(ParseTime, DatesAndTimesThatDoNotExist) {
  const TimeLocale& l = defaultLocale();
  struct Case {
    const char* format;
    const char* input;
    const char* expected;
  };
  // Fields that the format leaves out come from 1970-01-01, which is why an empty format parses to
  // that day. A day of the year and a month with day exclude each other, and whichever is read
  // last decides. Century and two-digit year combine in either order, while a later %Y replaces
  // both.
  const Case cases[] = {
      {"%F", "2023-02-29", "none"},     {"%F", "2024-02-29", "2024-02-29"}, {"%F", "2024-04-31", "none"},
      {"%F", "2024-13-01", "none"},     {"%F", "2024-00-10", "none"},       {"%Y %j", "2023 366", "none"},
      {"%Y %j", "2024 366", "2024-12-31"}, {"%Y %j", "2024 000", "none"},   {"%F %H", "2024-01-01 24", "none"},
      {"%F %M", "2024-01-01 60", "none"}, {"%F %u", "2024-01-01 8", "none"}, {"%F %w", "2024-01-01 7", "none"},
      {"%F %u", "2024-01-01 3", "2024-01-01"},  // a weekday is checked for its range only
      {"%Q", "x", "none"},              {"%F %", "2024-01-01 %", "none"},   {"%F %%", "2024-01-01 %", "2024-01-01"},
      {"%6Y", "-00044", "-0044-01-01"},        {"%Y-%m-%d", "-044-03-15", "-0044-03-15"},
      {"%6Y", "012345", "12345-01-01"}, {"%Y", "+2024", "2024-01-01"},
      {"%30Y", "123456789012345678901234567890", "none"},  // beyond a machine integer
      {"%Y %Y", "2020 2021", "2021-01-01"},                 // the later wins
      {"%m/%d %j", "03/04 002", "1970-01-02"},              {"%j %m/%d", "002 03/04", "1970-03-04"},
      {"%y", "68", "2068-01-01"},       {"%y", "69", "1969-01-01"},         {"%C%y", "1999", "1999-01-01"},
      {"%C", "20", "2000-01-01"},       {"%y %C", "05 19", "1905-01-01"},   {"%C %Y", "19 2024", "2024-01-01"},
      {"", "", "1970-01-01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printed(parseTime<Day>(l, c.format, c.input)), c.expected) << c.format << " / " << c.input;
}

TEST(ParseTime, ZonesAndEpochSeconds) {
  TimeLocale l = defaultLocale();
  // Sets the known zones explicitly, so that the names accepted below do not depend on the default
  // locale.
  l.knownTimeZones = {TimeZone{-300, false, "EST"}, TimeZone{-240, true, "EDT"}};
  // The offset is subtracted from the local time: 00:30 minus 1 h falls on the day before, and
  // 23:30 plus 5 h 30 min on the day after.
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%F %R %z", "2024-01-01 00:30 +0100")), "2023-12-31 23:30:00 UTC");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%F %R %z", "2024-01-01 23:30 -05:30")), "2024-01-02 05:00:00 UTC");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%F %R %Z", "2024-07-01 08:00 edt")), "2024-07-01 12:00:00 UTC");
  // UTC is understood although the list above lacks it; CET, equally absent, fails.
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%F %R %Z", "2024-07-01 08:00 UTC")), "2024-07-01 08:00:00 UTC");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%F %R %Z", "2024-07-01 08:00 CET")), "none");
  EXPECT_EQ(parseTime<TimeZone>(l, "%Z", "EDT"), (TimeZone{-240, true, "EDT"}));
  // The sign covers hours and minutes together: -(3 * 60 + 30) = -210. An offset in digits leaves
  // the name empty.
  EXPECT_EQ(parseTime<TimeZone>(l, "%z", "-0330"), (TimeZone{-210, false, ""}));
  // The minutes of an offset must stay below 60, and its sign cannot be left out.
  EXPECT_EQ(parseTime<TimeZone>(l, "%z", "+05:60"), std::nullopt);
  EXPECT_EQ(parseTime<TimeZone>(l, "%z", "0500"), std::nullopt);
  EXPECT_EQ(parseTime<TimeZone>(l, "", ""), utc());
  // A locale that lists UTC itself gives its own zone, once.
  TimeLocale withUtc = l;
  withUtc.knownTimeZones.push_back(TimeZone{0, false, "utc"});
  EXPECT_EQ(parseTime<TimeZone>(withUtc, "%Z", "UTC"), (TimeZone{0, false, "utc"}));
  // A local time ignores the zone.
  EXPECT_EQ(printed(parseTime<LocalTime>(l, "%F %R %z", "2024-01-01 00:30 +0100")), "2024-01-01 00:30:00");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%s", "1700000000")), "2023-11-14 22:13:20 UTC");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%s", "-1")), "1969-12-31 23:59:59 UTC");
  // The smallest 64-bit count still gives a date, so the conversion must not overflow on it; a
  // count that does not fit in 64 bits is no parse.
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%s", "-9223372036854775808")), "-292277022657-01-27 08:29:52 UTC");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%s", "9999999999999999999")), "none");
  EXPECT_EQ(printed(parseTime<UTCTime>(l, "%s %H", "0 05")), "1970-01-01 05:00:00 UTC");  // the later wins
  // A Month needs no day in the format.
  EXPECT_EQ(printed(parseTime<Month>(l, "%B %Y", "March 2024")), "2024-03");
}

TEST(ReadsTime, EveryMatchInTheOrderTried) {
  const auto reader = readsTime<TimeOfDay>(defaultLocale(), "%H");
  using R = std::vector<std::pair<std::string, std::string>>;
  // Turns each match into its printed time and unread rest, so that whole lists, order included,
  // compare as strings.
  auto shown = [](const std::vector<std::pair<TimeOfDay, TimeRest>>& rs) {
    R out;
    for (const auto& [t, rest] : rs) out.emplace_back(printed(t), rest.str());
    return out;
  };
  // Two digits are tried before one, so the longer reading comes first.
  EXPECT_EQ(shown(reader("123")), (R{{"12:00:00", "3"}, {"01:00:00", "23"}}));
  // Blanks before the match are skipped, while those after it stay in the rest.
  EXPECT_EQ(shown(reader("  7 x")), (R{{"07:00:00", " x"}}));
  EXPECT_EQ(shown(reader("x")), R{});
  EXPECT_EQ(shown(reader("")), R{});
  EXPECT_EQ(shown(reader("99")), (R{{"09:00:00", "9"}}));  // 99 is no hour
  // Each reading of %H is combined with each reading of %M, and the first specifier varies
  // slowest: 12 with 34, 12 with 3, then 1 with 23 and 1 with 2.
  EXPECT_EQ(shown(readsTime<TimeOfDay>(defaultLocale(), "%H%M")("1234")),
            (R{{"12:34:00", ""}, {"12:03:00", "4"}, {"01:23:00", "4"}, {"01:02:00", "34"}}));
  // The fraction gives up one digit at a time, then goes together with its point; there is no
  // match that ends in "5.".
  EXPECT_EQ(shown(readsTime<TimeOfDay>(defaultLocale(), "%S")("5.25x")),
            (R{{"00:00:05.25", "x"}, {"00:00:05.2", "5x"}, {"00:00:05", ".25x"}}));
}

TEST(ReadTime, OneCompleteParseOrAnError) {
  const TimeLocale& l = defaultLocale();
  EXPECT_EQ(printed(readTime<TimeOfDay>(l, "%H:%M", " 10:20 ")), "10:20:00");
  auto message = [&](const char* format, const char* input) -> std::string {
    try {
      (void)readTime<TimeOfDay>(l, format, input);
    } catch (const orlith::ErrorCall& e) {
      return e.what();
    }
    return "no error";
  };
  // The message quotes the input with quotation marks and line breaks escaped.
  EXPECT_EQ(message("%H:%M", "10-20"), "no parse of \"10-20\"");
  EXPECT_EQ(message("%H:%M", "say \"hi\"\n"), "no parse of \"say \\\"hi\\\"\\n\"");
  // Both readings use up all the input. readTime names the ambiguity, whereas parseTime below
  // returns nullopt for it, just as for no match.
  EXPECT_EQ(message("%H%M", "123"), "multiple parses of \"123\"");  // 12:03 and 01:23
  EXPECT_EQ(parseTime<TimeOfDay>(l, "%H%M", "123"), std::nullopt);
  // The text fits the format, but hour 24 does not exist, and that is reported like a mismatch.
  EXPECT_EQ(message("%H:%M", "24:00"), "no parse of \"24:00\"");
  // Blanks around the input are skipped in parsing yet kept in the message.
  EXPECT_EQ(message("%H:%M", " 1:2:3 "), "no parse of \" 1:2:3 \"");
}

TEST(ParseTime, LongFormatsAndInputsStayOffTheCallStack) {
  std::string format;
  std::string input;
  // One nested call per specifier would need a depth of hundreds of thousands here and could
  // exhaust the stack. Each %M replaces the minute before it, so the result is a plain 00:07.
  for (int k = 0; k < 200000; ++k) {
    format += "%M:";
    input += "07:";
  }
  EXPECT_EQ(printed(parseTime<TimeOfDay>(defaultLocale(), format, input)), "00:07:00");
}

TEST(ParseTime, OwnTypesMayParseAgainWhileBuilt) {
  // Gives two matches, day 12 with nothing left and day 1 with "2" left. The result is built for
  // each of them, so the inner parse runs during a search that has more than one match.
  const auto rs = readsTime<Tagged>(defaultLocale(), "%d")("12");
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(printed(rs[0].first.day), "1970-01-12");
  EXPECT_EQ(printed(rs[1].first.day), "1970-01-01");
  EXPECT_EQ(rs[1].second, "2");
  EXPECT_EQ(printed(rs[1].first.inner), "2000-02-03");
}

namespace {

// A few parses whose results a destructor compares with those made in main:
// a timestamp, a search with many failing ways, and a list of matches.
std::vector<std::string> parsesToCompare() {
  const TimeLocale& l = defaultLocale();
  std::string days;
  // Each %d can take one or two digits, which makes up to 2^30 ways to split the ones. Before the
  // x all of them fail, so trying each separately would take far too long. Without the x, just the
  // split into thirty pairs uses up all 60 digits.
  for (int k = 0; k < 30; ++k) days += "%d";
  std::vector<std::string> out;
  out.push_back(printed(parseTime<UTCTime>(l, "%FT%T%z", "2016-12-31T23:59:60.5+0100")));
  out.push_back(printed(parseTime<Day>(l, days, std::string(60, '1') + "x")));
  out.push_back(printed(parseTime<Day>(l, days, std::string(60, '1'))));
  for (const auto& [t, rest] : readsTime<TimeOfDay>(l, "%H%M")("1234")) out.push_back(printed(t) + "|" + rest.str());
  return out;
}

// What the parses gave in main, for the late ones to compare with: never destroyed, so
// still there for the destructors that run last.
orlith::NeverDestroyed<std::vector<std::string>> parsedInMain;

// Reads parsedInMain, so the test must fill it before any destructor calls this.
bool parsesAsInMain() { return parsesToCompare() == *parsedInMain; }

}  // namespace

// Parses from destructors that run late: a static's (after the thread-locals of the
// exiting thread are gone), a thread_local's made before the thread's first parse
// (destroyed after whatever that parse left on the thread), a global's constructed
// before main.
TEST(ParseTimeDeathTest, FromDestructorsThatRunLate) {
  *parsedInMain = parsesToCompare();
  // Checks one result against a fixed text, since the late comparison alone would also pass if
  // both sides were wrong in the same way. 23:59:60.5 minus one hour is 86400.5 - 3600 = 82800.5
  // s, that is 23:00:00.5.
  ASSERT_EQ((*parsedInMain)[0], "2016-12-31 23:00:00.5 UTC");
  for (orlith_test::LatePlace place : orlith_test::latePlaces) {
    SCOPED_TRACE(orlith_test::placeName(place));
    // Each place needs its own child process, because the destructors in question run while a
    // thread or the process ends.
    EXPECT_EXIT(orlith_test::exitAfterLateUse(place, &parsesAsInMain), ::testing::ExitedWithCode(0), "");
  }
}
