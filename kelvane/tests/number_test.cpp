/*
 * Checks number parsing at the edges of the target types and the two-digit printing of seconds,
 * each against expected values worked out beforehand. Parsing has two stages that parsed joins:
 * matching the text gives an optional, and forcing its content gives the number. An integer out of
 * range passes the first stage and throws in the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "kelvane/calendar_private.hpp"
#include "kelvane/format.hpp"

using namespace kelvane;
using SO = kelvane::SignOption;

namespace {

// The decimal expansion of 2^e for e < 0, as "0.ddd…".
std::string powerOfTwoBelowOne(unsigned e) {
  // Uses 2^-e = 5^e / 10^e: the digits of 5^e, padded with zeros to e places, are the decimals.
  // For e = 4, 625 becomes 0.0625. e must be at least 1, or the unsigned subtraction below wraps.
  mpz_class five;
  mpz_ui_pow_ui(five.get_mpz_t(), 5, e);
  std::string digits = five.get_str();
  return "0." + std::string(e - digits.size(), '0') + digits;
}

template <class T>
T parsed(const Format<T>& f, const std::string& text) {
  auto r = formatParseM<orlith::OptionalK>(f, text);
  // A plain logic_error does not satisfy EXPECT_THROW for out_of_range, so a text that fails to
  // match cannot pass for a range error.
  if (!r) throw std::logic_error("no parse of " + text);
  return r->force();
}

}  // namespace

TEST(NumberFormats, DecimalsBeyondTheRangeOfDoubleRoundLikeTheWholeText) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double least = std::numeric_limits<double>::denorm_min();
  constexpr double most = std::numeric_limits<double>::max();
  // The largest double and the smallest subnormal lie half a step below the
  // first value that rounds past them; ties go to the even neighbour.
  const mpz_class tie = (mpz_class(1) << 1024) - (mpz_class(1) << 970);
  const std::string pastMost = tie.get_str();
  const std::string belowMost = mpz_class(tie - 1).get_str();
  // 2^-1075 is half the smallest subnormal, 2^-1074. The tie goes to zero, and one more digit
  // after it tips the value up to least.
  const std::string halfLeast = powerOfTwoBelowOne(1075);
  struct Row {
    std::string text;
    double want;
  };
  const std::vector<Row> rows = {
      {"1" + std::string(400, '0'), inf},
      {"-1" + std::string(400, '0'), -inf},
      {std::string(309, '9') + ".5", inf},
      {pastMost, inf},
      {"-" + pastMost, -inf},
      {belowMost, most},
      {"1" + std::string(308, '0'), 1e308},
      {"0." + std::string(399, '0') + "1", 0.0},
      {"-0." + std::string(399, '0') + "1", -0.0},
      {halfLeast, 0.0},
      {halfLeast + "1", least},
      {"-" + halfLeast + "1", -least},
      {"0." + std::string(320, '0') + "1", 1e-321},
  };
  const auto f = decimalFormat<double>(SO::NegSign, std::nullopt);
  for (const Row& r : rows) {
    const double got = parsed(f, r.text);
    EXPECT_EQ(got, r.want) << r.text.substr(0, 40);
    // 0.0 and -0.0 compare equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(got), std::signbit(r.want)) << r.text.substr(0, 40);
  }
}

TEST(NumberFormats, IntegersJustOutsideTheirTypeRaiseOnUse) {
  const std::string zeros(500, '0');
  // 500 leading zeros make the text long without changing its value: the range is judged by the
  // number, not by its digits.
  EXPECT_EQ(parsed(integerFormat<std::uint64_t>(SO::NoSign, std::nullopt), zeros + "18446744073709551615"),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_THROW(parsed(integerFormat<std::uint64_t>(SO::NoSign, std::nullopt), zeros + "18446744073709551616"),
               std::out_of_range);
  EXPECT_EQ(parsed(integerFormat<std::int64_t>(SO::NegSign, std::nullopt), "-9223372036854775807"),
            -std::numeric_limits<std::int64_t>::max());
  EXPECT_THROW(parsed(integerFormat<std::int64_t>(SO::NoSign, std::nullopt), "1" + zeros), std::out_of_range);
  EXPECT_THROW(parsed(integerFormat<std::uint8_t>(SO::NoSign, std::nullopt), "256"), std::out_of_range);
}

TEST(CalendarHelpers, Show2FixedPadsEverythingBelowTenSeconds) {
  struct Row {
    std::int64_t picoseconds;
    const char* want;
  };
  // The padding zero goes before the whole text, sign included, so -10 becomes 0-10.
  const std::vector<Row> rows = {
      {9999999999999, "09.999999999999"},  // the last value below 10 s
      {10000000000000, "10"},
      {10000000000001, "10.000000000001"},
      {9000000000000, "09"},
      {1, "00.000000000001"},
      {0, "00"},
      {-1, "0-0.000000000001"},
      {-10000000000000, "0-10"},  // negatives all lie below 10 s
  };
  for (const Row& r : rows) EXPECT_EQ(show2Fixed(Fixed12::fromPicoseconds(r.picoseconds)), r.want) << r.picoseconds;
}
