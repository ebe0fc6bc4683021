// Combined formats and their type-erased form Format<T>: the same texts, the same parses
// and the same failures, whichever side of the boundary a part sits on.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvane/format.hpp"

using namespace kelvane;
using orlith::Either;
using orlith::Unit;
using std::int64_t;
using SO = kelvane::SignOption;

namespace {

// What parsing gives: the value's text, "raises" for a failure on use, or the message.
template <class F>
std::string outcome(const F& f, std::string_view in) {
  // The error type carries the parser's message. Forcing the value may raise, and so is kept
  // inside the try; a parsed value is printed again with the same format, so that formats of
  // different types compare by text.
  auto r = formatParseM<orlith::EitherK<std::string>>(f, in);
  if (r.isLeft()) return r.fromLeft();
  try {
    return formatShowM(f, r.fromRight().force()).value_or("(no text)");
  } catch (const std::exception&) {
    return "raises";
  }
}

auto field(int n) { return integerFormat<int64_t>(SO::NoSign, n); }

// A date-like description with a filter, a partial mapping, a choice and literals.
auto described() {
  // The month is restricted while it is still a separate field, so 13 is refused both when reading
  // and when printing.
  auto monthDay = pairOf(keepLeft(clipFormat<int64_t>({1, 12}, field(2)), literalFormat("-")), field(2));
  auto day = mapMFormat(
      [](const std::pair<int64_t, int64_t>& p) {
        // Month and day are packed into one number, 3 and 7 into 307, and the way back splits it
        // again by 100. A day outside 1 to 31 makes the parse fail here, not in the field.
        return p.second >= 1 && p.second <= 31 ? std::optional<int64_t>(p.first * 100 + p.second) : std::nullopt;
      },
      [](const int64_t& v) { return std::optional<std::pair<int64_t, int64_t>>({v / 100, v % 100}); }, monthDay);
  auto ordinal = keepRight(literalFormat("#"), integerFormat<int64_t>(SO::NegSign, std::nullopt));
  return eitherOf(day, optionalFormat<int64_t>(0, ordinal));
}

}  // namespace

TEST(FormatErasure, ACombinedFormatAndItsFormatBehaveAlike) {
  const auto combined = described();
  const Format<Either<int64_t, int64_t>> erased = combined;
  // The same description with an erased part inside static combinators.
  const Format<int64_t> erasedOrdinal = keepRight(literalFormat("#"), integerFormat<int64_t>(SO::NegSign, std::nullopt));
  // Here the erasure sits on the parts and the outer choice stays static, the reverse of the case
  // above.
  const auto mixed = eitherOf(Format<int64_t>(described().left), optionalFormat<int64_t>(0, erasedOrdinal));
  // The inputs fail at different places: 3-07 is too short for its field, 13-07 meets the month
  // range, 03-32 the mapping, and 03-07x leaves text over. The last one parses but exceeds
  // int64_t, so it raises only once forced.
  for (const char* in : {"03-07", "3-07", "13-07", "03-32", "03-07x", "#12", "#-5", "", "#", "#x", "#99999999999999999999"}) {
    const std::string want = outcome(combined, in);
    EXPECT_EQ(outcome(erased, in), want) << in;
    EXPECT_EQ(outcome(mixed, in), want) << in;
  }
  EXPECT_EQ(outcome(combined, "03-07"), "03-07");
  EXPECT_EQ(outcome(combined, ""), "");                    // the optional 0, printed as nothing
  EXPECT_EQ(outcome(combined, "#99999999999999999999"), "raises");
  using V = Either<int64_t, int64_t>;
  for (const V& v : {V::left(307), V::left(1307), V::right(-4), V::right(0)}) {
    EXPECT_EQ(combined.formatShowM(v), erased.formatShowM(v));
    EXPECT_EQ(mixed.formatShowM(v), erased.formatShowM(v));
  }
  EXPECT_EQ(combined.formatShowM(V::left(1307)), std::nullopt);  // month 13 has no text
}

TEST(FormatErasure, AnErasedPrinterThatIgnoresItsValueKeepsBackwardUncalled) {
  // The literal does not read its value, and the mapping over it must still know this after being
  // erased twice. The three prints through the mapping would otherwise raise this counter to 3.
  int back = 0;
  const Format<Unit> word = literalFormat("noon");
  auto f = isoMap([](const Unit&) { return 12; },
                  [&back](const int&) {
                    ++back;
                    return Unit{};
                  },
                  word);
  const Format<int> g = f;
  EXPECT_EQ(formatShow(g, 12), "noon");
  EXPECT_EQ(formatShow(pairOf(g, f), {1, 2}), "noonnoon");
  EXPECT_EQ(back, 0);
}

TEST(FormatErasure, IntegerFieldsPrintAsShowNumberDoes) {
  // The widths run from none and negative through 19, the digit count of the int64_t limits, to 20
  // and well beyond.
  for (SO so : {SO::NoSign, SO::NegSign, SO::PosNegSign})
    for (std::optional<int64_t> width : {std::optional<int64_t>(), std::optional<int64_t>(-3), std::optional<int64_t>(0),
                                         std::optional<int64_t>(1), std::optional<int64_t>(4), std::optional<int64_t>(19),
                                         std::optional<int64_t>(20), std::optional<int64_t>(45), std::optional<int64_t>(70)})
      for (int64_t x : {int64_t{0}, int64_t{7}, int64_t{-7}, int64_t{1234}, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()}) {
        EXPECT_EQ(integerFormat<int64_t>(so, width).formatShowM(x), showNumber(so, width, x))
            << static_cast<int>(so) << " " << width.value_or(-99) << " " << x;
        // The cast wraps the samples into 0 to 255, so -7 is tested as 249 and 1234 as 210.
        EXPECT_EQ(integerFormat<std::uint8_t>(so, width).formatShowM(static_cast<std::uint8_t>(x)),
                  showNumber(so, width, static_cast<std::uint8_t>(x)));
      }
}
