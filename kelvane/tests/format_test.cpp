/*
 * Checks formats that print a value and parse it back from one description, from single number
 * fields up to pairs, choices and mappings. Small helpers run a parser over a whole input and
 * return its value or message, and printers that count their calls show when a part is skipped,
 * cached or run late. Parsed values and quotients are lazy: building them succeeds, and a failure
 * is raised when they are forced. Tables pin exact texts, while random properties compare with
 * snprintf, GMP or a round trip. A small second printer type exercises the default combinators.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "kelvane/calendar_private.hpp"
#include "kelvane/format.hpp"

using namespace kelvane;
using orlith::Either;
using orlith::OptionalK;
using orlith::Unit;
using std::int64_t;
using SO = kelvane::SignOption;

namespace {

// The value of the one complete parse, or nothing.
template <class F>
std::optional<typename F::value_type> parse(const F& f, std::string_view in) {
  // No parse and several parses both come back empty. Forcing the result runs the pending
  // conversions, so their exceptions leave this helper.
  auto r = formatParseM<OptionalK>(f, in);
  if (!r) return std::nullopt;
  return r->force();
}
// The value is never forced, so an input whose conversion would raise still reports "parsed".
template <class F>
std::string parseMessage(const F& f, std::string_view in) {
  auto r = formatParseM<orlith::EitherK<std::string>>(f, in);
  return r.isLeft() ? r.fromLeft() : "parsed";
}

// Two is a minimum when printing but exact when parsing: 7 prints as 07, and 123 prints in full
// yet does not parse.
Format<int64_t> int2() { return integerFormat<int64_t>(SO::NoSign, 2); }

// A format whose printer counts its calls and reads its argument.
Format<int64_t> counted(int& calls, std::optional<std::string> text = "x") {
  // The counter is captured by reference and must outlive the format. An empty text stands for a
  // value that cannot be printed.
  return MkFormat<int64_t>(
      [&calls, text](const int64_t&) {
        ++calls;
        return text;
      },
      int2().parser);
}

}  // namespace

TEST(Format, PairsPrintLeftFirstAndStopAtTheFirstMissingText) {
  int a = 0, b = 0;
  // The left side has no text, so the right printer must not run at all.
  EXPECT_EQ(pairOf(counted(a, std::nullopt), counted(b)).formatShowM({1, 2}), std::nullopt);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(formatShow(pairOf(counted(a), counted(b, "y")), {1, 2}), "xy");
  // One call comes from the failed pair above and one from this successful one.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  // Every result of A with every result of B on its rest.
  auto opt = integerFormat<int64_t>(SO::NoSign, std::nullopt);
  // The optional field reads either nothing, giving 0, or a run of digits. Two in a row can
  // therefore treat "7" in three ways, and runParser also lists the one that leaves input over.
  auto one = optionalFormat<int64_t>(0, opt);
  auto all = orlith::runParser(pairOf(one, one).formatReadP(), "7");
  ASSERT_EQ(all.size(), 3u);  // (0,0) on "7", (0,7) and (7,0) on ""
  EXPECT_EQ(all[0].first.get(), (std::pair<int64_t, int64_t>(0, 0)));
  EXPECT_EQ(all[0].second, "7");
}

TEST(Format, UnitTextIsComputedOncePerCombinedFormat) {
  // Atomic, so that the count holds whichever thread runs the unit's printer. Four threads print
  // 400 times through one combined format and may cause a single call.
  std::atomic<int> calls = 0;
  auto unit = MkFormat<Unit>(
      [&calls](const Unit&) {
        ++calls;
        return std::optional<std::string>("-");
      },
      literalFormat("-").formatReadP());
  auto left = keepLeft(int2(), unit);
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] {
      for (int j = 0; j < 100; ++j) EXPECT_EQ(formatShow(left, int64_t{7}), "07-");
    });
  // The threads use the format and the counter by reference, so they are joined before the count
  // is read.
  for (auto& t : ts) t.join();
  EXPECT_EQ(calls, 1);
  // keepLeft needs the unit text only after A printed; keepRight takes it first.
  int a = 0;
  // This unit format never has a text, which makes the order of printing visible: the counter
  // rises under keepLeft and stays put under keepRight.
  auto noUnit = MkFormat<Unit>([](const Unit&) { return std::optional<std::string>(); }, literalFormat("").formatReadP());
  EXPECT_EQ(keepLeft(counted(a), noUnit).formatShowM(1), std::nullopt);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(keepRight(noUnit, counted(a)).formatShowM(1), std::nullopt);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(parse(keepRight(literalFormat("T"), int2()), "T09"), 9);
  EXPECT_EQ(parse(keepLeft(int2(), literalFormat("Z")), "09Z"), 9);
}

TEST(Format, IsoMapCallsTheBackwardFunctionOnlyForPrintersThatReadIt) {
  int back = 0;
  // A literal prints the same text for any value, so the mapping can print without turning 5 back
  // into a Unit.
  auto viaUnit = isoMap([](const Unit&) { return 5; },
                        [&back](const int&) {
                          ++back;
                          return Unit{};
                        },
                        literalFormat("five"));
  EXPECT_EQ(formatShow(viaUnit, 5), "five");
  EXPECT_EQ(parse(viaUnit, "five"), 5);
  EXPECT_EQ(back, 0);
  // Here the inner printer needs its number, so printing 70 runs backward once to get 7. Parsing
  // uses only the forward function: 07 gives 7, then 70.
  auto viaInt = isoMap([](const int64_t& n) { return n * 10; },
                       [&back](const int64_t& n) {
                         ++back;
                         return n / 10;
                       },
                       int2());
  EXPECT_EQ(formatShow(viaInt, int64_t{70}), "07");
  EXPECT_EQ(back, 1);
  EXPECT_EQ(parse(viaInt, "07"), 70);
}

// A pair's printer reads its value when either side's does: the side that
// reads needs its component even when the other ignores its own.
TEST(Format, APairReadsItsValueWhenEitherSideDoes) {
  const auto unit = literalFormat("T");
  EXPECT_FALSE(pairOf(unit, unit).readsArg());
  // Erasing the type must carry the flag along, since a mapping built on the erased pair still
  // depends on it.
  EXPECT_FALSE((Format<std::pair<Unit, Unit>>(pairOf(unit, unit)).readsArg()));
  const auto timeFirst = pairOf(int2(), unit);
  const auto timeSecond = pairOf(unit, int2());
  ASSERT_TRUE(timeFirst.readsArg());
  ASSERT_TRUE(timeSecond.readsArg());
  ASSERT_TRUE((Format<std::pair<Unit, int64_t>>(timeSecond).readsArg()));
  ASSERT_TRUE(pairOf(int2(), int2()).readsArg());
  // Mapped and erased, the reading side still gets its component.
  int back = 0;
  // If the pair reported that it ignores its value, the mapping would skip backward and the hour
  // would be lost.
  const auto hour = isoMap([](const std::pair<Unit, int64_t>& p) { return p.second; },
                           [&back](const int64_t& h) {
                             ++back;
                             return std::pair<Unit, int64_t>(Unit{}, h);
                           },
                           timeSecond);
  EXPECT_EQ(formatShow(hour, int64_t{9}), "T09");
  EXPECT_EQ(formatShow(Format<int64_t>(hour), int64_t{7}), "T07");
  // One call for each of the two prints, static and erased.
  EXPECT_EQ(back, 2);
  EXPECT_EQ(formatShow(Format<std::pair<int64_t, Unit>>(timeFirst), {5, Unit{}}), "05T");
}

TEST(Format, FailuresOfConversionsSurfaceWhenTheValueIsUsed) {
  auto throwing = isoMap([](const int64_t&) -> int64_t { throw std::runtime_error("forward"); },
                         [](const int64_t& n) { return n; }, int2());
  // The digits are matched now, but the mapping is only attached to the result and runs when it is
  // forced.
  auto r = formatParseM<OptionalK>(throwing, "12");
  ASSERT_TRUE(r.has_value());  // the parse itself succeeds
  EXPECT_THROW(r->force(), std::runtime_error);
  // A test that reads the failed value raises it while parsing.
  EXPECT_THROW((void)formatParseM<OptionalK>(filterFormat([](const int64_t&) { return true; }, throwing), "12"),
               std::runtime_error);
  // No digits at all: the conversion fails, on use.
  auto none = formatParseM<OptionalK>(integerFormat<int64_t>(SO::NoSign, 0), "");
  ASSERT_TRUE(none.has_value());
  EXPECT_THROW(none->force(), orlith::ErrorCall);
  // Outside the type's range: raised, never wrapped.
  auto big = formatParseM<OptionalK>(integerFormat<std::int8_t>(SO::NegSign, std::nullopt), "300");
  ASSERT_TRUE(big.has_value());
  EXPECT_THROW(big->force(), std::out_of_range);
  // The digits convert before the sign applies, so 128 is out of range even for "-128".
  auto least = formatParseM<OptionalK>(integerFormat<std::int8_t>(SO::NegSign, std::nullopt), "-128");
  ASSERT_TRUE(least.has_value());
  EXPECT_THROW(least->force(), std::out_of_range);
}

TEST(Format, ParseReaderCountsCompleteParsesAndQuotesTheInput) {
  // Both the special case and the number field read "01". They agree on the value 1, yet two
  // complete parses count as ambiguous.
  auto both = specialCaseFormat<int64_t>({1, "01"}, int2());
  EXPECT_EQ(parseMessage(both, "01"), "multiple parses of \"01\"");
  EXPECT_EQ(parseMessage(int2(), "1\"2"), "no parse of \"1\\\"2\"");
  EXPECT_EQ(parseMessage(int2(), "123"), "no parse of \"123\"");  // a prefix is not a parse
  EXPECT_EQ(parse(both, "02"), 2);
  EXPECT_EQ(parse(pUnit<FormatK>(), ""), Unit{});
  EXPECT_EQ(parse(pUnit<FormatK>(), "x"), std::nullopt);
  EXPECT_EQ(parseMessage(pVoid<FormatK>(), ""), "no parse of \"\"");
  // Either sides: one or both complete.
  auto ab = eitherOf(int2(), keepRight(literalFormat("a"), int2()));
  EXPECT_EQ(parse(ab, "a05"), (Either<int64_t, int64_t>::right(5)));
  EXPECT_EQ(parse(ab, "05"), (Either<int64_t, int64_t>::left(5)));
  EXPECT_EQ(parseMessage(eitherOf(int2(), int2()), "05"), "multiple parses of \"05\"");
  EXPECT_EQ(formatShow(ab, Either<int64_t, int64_t>::right(5)), "a05");
  // Parsing stops at the second complete parse.
  int seen = 0;
  // Hands out up to a thousand complete parses, each with an empty rest. The sink answers false
  // once it has enough, and the parser has to stop and pass that on.
  orlith::Parser<Parsed<int>> endless([&seen](std::string_view in, int, orlith::Sink<Parsed<int>> k) {
    for (int i = 0; i < 1000; ++i) {
      ++seen;
      if (!k(Parsed<int>::ok(i), in.substr(in.size()))) return false;
    }
    return true;
  });
  EXPECT_FALSE(parseReader<OptionalK>(endless, "x").has_value());
  // A second complete parse already settles that the input is ambiguous, so the other 998 are not
  // asked for.
  EXPECT_EQ(seen, 2);
}

TEST(Format, FormatShowRaisesItsOneErrorWithItsRecord) {
  // The exception is caught by hand because its message and call stack are checked, which
  // EXPECT_THROW would not allow. FAIL covers the case where nothing is raised.
  try {
    (void)formatShow(clipFormat<int64_t>({1, 12}, int2()), int64_t{13});
    FAIL();
  } catch (const orlith::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "formatShow: bad value");
    ASSERT_TRUE(e.callStack());
    // The entry names a fixed place and not the C++ caller, so these values are the same wherever
    // formatShow is called.
    const auto& loc = e.callStack()->entries.at(0);
    EXPECT_EQ(loc.function, "error");
    EXPECT_EQ(loc.package, "kelvane");
    EXPECT_EQ(loc.module, "Kelvane.Format");
    EXPECT_EQ(loc.file, "src/Kelvane/Format");
    EXPECT_EQ(std::tie(loc.startLine, loc.startCol, loc.endLine, loc.endCol), std::make_tuple(89, 16, 89, 21));
  }
}

TEST(ValueFormats, CasesPrintTheFirstEqualValueAndParseTheFirstMatchingText) {
  // The value 1 appears twice and one text is a prefix of another, so the order of the entries
  // decides. Reading "ab" settles on "a", leaves "b" over and fails, while "one" is reached
  // because neither earlier text matches it.
  auto cases = casesFormat<int>({{1, "a"}, {2, "ab"}, {1, "one"}});
  EXPECT_EQ(cases.formatShowM(1), "a");
  EXPECT_EQ(cases.formatShowM(3), std::nullopt);
  EXPECT_EQ(parse(cases, "a"), 1);
  EXPECT_EQ(parse(cases, "ab"), std::nullopt);  // "a" shadows "ab"
  EXPECT_EQ(parse(cases, "one"), 1);
  auto empty = casesFormat<int>({});
  EXPECT_EQ(empty.formatShowM(1), std::nullopt);
  EXPECT_EQ(parse(empty, ""), std::nullopt);
}

TEST(ValueFormats, SignTables) {
  // Holds the expected text under each sign format; an empty optional means the value cannot be
  // printed.
  struct Row {
    int64_t value;
    std::optional<std::string> optional, mandatory;
  };
  // Zero prints like a positive sign, so it does not round trip: the text gives 1 when read.
  for (const Row& r : std::vector<Row>{{1, "", "+"}, {0, "", "+"}, {-1, "-", "-"}, {2, {}, {}}}) {
    EXPECT_EQ(optionalSignFormat<int64_t>().formatShowM(r.value), r.optional) << r.value;
    EXPECT_EQ(mandatorySignFormat<int64_t>().formatShowM(r.value), r.mandatory) << r.value;
  }
  EXPECT_EQ(parse(optionalSignFormat<int64_t>(), ""), 1);
  EXPECT_EQ(parse(optionalSignFormat<int64_t>(), "-"), std::nullopt);
  EXPECT_EQ(parse(optionalSignFormat<int64_t>(), "+"), std::nullopt);
  EXPECT_EQ(parse(mandatorySignFormat<int64_t>(), "+"), 1);
  EXPECT_EQ(parse(mandatorySignFormat<int64_t>(), "-"), -1);
  EXPECT_EQ(parse(mandatorySignFormat<int64_t>(), ""), std::nullopt);
}

TEST(ValueFormats, RestrictionsAndPartialMappings) {
  // The range applies in both directions, with both ends included.
  auto month = clipFormat<int64_t>({1, 12}, int2());
  EXPECT_EQ(month.formatShowM(1), "01");
  EXPECT_EQ(month.formatShowM(12), "12");
  EXPECT_EQ(month.formatShowM(0), std::nullopt);
  EXPECT_EQ(parse(month, "13"), std::nullopt);
  EXPECT_EQ(parse(month, "12"), 12);
  // Both functions are partial. Odd numbers are refused when reading, and halves from 50 up when
  // printing, because doubled they would need three digits.
  auto even = mapMFormat([](const int64_t& n) { return n % 2 == 0 ? std::optional<int64_t>(n / 2) : std::nullopt; },
                         [](const int64_t& h) { return h < 50 ? std::optional<int64_t>(h * 2) : std::nullopt; }, int2());
  EXPECT_EQ(even.formatShowM(4), "08");
  EXPECT_EQ(even.formatShowM(50), std::nullopt);
  EXPECT_EQ(parse(even, "08"), 4);
  EXPECT_EQ(parse(even, "07"), std::nullopt);
  EXPECT_EQ(specialCaseShowFormat<int64_t>({0, "none"}, int2()).formatShowM(0), "none");
  // The special text exists only for printing, so the parser still expects two digits.
  EXPECT_EQ(parse(specialCaseShowFormat<int64_t>({0, "none"}, int2()), "none"), std::nullopt);
  EXPECT_EQ(formatShow(literalFormat(""), Unit{}), "");
  EXPECT_EQ(parse(literalFormat(""), ""), Unit{});
  enum class Colour : std::int8_t { Red, Green };
  auto colour = enumMap<Colour>(int2());
  EXPECT_EQ(formatShow(colour, Colour::Green), "01");
  EXPECT_EQ(parse(colour, "00"), Colour::Red);
  // 300 is a valid number for the inner field but not for the enum's 8-bit base type, so the parse
  // succeeds and the value raises.
  auto wide = formatParseM<OptionalK>(enumMap<Colour>(integerFormat<int64_t>(SO::NoSign, std::nullopt)), "300");
  ASSERT_TRUE(wide);
  EXPECT_THROW(wide->force(), std::out_of_range);
}

TEST(NumberFormats, PrintingTable) {
  struct Row {
    SO so;
    std::optional<int64_t> dig;
    double x;
    std::optional<std::string> want;
  };
  // The width pads the whole part alone and never cuts: 3.25 becomes 03.25 and 123 stays 123. A
  // negative number has no text without a sign option, and zero takes a plus where a sign is
  // mandatory.
  const std::vector<Row> rows = {
      {SO::NegSign, 2, -5, "-05"}, {SO::NoSign, 2, -5, {}},     {SO::PosNegSign, 3, 7, "+007"},
      {SO::PosNegSign, {}, 0, "+0"}, {SO::NoSign, 2, 123, "123"}, {SO::NoSign, {}, 12.5, "12.5"},
      {SO::NoSign, {}, 3, "3"},      {SO::NoSign, 2, 3.25, "03.25"}, {SO::NoSign, {}, 0.0, "0"},
  };
  for (const Row& r : rows) EXPECT_EQ(showNumber(r.so, r.dig, r.x), r.want) << r.x;
  EXPECT_EQ(showNumber(SO::NoSign, 2, Fixed12::fromSeconds(3)), "03");
  EXPECT_EQ(showNumber(SO::PosNegSign, 4, mpz_class(-42)), "-0042");
  // Trailing zeros go even when nothing else is left. The point stays after a digit, so 1.0
  // becomes "1.", but a lone point vanishes.
  EXPECT_EQ(trimTrailing("100"), "1");
  EXPECT_EQ(trimTrailing("0"), "");
  EXPECT_EQ(trimTrailing("1.0"), "1.");
  EXPECT_EQ(trimTrailing(".500"), ".5");
  EXPECT_EQ(trimTrailing("."), "");
}

RC_GTEST_PROP(NumberFormats, IntegersPrintLikeSnprintf, (int64_t x, int width, int sign)) {
  // The remainder of a negative number is negative in C++, so the range is added and the remainder
  // taken again: a width of -7 becomes 18. The line below does the same for the sign and relies on
  // the options being numbered 0 to 2.
  const int w = ((width % 25) + 25) % 25;
  const SO so = static_cast<SO>(((sign % 3) + 3) % 3);
  std::optional<std::string> want;
  // Enough for the widest case, a sign and 24 digits.
  char buf[64];
  if (x < 0 && so == SO::NoSign) {
    want = std::nullopt;
  } else if (x < 0) {
    // snprintf counts the sign as part of the width while showNumber counts digits only, hence the
    // extra place: -5 at width 2 needs a field of 3 to give -05.
    std::snprintf(buf, sizeof buf, "%0*lld", w + 1, static_cast<long long>(x));
    want = buf;
  } else {
    // The plus takes a place as well, so the width grows only when it is printed.
    std::snprintf(buf, sizeof buf, so == SO::PosNegSign ? "%+0*lld" : "%0*lld", so == SO::PosNegSign ? w + 1 : w,
                  static_cast<long long>(x));
    want = buf;
  }
  RC_ASSERT(showNumber(so, std::optional<int64_t>(w), x) == want);
}

TEST(NumberFormats, ParsingTable) {
  // Pairs an input with its value, where an empty optional means no parse; decimal selects which
  // kind of field reads it.
  struct Row {
    SO so;
    std::optional<int64_t> dig;
    bool decimal;
    std::string in;
    std::optional<double> want;
  };
  // With a width the digit count must match exactly, so both 7 and 007 fail at 2. A decimal field
  // takes comma or point but needs digits after it, and a mandatory sign may not be left out.
  const std::vector<Row> rows = {
      {SO::NoSign, 2, false, "07", 7},         {SO::NoSign, 2, false, "7", {}},      {SO::NoSign, 2, false, "007", {}},
      {SO::NegSign, {}, false, "-12", -12},    {SO::NegSign, {}, false, "12", 12},   {SO::PosNegSign, {}, false, "12", {}},
      {SO::PosNegSign, {}, false, "+12", 12},  {SO::NoSign, {}, true, "1,5", 1.5},   {SO::NoSign, {}, true, "1.5", 1.5},
      {SO::NoSign, {}, false, "1.5", {}},      {SO::NoSign, {}, true, "12.", {}},    {SO::NegSign, {}, false, "-", {}},
      {SO::NoSign, {}, true, "0012.250", 12.25},
  };
  for (const Row& r : rows) {
    auto f = r.decimal ? decimalFormat<double>(r.so, r.dig) : integerFormat<double>(r.so, r.dig);
    EXPECT_EQ(parse(f, r.in), r.want) << r.in;
  }
  EXPECT_EQ(parse(decimalFormat<Fixed12>(SO::NegSign, {}), "-1,000000000001"), -Fixed12::fromPicoseconds(1000000000001));
  EXPECT_EQ(parse(integerFormat<mpz_class>(SO::NoSign, {}), "123456789012345678901234567890"),
            mpz_class("123456789012345678901234567890"));
  // Two unbounded number fields side by side: no parse rather than several.
  auto any = integerFormat<int64_t>(SO::NoSign, std::nullopt);
  EXPECT_EQ(parseMessage(pairOf(any, any), "1234"), "no parse of \"1234\"");
}

RC_GTEST_PROP(Format, DateLikeFormatsParseWhatTheyPrint, (int64_t y, int64_t m, int64_t d, bool alt)) {
  // Arbitrary integers are folded into years 0 to 9999, months 1 to 12 and days 1 to 28, so the
  // values fit their fields and always have a text. A month input of -5 gives 7, then 8.
  const int64_t year = ((y % 10000) + 10000) % 10000, month = ((m % 12) + 12) % 12 + 1, day = ((d % 28) + 28) % 28 + 1;
  auto field = [](int n) { return integerFormat<int64_t>(SO::NoSign, n); };
  auto date = pairOf(keepLeft(field(4), literalFormat("-")),
                     pairOf(keepLeft(clipFormat<int64_t>({1, 12}, field(2)), literalFormat("-")), field(2)));
  // The leading letters keep the two sides from reading the same text, which would make the parse
  // ambiguous.
  auto tagged = eitherOf(keepRight(literalFormat("D"), date), keepRight(literalFormat("N"), field(3)));
  using V = Either<std::pair<int64_t, std::pair<int64_t, int64_t>>, int64_t>;
  const V v = alt ? V::right(day) : V::left({year, {month, day}});
  const std::string text = formatShow(tagged, v);
  RC_ASSERT(parse(tagged, text) == std::optional<V>(v));
}

// A second capable type without keepLeft/keepRight of its own: the defaults map the pair.
namespace {
// Holds a printer and no parser, the least that pairing and backward mapping need.
template <class A>
struct Printing {
  std::function<std::string(const A&)> f;
};
// Stands for the template itself, so that traits can be specialised once for all value types.
struct PrintingK {
  template <class A>
  using type = Printing<A>;
};
}  // namespace
// Lets the combinators get from a concrete Printing<A> to its kind and value type.
template <class A>
struct kelvane::KindOf<Printing<A>> {
  using kind = PrintingK;
  using arg = A;
};
template <>
struct kelvane::IsoVariant<PrintingK> {
  template <class F, class G, class A>
  static auto isoMap(F, G backward, const Printing<A>& p) {
    using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
    // The forward function only supplies the result type B. The printer and backward are captured
    // by copy, so the new printer does not depend on its arguments staying alive.
    return Printing<B>{[p, backward](const B& b) { return p.f(backward(b)); }};
  }
};
// Inheriting the mapping and adding only pairOf leaves keepLeft and keepRight to their defaults.
template <>
struct kelvane::Productish<PrintingK> : kelvane::IsoVariant<PrintingK> {
  template <class A, class B>
  static Printing<std::pair<A, B>> pairOf(const Printing<A>& a, const Printing<B>& b) {
    // The bar shows in the output that both sides were printed, and in which order.
    return {[a, b](const std::pair<A, B>& p) { return a.f(p.first) + "|" + b.f(p.second); }};
  }
};

TEST(Format, KeepLeftAndRightDefaultToMappingThePair) {
  Printing<int> n{[](const int& x) { return std::to_string(x); }};
  Printing<Unit> u{[](const Unit&) { return std::string("u"); }};
  // The default builds the pair of 3 and a Unit and prints both.
  EXPECT_EQ(keepLeft(n, u).f(3), "3|u");
  EXPECT_EQ(keepRight(u, n).f(4), "u|4");
}

TEST(CalendarHelpers, Padding) {
  EXPECT_EQ(show2(int64_t{5}), "05");
  // The minus does not count toward the width, so one zero is still added.
  EXPECT_EQ(show2(int64_t{-5}), "-05");
  EXPECT_EQ(show2(int64_t{123}), "123");
  EXPECT_EQ(show4(int64_t{7}), "0007");
  EXPECT_EQ(show3(mpz_class(-7)), "-007");
  EXPECT_EQ(showPaddedNum(PadOption(Pad{3, U' '}), int64_t{7}), "  7");
  EXPECT_EQ(showPaddedNum(PadOption(NoPad{}), int64_t{7}), "7");
  const int64_t least = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(showPaddedNum(PadOption(Pad{25, U'0'}), least), "-9223372036854775808");
  // A width of 25 means 25 digits, so the text with its sign is 26 characters long.
  EXPECT_EQ(showPaddedNum(PadOption(Pad{25, U'0'}), int64_t{-5}), "-" + std::string(24, '0') + "5");
  EXPECT_EQ(showPaddedNum(PadOption(Pad{25, U'0'}), mpz_class(least)), "-0000009223372036854775808");
  // Width is measured in characters, not bytes: ü takes two bytes in UTF-8 but counts as one,
  // which leaves room for two fill characters.
  EXPECT_EQ(showPadded(PadOption(Pad{3, U'é'}), "ü"), "ééü");
  // Even the least possible width adds nothing, so working out the padding must not overflow.
  EXPECT_EQ(showPadded(PadOption(Pad{std::numeric_limits<int64_t>::min(), U'0'}), "x"), "x");
  EXPECT_EQ(show2Fixed(Fixed12::fromSeconds(5)), "05");
  EXPECT_EQ(show2Fixed(Fixed12::fromPicoseconds(12500000000000)), "12.5");
  EXPECT_EQ(show2Fixed(Fixed12::fromSeconds(10)), "10");
  EXPECT_EQ(show2Fixed(Fixed12::fromSeconds(-1)), "0-1");
}

RC_GTEST_PROP(CalendarHelpers, HundredsRoundTowardMinusInfinity, (int64_t x)) {
  // The extremes and -1 join the random value on each run, as chance would hardly find them.
  for (int64_t v : {x, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), int64_t{-1}}) {
    mpz_class q, r;
    // GMP's floor division is the reference, with remainders from 0 to 99: -1 gives quotient -1
    // and remainder 99.
    mpz_fdiv_qr_ui(q.get_mpz_t(), r.get_mpz_t(), mpz_class(static_cast<long>(v)).get_mpz_t(), 100);
    RC_ASSERT(mpz_class(static_cast<long>(div100(v))) == q);
    RC_ASSERT(mpz_class(static_cast<long>(mod100(v))) == r);
    RC_ASSERT(div100(mpz_class(static_cast<long>(v))) == q);
    RC_ASSERT(mod100(mpz_class(static_cast<long>(v))) == r);
  }
}

TEST(CalendarHelpers, ClipAndDivision) {
  // clip moves a value to the nearer end, while clipValid refuses it.
  EXPECT_EQ(clip(1, 12, 0), 1);
  EXPECT_EQ(clip(1, 12, 13), 12);
  EXPECT_EQ(clip(1, 12, 7), 7);
  EXPECT_EQ(clipValid(1, 12, 1), 1);
  EXPECT_EQ(clipValid(1, 12, 12), 12);
  EXPECT_EQ(clipValid(1, 12, 0), std::nullopt);
  // The divisor comes first. Division truncates toward zero, so -7 by 3 gives -2, and the
  // remainder -1 takes the sign of the dividend.
  EXPECT_EQ(quotBy<int64_t>(int64_t{3}, int64_t{-7}).force(), -2);
  EXPECT_EQ(remBy(int64_t{3}, int64_t{-7}).force(), -1);
  EXPECT_EQ(quotBy<int64_t>(1.5, 4.0).force(), 2);
  EXPECT_EQ(remBy(1.5, 4.0).force(), 1.0);
  auto [q, r] = quotRemBy<int64_t>(int64_t{3}, int64_t{7});
  EXPECT_EQ(q.force(), 2);
  EXPECT_EQ(r.force(), 1);
  const int64_t least = std::numeric_limits<int64_t>::min();
  // The quotient here is 2^63, one more than int64_t can hold, yet the remainder is plainly 0.
  // Only the quotient may raise, and with mpz_class as its type it is exact.
  EXPECT_EQ(remBy(int64_t{-1}, least).force(), 0);  // no overflow
  EXPECT_THROW(quotBy<int64_t>(int64_t{-1}, least).force(), std::out_of_range);
  EXPECT_EQ(quotBy<mpz_class>(int64_t{-1}, least).force(), -mpz_class(least));
  // Building the lazy quotient must not raise; the zero divisor shows when it is forced. Quotient
  // and remainder made together each raise on their own.
  auto zero = quotBy<int64_t>(int64_t{0}, int64_t{5});
  EXPECT_THROW(zero.force(), RatioZeroDenominator);
  auto [zq, zr] = quotRemBy<int64_t>(int64_t{0}, int64_t{5});
  EXPECT_THROW(zq.force(), RatioZeroDenominator);
  EXPECT_THROW(zr.force(), RatioZeroDenominator);
  EXPECT_THROW(quotBy<int64_t>(std::nan(""), 1.0).force(), std::domain_error);
  // 7.5 seconds hold 3 seconds twice, which leaves 1.5.
  EXPECT_EQ(remBy(Fixed12::fromSeconds(3), Fixed12::fromPicoseconds(7500000000000)).force(),
            Fixed12::fromPicoseconds(1500000000000));
}

RC_GTEST_PROP(CalendarHelpers, QuotientAndRemainderMatchExactRationals, (int64_t n, int64_t d)) {
  // Zero divisors are discarded here because they raise, which the test above covers.
  RC_PRE(d != 0);
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), mpz_class(static_cast<long>(n)).get_mpz_t(), mpz_class(static_cast<long>(d)).get_mpz_t());
  RC_ASSERT(quotBy<mpz_class>(d, n).force() == q);
  // The remainder is checked through n - q * d, worked out in GMP so that the product cannot
  // overflow.
  RC_ASSERT(mpz_class(static_cast<long>(remBy(d, n).force())) ==
            mpz_class(static_cast<long>(n)) - q * mpz_class(static_cast<long>(d)));
}
