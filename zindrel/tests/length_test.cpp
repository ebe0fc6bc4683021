// stringToIntegerWithLen: the caller's length against the list's real length, and the
// size guard for lengths no integer can hold.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support.hpp"
#include "zindrel/internal/convert.hpp"
#include "zindrel/zindrel.hpp"

using namespace zindrel_test;
namespace zi = zindrel::internal;

namespace {

// Cells of two digits as the given length lays them out, then their base-100 value:
// a lone first character in cell 0 for an odd length, then pairs until the list ends,
// one character is left, or every cell is written.
mpz_class cellModel(std::u32string_view chars, std::int64_t length) {
  const auto values = valuesOf(chars);
  if (length < 40) return digitSum(values);
  const auto n = static_cast<std::size_t>((length + 1) / 2);
  std::vector<std::int64_t> cells(n, 0);
  std::size_t r = 0;
  std::size_t w = 0;
  if (length % 2 == 1) {
    if (values.empty()) return 0;
    cells[w++] = values[r++];
  }
  while (values.size() - r >= 2 && w < n) {
    cells[w++] = values[r] * 10 + values[r + 1];
    r += 2;
  }
  mpz_class sum = 0;
  for (std::int64_t c : cells) sum = sum * 100 + mpz_class(static_cast<long>(c));
  return sum;
}

}  // namespace

TEST(WithLen, WorkedCases) {
  std::mt19937_64 rng(3);
  const std::string hundred = "9" + randomDigits(rng, 99);
  const std::string thirty = "4" + randomDigits(rng, 29);
  struct Case {
    std::string list;
    std::int64_t length;
    mpz_class expected;
  };
  const std::vector<Case> cases = {
      // Below 40 the length is ignored, negative ones included.
      {hundred, 5, gmpValue(hundred)},
      {hundred, 39, gmpValue(hundred)},
      {hundred, -1, gmpValue(hundred)},
      {hundred, std::numeric_limits<std::int64_t>::min(), gmpValue(hundred)},
      {"12", 0, 12},
      // A short list leaves its last cells zero; an odd leftover is dropped.
      {"12", 41, gmpValue("1" + std::string(40, '0'))},
      {"123", 40, gmpValue("12" + std::string(38, '0'))},
      {thirty, 40, gmpValue(thirty + std::string(10, '0'))},
      {thirty, 41, gmpValue(thirty.substr(0, 29) + std::string(12, '0'))},
      // A longer list contributes exactly its first `length` characters.
      {hundred, 40, gmpValue(hundred.substr(0, 40))},
      {hundred, 41, gmpValue(hundred.substr(0, 41))},
      {hundred, 99, gmpValue(hundred.substr(0, 99))},
      // An empty list gives 0 for every length.
      {"", 40, 0},
      {"", 41, 0},
      {"", 1001, 0},
      {"", -7, 0},
      // Far more positions than characters.
      {"7", 100001, gmpValue("7" + std::string(100000, '0'))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zindrel::stringToIntegerWithLen(widen(c.list), c.length), c.expected)
        << c.list.size() << " characters, length " << c.length;
  }
}

// Any list, any length from 40 on, digits or not: the cell layout above.
RC_GTEST_PROP(WithLen, MatchesCellLayout, ()) {
  const auto length = *rc::gen::inRange<std::int64_t>(30, 300);
  const auto size = *rc::gen::inRange<std::size_t>(0, 320);
  std::mt19937_64 rng(*rc::gen::arbitrary<std::uint64_t>());
  std::u32string chars(size, U'0');
  for (auto& c : chars)
    c = rng() % 4 == 0 ? static_cast<char32_t>(rng() % 0x3000) : static_cast<char32_t>('0' + rng() % 10);
  RC_ASSERT(zindrel::stringToIntegerWithLen(chars, length) == cellModel(chars, length));
}

// Lengths whose result cannot exist end in an exception before anything is allocated.
TEST(WithLen, HugeLengthsThrow) {
  const std::u32string digits = U"12345678901234567890123456789012345678901234567890";
  for (std::int64_t length : {std::numeric_limits<std::int64_t>::max(),
                              std::int64_t{1} << 40,
                              static_cast<std::int64_t>(zi::maxResultDigits) + 1}) {
    EXPECT_THROW((void)zindrel::stringToIntegerWithLen(digits, length), std::length_error) << length;
    EXPECT_THROW((void)zindrel::stringToIntegerWithLen(U"", length), std::length_error) << length;
  }
}

TEST(SizeGuard, LimitsAndMemory) {
  const std::uint64_t gib = std::uint64_t{1} << 30;
  EXPECT_NO_THROW(zi::checkResultDigits(1000, gib));
  EXPECT_NO_THROW(zi::checkResultDigits(zi::maxResultDigits, std::numeric_limits<std::uint64_t>::max()));
  EXPECT_THROW(zi::checkResultDigits(zi::maxResultDigits + 1,
                                     std::numeric_limits<std::uint64_t>::max()),
               std::length_error);
  EXPECT_THROW(zi::checkResultDigits(std::numeric_limits<std::uint64_t>::max(), gib),
               std::length_error);
  // A billion positions need more than a gigabyte at the peak of a conversion.
  EXPECT_THROW(zi::checkResultDigits(1'000'000'000, gib), std::bad_alloc);
  EXPECT_GT(zi::physicalMemoryBytes(), 0u);
}
