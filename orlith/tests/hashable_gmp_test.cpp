/*
 * Checks salted hashes of GMP integers, rationals and text. Integers that fit std::int64_t are
 * compared with the machine integer's own hash, larger ones with bigModel, which rebuilds the byte
 * string by GMP arithmetic but shares hashBytes and mixWord with the library. The rational and
 * text tests reduce their cases to these hashes or to that of a character vector.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orlith/capability/hashable_gmp.hpp"

using namespace orlith;

namespace {

// The byte-hash rule written out from its description: FNV-1 over the
// little-endian bytes of the magnitude's 64-bit words, then the word count.
std::int64_t bigModel(std::int64_t salt, const mpz_class& v) {
  mpz_class mag = abs(v);
  std::vector<std::uint64_t> words;
  // Zero yields no words. 2^64 yields {0, 1}: the zero low word stays, giving 16 bytes and a word
  // count of 2.
  while (mag != 0) {
    mpz_class low = mag % (mpz_class(1) << 64);
    words.push_back(std::stoull(low.get_str(16), nullptr, 16));
    mag >>= 64;
  }
  std::string bytes;
  for (std::uint64_t w : words)
    for (int b = 0; b < 8; ++b) bytes += static_cast<char>((w >> (8 * b)) & 0xFF);
  auto h = static_cast<std::uint64_t>(mixWord(hashBytes(salt, bytes), words.size()));
  // Negating as unsigned wraps, where negating INT64_MIN as signed would overflow.
  return static_cast<std::int64_t>(v < 0 ? 0 - h : h);
}

}  // namespace

TEST(HashableGmp, MachineRangeIntegersMixAsMachineIntegers) {
  for (std::int64_t x : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(hashWithSalt(17, mpz_class(static_cast<long>(x))), hashWithSalt(17, x)) << x;
    EXPECT_EQ(hash(mpz_class(static_cast<long>(x))), x);
  }
}

TEST(HashableGmp, IntegersBeyondTheMachineRangeUseTheByteHash) {
  const mpz_class two63 = mpz_class(1) << 63;
  // Both edges are here: 2^63 and -2^63 - 1 are the nearest values outside the machine range, and
  // 2^64 - 1 is the last magnitude of one word.
  const std::vector<mpz_class> cases = {two63, two63 + 1, -two63 - 1, (mpz_class(1) << 64) - 1,
                                        mpz_class(1) << 64, (mpz_class(1) << 200) + 12345,
                                        -(mpz_class(3) << 130)};
  for (const mpz_class& v : cases) {
    EXPECT_EQ(hashWithSalt(defaultSalt, v), bigModel(defaultSalt, v)) << v;
    EXPECT_EQ(hashWithSalt(-5, v), bigModel(-5, v)) << v;
    EXPECT_EQ(hash(v), bigModel(defaultSalt, v)) << v;
  }
  // Opposite signs of one magnitude hash to each other's negation; -2^63 is
  // still a machine integer, 2^63 is not.
  const mpz_class big = (mpz_class(1) << 100) + 7;
  EXPECT_EQ(hashWithSalt(3, mpz_class(-big)), static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(hashWithSalt(3, big))));
  EXPECT_EQ(hashWithSalt(3, mpz_class(-two63)), hashWithSalt(3, INT64_MIN));
  EXPECT_NE(hashWithSalt(3, two63), hashWithSalt(3, INT64_MIN));
}

TEST(HashableGmp, RationalsMixNumeratorThenDenominator) {
  mpq_class q(6, -4);
  q.canonicalize();  // -3/2
  EXPECT_EQ(hashWithSalt(9, q), hashWithSalt(hashWithSalt(9, std::int64_t{-3}), std::int64_t{2}));
  EXPECT_EQ(hash(q), hashWithSalt(defaultSalt, q));
  mpq_class whole(mpz_class(1) << 70);
  // A whole number still mixes its denominator 1, after a numerator too large for a machine
  // integer.
  EXPECT_EQ(hashWithSalt(9, whole), hashWithSalt(bigModel(9, mpz_class(1) << 70), std::int64_t{1}));
}

TEST(HashableGmp, CharacterListHashOfText) {
  const std::string text = "h\xC3\xA9llo\xFF";  // é as two bytes, and a stray byte
  const std::vector<char32_t> chars = {U'h', U'\u00e9', U'l', U'l', U'o', char32_t{0xFF}};
  EXPECT_EQ(hashCharList(11, text), hashWithSalt(11, chars));
  // With no characters, just the closing mix of 0 into the salt remains.
  EXPECT_EQ(hashCharList(11, ""), mixWord(11, 0));
}
