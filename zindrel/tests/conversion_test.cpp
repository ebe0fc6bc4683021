// textToInteger, byteStringToInteger and stringToInteger: agreement with GMP on digit
// strings, with the plain digit sum on anything else, and the decoding of text.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support.hpp"
#include "zindrel/internal/convert.hpp"
#include "zindrel/zindrel.hpp"

using namespace zindrel_test;
namespace zi = zindrel::internal;

namespace {

// Lengths around the fold threshold, the first passes, and long inputs.
const std::vector<std::size_t> lengthClasses = {0,  1,  2,  15, 16, 17,   31,   32,   33,
                                                39, 40, 41, 42, 80, 81,   82,   127,  500,
                                                1000, 2047, 4096, 5001, 100000};

std::size_t pickLength() {
  const auto base = *rc::gen::elementOf(lengthClasses);
  // Thousands get a random nudge so that odd and even counts at every pass show up.
  return base >= 1000 && base < 100000 ? base + *rc::gen::inRange<std::size_t>(0, 64) : base;
}

}  // namespace

// Digit strings: every form, and the pairing path on its own, give GMP's value.
RC_GTEST_PROP(Digits, AllFormsMatchGmp, ()) {
  std::mt19937_64 rng(*rc::gen::arbitrary<std::uint64_t>());
  const std::string s = randomDigits(rng, pickLength());
  const mpz_class expected = gmpValue(s);
  const std::u32string chars = widen(s);
  RC_ASSERT(zindrel::byteStringToInteger(s) == expected);
  RC_ASSERT(zindrel::textToInteger(s) == expected);
  RC_ASSERT(zindrel::stringToInteger(chars) == expected);
  RC_ASSERT(zindrel::stringToIntegerWithLen(chars, static_cast<std::int64_t>(s.size())) ==
            expected);
  RC_ASSERT(zi::pairBytes(s) == expected);
  RC_ASSERT(zi::pairText(s) == expected);
  RC_ASSERT(zi::pairChars(chars) == expected);
}

// GMP's radix conversion is handed digits '0'..'9' only: one ':' or '/' (the units
// just past each end of the digit range) anywhere keeps an input off that shortcut,
// and counts its own value, 10 or -1, at its position in every form and length.
TEST(Digits, ShortcutTakesDigitsOnly) {
  std::mt19937_64 rng(5);
  for (std::size_t n : lengthClasses) {
    if (n == 0) continue;
    const std::string digits = randomDigits(rng, n);
    ASSERT_EQ(zi::digitShortcut(digits), gmpValue(digits)) << n;
    ASSERT_EQ(zi::digitShortcut(widen(digits)), gmpValue(digits)) << n;
    for (char odd : {':', '/'}) {
      for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
        std::string s = digits;
        s[at] = '0';
        mpz_class expected = gmpValue(s);
        mpz_class weight;
        mpz_ui_pow_ui(weight.get_mpz_t(), 10, n - 1 - at);
        expected += (odd - '0') * weight;
        s[at] = odd;
        const std::u32string chars = widen(s);
        const std::string where = std::to_string(n) + " units, '" + odd + "' at " + std::to_string(at);
        EXPECT_EQ(zi::digitShortcut(s), std::nullopt) << where;
        EXPECT_EQ(zi::digitShortcut(chars), std::nullopt) << where;
        EXPECT_EQ(zindrel::byteStringToInteger(s), expected) << where;
        EXPECT_EQ(zindrel::textToInteger(s), expected) << where;
        EXPECT_EQ(zindrel::stringToInteger(chars), expected) << where;
        EXPECT_EQ(zindrel::stringToIntegerWithLen(chars, static_cast<std::int64_t>(n)), expected) << where;
      }
    }
  }
}

TEST(Digits, LeadingZerosAddNothing) {
  for (std::size_t zeros : {1, 2, 38, 39, 40, 41, 300}) {
    const std::string z(zeros, '0');
    EXPECT_EQ(zindrel::byteStringToInteger(z), 0) << zeros;
    EXPECT_EQ(zindrel::textToInteger(z), 0) << zeros;
    EXPECT_EQ(zindrel::stringToInteger(widen(z)), 0) << zeros;
    EXPECT_EQ(zindrel::byteStringToInteger(z + "7"), 7) << zeros;
    EXPECT_EQ(zindrel::textToInteger(z + "7"), 7) << zeros;
    EXPECT_EQ(zindrel::stringToInteger(widen(z + "7")), 7) << zeros;
  }
}

// Any byte: its value minus 48 at its position.
RC_GTEST_PROP(AnyCharacter, BytesMatchDigitSum, ()) {
  std::mt19937_64 rng(*rc::gen::arbitrary<std::uint64_t>());
  const std::size_t n = std::min<std::size_t>(pickLength(), 3000);
  std::string s(n, '0');
  for (auto& c : s) c = static_cast<char>(rng() % 3 == 0 ? rng() % 256 : '0' + rng() % 10);
  RC_ASSERT(zindrel::byteStringToInteger(s) == digitSum(valuesOfBytes(s)));
}

// Any code point, as characters and as UTF-8 text: its value minus 48.
RC_GTEST_PROP(AnyCharacter, CharsAndTextMatchDigitSum, ()) {
  std::mt19937_64 rng(*rc::gen::arbitrary<std::uint64_t>());
  const std::size_t n = std::min<std::size_t>(pickLength(), 3000);
  std::u32string chars(n, U'0');
  for (auto& c : chars) {
    switch (rng() % 5) {
      case 0: c = static_cast<char32_t>(rng() % 0x80); break;
      case 1: c = static_cast<char32_t>(0x80 + rng() % (0x800 - 0x80)); break;
      case 2: c = static_cast<char32_t>(0x800 + rng() % (0x10000 - 0x800)); break;
      case 3: c = static_cast<char32_t>(0x10000 + rng() % (0x110000 - 0x10000)); break;
      default: c = static_cast<char32_t>('0' + rng() % 10); break;
    }
  }
  const mpz_class expected = digitSum(valuesOf(chars));
  RC_ASSERT(zindrel::stringToInteger(chars) == expected);
  RC_ASSERT(zindrel::textToInteger(ExactBuffer(encodeUtf8(chars)).view()) == expected);
}

// Characters beyond the Unicode range still count their full 32-bit code.
RC_GTEST_PROP(AnyCharacter, LargeCodesMatchDigitSum, ()) {
  std::mt19937_64 rng(*rc::gen::arbitrary<std::uint64_t>());
  const std::size_t n = std::min<std::size_t>(pickLength(), 3000);
  std::u32string chars(n, U'0');
  for (auto& c : chars)
    c = rng() % 4 == 0 ? static_cast<char32_t>(rng()) : static_cast<char32_t>('0' + rng() % 10);
  if (n > 0) chars[rng() % n] = U'\xFFFFFFFF';
  RC_ASSERT(zindrel::stringToInteger(chars) == digitSum(valuesOf(chars)));
}

// Inputs with a non-digit are cut into leaves of 32 digits (16 when a code lies above
// 0x1FFFFF, the largest a text decodes to); up to four leaves sit on the stack. Lengths
// at each side of four and five leaves of both sizes, for each form, with the largest
// code of each leaf size.
TEST(AnyCharacter, LeafCountsAroundTheStackArray) {
  struct Case {
    const char* what;
    char32_t code;  // written at the first and the last position
  };
  const Case cases[] = {{"ascii non-digit", U':'},
                        {"largest text code", U'\x1FFFFF'},
                        {"just above text codes", U'\x200000'}};
  std::mt19937_64 rng(11);
  for (const Case& c : cases) {
    for (std::size_t n : {64, 65, 80, 81, 128, 129, 145, 160, 161}) {
      std::u32string chars = widen(randomDigits(rng, n));
      chars.front() = c.code;
      chars.back() = c.code;
      const mpz_class expected = digitSum(valuesOf(chars));
      EXPECT_EQ(zindrel::stringToInteger(chars), expected) << c.what << ", " << n;
      if (c.code <= 0x1FFFFF) {
        EXPECT_EQ(zindrel::textToInteger(ExactBuffer(encodeUtf8(chars)).view()), expected)
            << c.what << ", " << n;
      }
      if (c.code < 0x100) {
        const std::string bytes(chars.begin(), chars.end());
        EXPECT_EQ(zindrel::byteStringToInteger(ExactBuffer(bytes).view()), expected)
            << c.what << ", " << n;
      }
    }
  }
}

// Codes above the largest a text decodes to, at every position of the input: the
// largest magnitudes a leaf can meet, from just past 0x1FFFFF up to the full 32 bits.
TEST(AnyCharacter, LargeCodesFillingWholeLeaves) {
  const char32_t codes[] = {0x200000, 0x3FFFFF, 0xFFFFFF, 0x1000000, 0x1FFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
  std::mt19937_64 rng(13);
  for (char32_t code : codes) {
    for (std::size_t n : {16, 17, 31, 32, 33, 64, 161, 1000}) {
      const std::u32string same(n, code);
      EXPECT_EQ(zindrel::stringToInteger(same), digitSum(valuesOf(same))) << std::hex << static_cast<std::uint32_t>(code) << std::dec << ", " << n;
      // A leaf's worth of the code amid digits.
      std::u32string mixed = widen(randomDigits(rng, n + 40));
      std::fill_n(mixed.begin() + 8, std::min<std::size_t>(n, 32), code);
      EXPECT_EQ(zindrel::stringToInteger(mixed), digitSum(valuesOf(mixed))) << std::hex << static_cast<std::uint32_t>(code) << std::dec << ", " << n;
    }
  }
}

// Long inputs with a few non-digits: GMP's value of the digits with every non-digit
// read as 0, plus each non-digit's value at its position.
TEST(AnyCharacter, LongInputsWithSparseNonDigits) {
  std::mt19937_64 rng(7);
  for (std::size_t n : {100000, 100001, 65536 * 2 + 3}) {
    std::string s = randomDigits(rng, n);
    std::string zeroed = s;
    for (int k = 0; k < 20; ++k) {
      const std::size_t at = rng() % n;
      const auto ascii = static_cast<char>(rng() % 0x80);
      if (ascii >= '0' && ascii <= '9') continue;
      s[at] = ascii;
      zeroed[at] = '0';
    }
    mpz_class expected = gmpValue(zeroed);
    for (std::size_t at = 0; at < n; ++at) {
      if (s[at] >= '0' && s[at] <= '9') continue;
      mpz_class weight;
      mpz_ui_pow_ui(weight.get_mpz_t(), 10, n - 1 - at);
      expected += mpz_class(static_cast<long>(s[at]) - 48) * weight;
    }
    EXPECT_EQ(zindrel::byteStringToInteger(s), expected) << n;
    EXPECT_EQ(zindrel::textToInteger(s), expected) << n;
    EXPECT_EQ(zindrel::stringToInteger(widen(s)), expected) << n;
  }
}

TEST(AnyCharacter, WorkedValues) {
  struct Case {
    std::u32string chars;
    long expected;
  };
  const std::vector<Case> cases = {
      {U"", 0},          {U"-5", -25},       {U"1/2", 92},      {U"12a", 169},
      {U":", 10},        {U" ", -16},        {U"007", 7},       {U"\u0661", 1585},
      {U"1\u0661", 1595}, {U"\u06612", 15852},
  };
  for (const auto& c : cases) {
    const std::string text = encodeUtf8(c.chars);
    EXPECT_EQ(zindrel::stringToInteger(c.chars), c.expected);
    EXPECT_EQ(zindrel::textToInteger(ExactBuffer(text).view()), c.expected);
    if (text.size() == c.chars.size()) {
      EXPECT_EQ(zindrel::byteStringToInteger(text), c.expected);
    }
  }
}

// Text of 40 bytes or more that holds few characters: 20 two-byte characters.
TEST(Text, ByteLengthAndCharacterCountDiffer) {
  const std::u32string chars(20, U'\u0661');
  const std::string text = encodeUtf8(chars);
  ASSERT_EQ(text.size(), 40u);
  EXPECT_EQ(zindrel::textToInteger(text), digitSum(valuesOf(chars)));
  const std::u32string more(41, U'\u0661');
  EXPECT_EQ(zindrel::textToInteger(encodeUtf8(more)), digitSum(valuesOf(more)));
}

// Broken UTF-8 never reads past the end: a truncated or malformed sequence is one
// character whose code is its first byte.
TEST(Text, MalformedSequencesCountAsOneByte) {
  struct Case {
    std::string bytes;
    std::u32string codes;
  };
  const std::vector<Case> cases = {
      {"\xC3", {0xC3}},
      {"1\xE2\x82", {'1', 0xE2, 0x82}},
      {"\xF0\x9F\x98", {0xF0, 0x9F, 0x98}},
      {"\xC3" "A", {0xC3, 'A'}},
      {"\xE2\x28\xA1", {0xE2, 0x28, 0xA1}},
      {"\x80", {0x80}},
      {"\xBF" "5", {0xBF, '5'}},
      {"\xFF", {0xFF}},
      {"\xF8\x88\x80\x80\x80", {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {"\xC3\xA9", {0xE9}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF7\xBF\xBF\xBF", {0x1FFFFF}},
      {"\xC0\x80", {0}},  // overlong forms decode by the bit pattern
  };
  const std::string longPrefix(45, '3');
  for (const auto& c : cases) {
    const mpz_class shortValue = digitSum(valuesOf(c.codes));
    EXPECT_EQ(zindrel::textToInteger(ExactBuffer(c.bytes).view()), shortValue);
    std::u32string longCodes = widen(longPrefix) + c.codes;
    EXPECT_EQ(zindrel::textToInteger(ExactBuffer(longPrefix + c.bytes).view()),
              digitSum(valuesOf(longCodes)));
  }
}

namespace {

// Decoding of arbitrary bytes, checked against a plain reading of the rule.
std::u32string referenceDecode(std::string_view bytes) {
  std::u32string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t len = b0 >= 0xF0 && b0 < 0xF8 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3
                    : b0 >= 0xC0 && b0 < 0xE0 ? 2 : 1;
    bool whole = len > 1 && i + len <= bytes.size();
    for (std::size_t k = 1; whole && k < len; ++k)
      whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      out += static_cast<char32_t>(b0);
      ++i;
      continue;
    }
    char32_t code = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k)
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    out += code;
    i += len;
  }
  return out;
}

}  // namespace

// The bytes of any text, decoded as above, give the same value by either path.
RC_GTEST_PROP(Text, ArbitraryBytesStayInBounds, ()) {
  const auto bytes = *rc::gen::container<std::string>(
      rc::gen::elementOf(std::string("\x80\xBF\xC3\xE2\xF0\xF7\xF8\xFF" "05")));
  const ExactBuffer buf(bytes);
  RC_ASSERT(zindrel::textToInteger(buf.view()) == zindrel::stringToInteger(referenceDecode(bytes)));
}
