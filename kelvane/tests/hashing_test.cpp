// Hashes of the date and time values against a model that writes each value
// as the list of words, integers and texts it mixes, in order.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kelvane/time_hashing.hpp"
#include "support.hpp"

using namespace kelvane;
using kelvane_test::genInteger;
using kelvane_test::genText;

namespace {

// Multiplier of each mixing step. It is unsigned so that products wrap modulo 2^64, which the hash
// relies on; a signed product would overflow with undefined behaviour.
constexpr std::uint64_t P = 0x100000001b3ULL;
// State from which the unsalted hash starts. The literal lies above INT64_MAX, so the cast turns
// it into a negative salt with the same bits.
constexpr std::int64_t S = static_cast<std::int64_t>(0xcbf29ce484222325ULL);

struct Word {
  std::uint64_t w;
};
struct Text {
  std::vector<char32_t> chars;
};
// One mixed thing: a word, an integer or a text.
struct Item {
  enum class Kind { Word, Integer, Text } kind;
  // Of w, z and chars, model reads just the one that kind names; the others keep their defaults.
  std::uint64_t w = 0;
  mpz_class z;
  std::vector<char32_t> chars;

  // The three constructors are implicit so that a braced list such as {word(0), mpz_class(3),
  // text("EST")} converts to items. The distinct Word type keeps a machine word apart from an
  // mpz_class.
  Item(Word x) : kind(Kind::Word), w(x.w) {}
  Item(mpz_class x) : kind(Kind::Integer), z(std::move(x)) {}
  Item(Text x) : kind(Kind::Text), chars(std::move(x.chars)) {}
};

// Mixes the word in four 16-bit pieces, highest first, multiplying before each xor. Zero pieces
// still multiply, so w = 1 gives s * P^4 ^ 1, and a zero word changes the state too.
std::uint64_t modelWord(std::uint64_t s, std::uint64_t w) {
  for (int shift = 48; shift >= 0; shift -= 16) s = s * P ^ ((w >> shift) & 0xFFFF);
  return s;
}

// Chooses between two encodings by range: a value that fits in 64 signed bits mixes like a word,
// and a larger one mixes its magnitude, its length and then its sign. For 2^70 + 99, which has 71
// bits, the buffer is (71 + 63) / 64 * 8 = 16 bytes.
std::uint64_t modelInteger(std::uint64_t s, const mpz_class& v) {
  // Both ends of the range take the word path, INT64_MIN included. The check must precede get_si,
  // which keeps just the low bits of a value that does not fit.
  if (v >= mpz_class(INT64_MIN) && v <= mpz_class(INT64_MAX)) return modelWord(s, static_cast<std::uint64_t>(v.get_si()));
  // The magnitude's bytes, least significant first, padded to whole 64-bit words.
  std::vector<unsigned char> bytes((mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64 * 8, 0);
  // mpz_export ignores the sign and writes no leading zeros, so n can be smaller than the buffer:
  // 9 of 16 bytes for 2^70 + 99. The loop below runs over the whole buffer, because the padding
  // bytes multiply the state as well.
  std::size_t n = 0;
  mpz_export(bytes.data(), &n, -1, 1, 0, 0, v.get_mpz_t());
  for (unsigned char b : bytes) s = s * P ^ b;
  s = modelWord(s, bytes.size() / 8);
  // A negative value negates the whole state, including what was mixed before it, and not just its
  // own share. Unsigned subtraction wraps, so every state has a negation.
  return v < 0 ? 0 - s : s;
}

// Threads one state through the items from left to right. The result for a prefix can therefore
// serve as the salt for the rest, which PicosecondCountsBeyondTheMachineRange uses.
std::int64_t model(std::int64_t salt, const std::vector<Item>& items) {
  auto s = static_cast<std::uint64_t>(salt);
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::Word: s = modelWord(s, item.w); break;
      case Item::Kind::Integer: s = modelInteger(s, item.z); break;
      case Item::Kind::Text:
        // The length follows the characters and marks where a text ends: "ab", "c" mixes a, b, 2,
        // c, 1, while "a", "bc" mixes a, 1, b, c, 2. An empty text still mixes its length 0.
        for (char32_t c : item.chars) s = modelWord(s, c);
        s = modelWord(s, item.chars.size());
        break;
    }
  }
  return static_cast<std::int64_t>(s);
}

Word word(std::int64_t v) { return Word{static_cast<std::uint64_t>(v)}; }
Text text(const std::string& utf8) {
  // The length mixed later counts code points and not UTF-8 bytes, so "é" counts as 1 although it
  // takes two bytes.
  const std::u32string cps = orlith::decodeUtf8Lenient(utf8);
  return Text{std::vector<char32_t>(cps.begin(), cps.end())};
}

mpq_class reduced(const Fixed12& x) {
  mpq_class q(x.picoseconds, mpz_class("1000000000000"));
  // The mpq_class constructor does not reduce its arguments. Without this call 1.5 s would stay
  // 1500000000000 / 1000000000000 instead of 3 / 2.
  q.canonicalize();
  return q;
}

// Expects q in canonical form, where the sign sits in the numerator and zero is 0 / 1.
void addRational(std::vector<Item>& items, const mpq_class& q) {
  items.emplace_back(mpz_class(q.get_num()));
  items.emplace_back(mpz_class(q.get_den()));
}

std::vector<Item> itemsOf(const TimeZone& z) { return {word(z.minutes), Word{z.summerOnly ? 1u : 0u}, text(z.name)}; }

// Takes the picosecond count as it stands, unlike the time differences, which go through reduced.
std::vector<Item> itemsOf(const TimeOfDay& t) { return {word(t.hour), word(t.minute), mpz_class(t.seconds.picoseconds)}; }

std::vector<Item> itemsOf(const TimeLocale& l) {
  std::vector<Item> items;
  for (const auto* names : {&l.wDays, &l.months}) {
    for (const auto& [a, b] : *names) {
      items.push_back(text(a));
      items.push_back(text(b));
    }
    // The count comes after the pairs, so entries cannot move between wDays and months without
    // changing the hash.
    items.push_back(word(static_cast<std::int64_t>(names->size())));
  }
  // These six texts are fixed in number, so no count follows them; each carries its own length.
  for (const std::string* t : {&l.amPm.first, &l.amPm.second, &l.dateTimeFmt, &l.dateFmt, &l.timeFmt, &l.time12Fmt})
    items.push_back(text(*t));
  // The items of the zones are laid out flat, with one count after the last zone.
  for (const TimeZone& z : l.knownTimeZones)
    for (Item& i : itemsOf(z)) items.push_back(std::move(i));
  items.push_back(word(static_cast<std::int64_t>(l.knownTimeZones.size())));
  return items;
}

// Both hashes of x against the model of its items.
template <class T>
void checkAgainstModel(const T& x, const std::vector<Item>& items, std::int64_t salt) {
  // The same items are checked from a random salt and from S, so a hash that ignored its salt
  // would fail here.
  RC_ASSERT(orlith::hashWithSalt(salt, x) == model(salt, items));
  RC_ASSERT(orlith::hash(x) == model(S, items));
}

rc::Gen<Fixed12> genFixed() { return rc::gen::map(genInteger(), [](mpz_class p) { return Fixed12(std::move(p)); }); }

rc::Gen<TimeZone> genZone() {
  return rc::gen::build<TimeZone>(rc::gen::set(&TimeZone::minutes), rc::gen::set(&TimeZone::summerOnly),
                                  rc::gen::set(&TimeZone::name, genText()));
}

rc::Gen<std::vector<std::pair<std::string, std::string>>> genNames() {
  return rc::gen::container<std::vector<std::pair<std::string, std::string>>>(rc::gen::pair(genText(), genText()));
}

}  // namespace

// All three types mix the bare count with no mark of their type, so equal counts hash alike across
// them.
RC_GTEST_PROP(DateTimeHashing, CountsMixAsMachineIntegers, (std::int64_t count, std::int64_t salt)) {
  checkAgainstModel(Day{count}, {word(count)}, salt);
  checkAgainstModel(Month{count}, {word(count)}, salt);
  checkAgainstModel(Quarter{count}, {word(count)}, salt);
}

RC_GTEST_PROP(DateTimeHashing, TimeDifferencesMixTheReducedRational, (std::int64_t salt)) {
  const Fixed12 x = *genFixed();
  std::vector<Item> items;
  addRational(items, reduced(x));
  checkAgainstModel(DiffTime{x}, items, salt);
  checkAgainstModel(NominalDiffTime{x}, items, salt);
  const std::int64_t day = *rc::gen::arbitrary<std::int64_t>();
  // The list is reused: the day goes in front of the numerator and denominator already there, as a
  // UTCTime mixes its day first.
  items.insert(items.begin(), word(day));
  checkAgainstModel(UTCTime{Day{day}, DiffTime{x}}, items, salt);
}

RC_GTEST_PROP(DateTimeHashing, TimesOfDayMixTheRawPicosecondCount, (std::int64_t hour, std::int64_t minute,
                                                                     std::int64_t day, std::int64_t salt)) {
  const TimeOfDay t{hour, minute, *genFixed()};
  checkAgainstModel(t, itemsOf(t), salt);
  std::vector<Item> items = itemsOf(t);
  items.insert(items.begin(), word(day));
  checkAgainstModel(LocalTime{Day{day}, t}, items, salt);
}

RC_GTEST_PROP(DateTimeHashing, UniversalTimeMixesNumeratorThenDenominator, (std::int64_t salt)) {
  // Adding 1 to the absolute value keeps the denominator at 1 or more; canonicalize would divide
  // by zero otherwise.
  mpz_class den = abs(*genInteger()) + 1;
  mpq_class q(*genInteger(), den);
  q.canonicalize();
  std::vector<Item> items;
  addRational(items, q);
  checkAgainstModel(UniversalTime{q}, items, salt);
}

RC_GTEST_PROP(DateTimeHashing, ZonesAndLocales, (std::int64_t salt)) {
  const TimeZone z = *genZone();
  checkAgainstModel(z, itemsOf(z), salt);
  TimeLocale l;
  l.wDays = *genNames();
  l.months = *genNames();
  l.amPm = *rc::gen::pair(genText(), genText());
  l.dateTimeFmt = *genText();
  l.dateFmt = *genText();
  l.timeFmt = *genText();
  l.time12Fmt = *genText();
  l.knownTimeZones = *rc::gen::container<std::vector<TimeZone>>(genZone());
  checkAgainstModel(l, itemsOf(l), salt);
}

TEST(DateTimeHashing, DefaultLocale) {
  const TimeLocale& l = defaultLocale();
  EXPECT_EQ(orlith::hash(l), model(S, itemsOf(l)));
  TimeLocale noDays = l;
  noDays.wDays.clear();  // an empty list mixes its count 0 alone
  // With no day names left, the first item is the count that itemsOf appends after the pairs.
  std::vector<Item> items = itemsOf(noDays);
  EXPECT_EQ(items.front().w, 0u);
  EXPECT_EQ(orlith::hash(noDays), model(S, items));
}

TEST(DateTimeHashing, EnumerationsMixTheirPositionFromOne) {
  // The position fits in the lowest 16-bit piece, so the hash is S * P^4 with the position xored
  // in: the last byte f5 becomes f4 for 1, f2 for 7 and f1 for 4.
  const auto sp4 = static_cast<std::int64_t>(0x4d25767f9dce13f5ULL);  // S * P^4
  EXPECT_EQ(orlith::hash(DayOfWeek::Monday), sp4 ^ 1);
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(DayOfWeek::Monday)), 0x4d25767f9dce13f4ULL);
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(DayOfWeek::Sunday)), 0x4d25767f9dce13f2ULL);
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(QuarterOfYear::Q4)), 0x4d25767f9dce13f1ULL);
  for (int k = 1; k <= 7; ++k)
    EXPECT_EQ(orlith::hashWithSalt(5, static_cast<DayOfWeek>(k)), static_cast<std::int64_t>(5 * P * P * P * P) ^ k);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(orlith::hash(static_cast<QuarterOfYear>(k)), sp4 ^ k);
}

TEST(DateTimeHashing, Constants) {
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(Day{0})), 0x4d25767f9dce13f5ULL);
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hashWithSalt(7, Day{0})), 7 * P * P * P * P);
  // Three zero values mix as three zero words, that is twelve multiplications of S by P.
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(TimeOfDay{0, 0, Fixed12()})), 0x5467b0da1d106495ULL);
  // 1.5 s mixes 3 and 2, not 1.5e12 and 1e12.
  const DiffTime oneAndAHalf{Fixed12::fromPicoseconds(1500000000000)};
  EXPECT_EQ(static_cast<std::uint64_t>(orlith::hash(oneAndAHalf)), 0x48c2a43a7e4ff654ULL);
  EXPECT_EQ(orlith::hash(oneAndAHalf), model(S, {mpz_class(3), mpz_class(2)}));
  EXPECT_EQ(orlith::hash(TimeOfDay{0, 0, Fixed12::fromPicoseconds(1500000000000)}),
            model(S, {word(0), word(0), mpz_class(1500000000000L)}));
}

TEST(DateTimeHashing, ZoneFlagAndNegativeOffsets) {
  const TimeZone winter{-300, false, "EST"};
  const TimeZone summer{-300, true, "EST"};
  EXPECT_NE(orlith::hash(winter), orlith::hash(summer));
  // The offset is sign-extended to 64 bits before it is cut into pieces, so -300 mixes three
  // pieces of FFFF and then FED4.
  EXPECT_EQ(orlith::hash(winter), model(S, {Word{0xFFFFFFFFFFFFFED4ULL}, Word{0}, text("EST")}));
}

TEST(DateTimeHashing, PicosecondCountsBeyondTheMachineRange) {
  const mpz_class big = (mpz_class(1) << 70) + 99;
  const TimeOfDay plus{1, 2, Fixed12(big)};
  const TimeOfDay minus{1, 2, Fixed12(-big)};
  // The state after hour and minute, used as a salt so that the picosecond count can be hashed on
  // its own.
  const std::int64_t prefix = model(S, {word(1), word(2)});
  // With equal salts, the hashes of big and -big are negations of each other. The negation is done
  // unsigned because negating INT64_MIN would overflow.
  EXPECT_EQ(orlith::hashWithSalt(prefix, Fixed12(big).picoseconds),
            static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(orlith::hashWithSalt(prefix, mpz_class(-big)))));
  EXPECT_EQ(orlith::hash(plus), model(S, itemsOf(plus)));
  EXPECT_EQ(orlith::hash(minus), model(S, itemsOf(minus)));
  // A reduced numerator beyond 2^63 (p = 10^12 * (2^64 + 1), reduced to 2^64 + 1 over 1).
  const DiffTime d{Fixed12((mpz_class(1) << 64) * mpz_class("1000000000000") + mpz_class("1000000000000"))};
  EXPECT_EQ(orlith::hash(d), model(S, {mpz_class((mpz_class(1) << 64) + 1), mpz_class(1)}));
}

TEST(DateTimeHashing, StdHashServesUnorderedContainers) {
  std::unordered_set<UTCTime> times;
  // Equal times must hash equally, or the second insert could land in another bucket and be kept.
  times.insert(UTCTime{Day{1}, DiffTime{Fixed12::fromSeconds(5)}});
  times.insert(UTCTime{Day{1}, DiffTime{Fixed12::fromSeconds(5)}});
  times.insert(UTCTime{Day{2}, DiffTime{Fixed12::fromSeconds(5)}});
  EXPECT_EQ(times.size(), 2u);
}
