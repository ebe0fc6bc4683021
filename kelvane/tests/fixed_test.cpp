// Fixed12 keeps counts in a machine integer while they fit and in GMP beyond:
// the value, its printing, arithmetic and hash must not depend on the form, and
// counts in the 64-bit range must never reach GMP's allocator.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelvane/calendar_private.hpp"
#include "kelvane/number.hpp"
#include "kelvane/time_hashing.hpp"
#include "support.hpp"

using namespace kelvane;
using kelvane_test::genInteger;

namespace {

// Picoseconds in one second. Dividing a count by it leaves whole seconds and a remainder of at
// most twelve digits.
const mpz_class perSecond("1000000000000");
const mpz_class two63 = mpz_class(1) << 63;
const mpz_class two127 = mpz_class(1) << 127;

// The count's rendering computed with GMP alone.
std::string gmpRendering(const mpz_class& p) {
  mpz_class whole, frac;
  // The magnitude is split, not the signed count, and the sign is written once in front. A count
  // of -1 has whole part 0 and would otherwise lose its minus; it prints as -0.000000000001.
  const mpz_class mag = abs(p);
  mpz_tdiv_qr(whole.get_mpz_t(), frac.get_mpz_t(), mag.get_mpz_t(), perSecond.get_mpz_t());
  std::string out = (p < 0 ? "-" : "") + whole.get_str();
  if (frac != 0) {
    std::string digits = frac.get_str();
    // get_str drops leading zeros, so they go back in to keep the place of the digits: 250 becomes
    // 000000000250 and, once trailing zeros go, .00000000025. The remainder is below 10^12, so the
    // number of zeros cannot underflow, and it is not zero, so the trimming loop stops.
    digits.insert(0, 12 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  return out;
}

mpq_class gmpRational(const mpz_class& p) {
  mpq_class q(p, perSecond);
  // GMP's rational equality expects lowest terms: 1500000000000 over 10^12 has to become 3/2.
  q.canonicalize();
  return q;
}

// Counts on both sides of the 64- and 128-bit edges, of either sign.
std::vector<mpz_class> edgeCounts() {
  std::vector<mpz_class> out;
  // GMP's operators yield expression templates of differing types, so the sums are wrapped in
  // mpz_class to form one list.
  for (const mpz_class& m :
       {mpz_class(0), mpz_class(1), mpz_class("1500000000000"), mpz_class(two63 - 1), two63, mpz_class(two63 + 1),
        mpz_class(two63 * 4096), mpz_class(mpz_class(1) << 64), mpz_class(((mpz_class(1) << 64) + 1) * perSecond),
        mpz_class(two127 - 1), two127, mpz_class(two127 + 1), mpz_class(two127 * perSecond),
        mpz_class((mpz_class(1) << 200) + 12345)}) {
    out.push_back(m);
    // The range is not symmetric: -2^127 still fits 128 bits while 2^127 does not, so negating the
    // list tests both limits. Zero simply appears twice.
    out.push_back(-m);
  }
  return out;
}

// Counts GMP's allocations while alive.
struct GmpAllocations {
  // GMP takes plain function pointers, so the hooks cannot capture an object and the counter has
  // to be static. Only one instance may be alive at a time.
  static inline int count = 0;
  void* (*alloc)(size_t);
  void* (*realloc)(void*, size_t, size_t);
  void (*free)(void*, size_t);
  GmpAllocations() {
    // The current functions are saved before they are replaced, for the destructor to restore. A
    // block may be allocated under one set and freed under the other, so the saved set must be
    // compatible with malloc, as GMP's defaults are.
    mp_get_memory_functions(&alloc, &realloc, &free);
    count = 0;
    mp_set_memory_functions(
        [](size_t n) {
          ++count;
          return std::malloc(n);
        },
        [](void* p, size_t, size_t n) {
          ++count;
          return std::realloc(p, n);
        },
        [](void* p, size_t) { std::free(p); });
  }
  ~GmpAllocations() { mp_set_memory_functions(alloc, realloc, free); }
};

}  // namespace

TEST(Fixed12, HashesGiveTheWordsOfTheGmpPathOnBothSidesOfTheEdges) {
  const std::int64_t salt = 0x1234567;
  for (const mpz_class& p : edgeCounts()) {
    const Fixed12 x(p);
    // The small form holds exactly the counts of the machine's widest integer.
    EXPECT_EQ(x.picoseconds.isSmall(), p >= -two127 && p < two127) << p;
    // The hash of the reduced rational is the reference, since both kinds of time span must hash
    // as the number of seconds they stand for.
    const std::int64_t rational = orlith::hashWithSalt(salt, gmpRational(p));
    EXPECT_EQ(orlith::hashWithSalt(salt, DiffTime{x}), rational) << p;
    EXPECT_EQ(orlith::hashWithSalt(salt, NominalDiffTime{x}), rational) << p;
    EXPECT_EQ(orlith::hashWithSalt(salt, UTCTime{Day{-3}, DiffTime{x}}),
              orlith::hashWithSalt(orlith::hashWithSalt(salt, std::int64_t{-3}), gmpRational(p)))
        << p;
    // Inside a time of day the seconds are hashed as the plain picosecond integer, not as a
    // rational.
    EXPECT_EQ(orlith::hashWithSalt(salt, TimeOfDay{1, 2, x}),
              orlith::hashWithSalt(
                  orlith::hashWithSalt(orlith::hashWithSalt(salt, std::int64_t{1}), std::int64_t{2}), p))
        << p;
    EXPECT_EQ(orlith::hash(x.picoseconds), orlith::hash(p)) << p;
  }
}

TEST(Fixed12, ValueRenderingAndConversionsAgreeWithGmpOnBothSidesOfTheEdges) {
  for (const mpz_class& p : edgeCounts()) {
    const Fixed12 x(p);
    EXPECT_EQ(x.picoseconds.toMpz(), p);
    EXPECT_EQ(showFixed(x), gmpRendering(p)) << p;
    EXPECT_EQ(kelvane_test::printed(x.picoseconds), p.get_str());
    EXPECT_EQ(x.toRational(), gmpRational(p)) << p;
    mpz_class floor;
    // Floor and truncation differ below zero: -1500000000000 picoseconds floor to -2 seconds, and
    // -1 picosecond to -1.
    mpz_fdiv_q(floor.get_mpz_t(), p.get_mpz_t(), perSecond.get_mpz_t());
    EXPECT_EQ(x.floorSeconds(), floor) << p;
    // A zero goes in front of values below ten, and of negative ones whatever their size: minus
    // one second reads 0-1.
    EXPECT_EQ(show2Fixed(x), (p >= 0 && p < 10 * perSecond) || p < 0 ? "0" + gmpRendering(p) : gmpRendering(p));
  }
}

RC_GTEST_PROP(Fixed12, ArithmeticAndOrderMatchGmpWhateverTheForms, ()) {
  // The edge values make results change form: 2^127 - 1 plus a positive number leaves the small
  // form, and 2^127 minus 2^127 - 1 comes back to it as 1.
  auto gen = rc::gen::oneOf(genInteger(), rc::gen::element(mpz_class(two127 - 1), mpz_class(-two127), two127, mpz_class(-two127 - 1)));
  const mpz_class a = *gen;
  const mpz_class b = *gen;
  const std::int64_t k = *rc::gen::arbitrary<std::int64_t>();
  const Fixed12 x(a), y(b);
  // Results come back in the one form their value has, so they equal a fresh value.
  RC_ASSERT((x + y) == Fixed12(mpz_class(a + b)));
  RC_ASSERT((x - y) == Fixed12(mpz_class(a - b)));
  RC_ASSERT((-x) == Fixed12(mpz_class(-a)));
  RC_ASSERT((x + y).picoseconds.isSmall() == Fixed12(mpz_class(a + b)).picoseconds.isSmall());
  RC_ASSERT(x.picoseconds * k == PicosecondCount(mpz_class(a * mpz_class(static_cast<long>(k)))));
  // cmp promises only the sign of its result, so it is compared with 0 to get an ordering.
  RC_ASSERT((x <=> y) == (cmp(a, b) <=> 0));
  RC_ASSERT((x == y) == (a == b));
  RC_ASSERT(orlith::hash(DiffTime{x - y}) == orlith::hash(gmpRational(mpz_class(a - b))));
}

TEST(Fixed12, ParsedDecimalsTakeTheSmallFormWhereTheyFit) {
  // The fifth text is exactly 2^127 - 1 picoseconds, the greatest count of the small form.
  for (const char* text : {"0", "1.5", "999999999999999999.999999999999", "9999999999999999999.5",
                           "170141183460469231731.687303715884105727", "123456789012345678901234567890.000000000001"}) {
    const Fixed12 x = Number<Fixed12>::read(text);
    std::string digits = text;
    const std::size_t dot = digits.find('.');
    std::string frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
    // Padding the fraction to twelve digits turns the text into a count: 1.5 gives 1 and
    // 500000000000. Base 10 is explicit below so that a leading zero does not select octal.
    frac.resize(12, '0');
    const mpz_class p(digits.substr(0, dot) + frac, 10);
    EXPECT_EQ(x.picoseconds.toMpz(), p) << text;
    EXPECT_EQ(x.picoseconds.isSmall(), p < two127) << text;
  }
}

TEST(Fixed12, CountsInTheMachineRangeNeverReachGmp) {
  std::vector<std::int64_t> counts = {0, 1, -1, 1500000000000, 86400LL * 1000000000000 + 250, INT64_MAX, INT64_MIN};
  std::string out;
  out.reserve(256);
  std::uint64_t sink = 0;  // wraps; it only keeps the results alive
  auto keep = [&sink](auto v) { sink += static_cast<std::uint64_t>(v); };
  // Counting starts here, and the hooks stay in place until the test ends, so the total is read
  // while they still stand.
  GmpAllocations gmp;
  for (std::int64_t c : counts) {
    const Fixed12 x = Fixed12::fromPicoseconds(c);
    const Fixed12 y = Fixed12::fromSeconds(c / 1000000000000);
    // Taking off the whole seconds and three more crosses zero: 1.5 s gives 0.5, then -2.5, and
    // 2.5 after the negation.
    Fixed12 z = x - y - Fixed12::fromSeconds(3);
    z = -z;
    keep((x < z) + (x == y));
    keep(orlith::hash(DiffTime{x}));
    keep(orlith::hash(NominalDiffTime{z}));
    keep(orlith::hash(UTCTime{Day{c}, DiffTime{x}}));
    keep(orlith::hash(TimeOfDay{1, 2, x}));
    keep(orlith::hash(LocalTime{Day{c}, TimeOfDay{3, 4, z}}));
    if (c >= 0) {
      const TimeOfDay tod = timeToTimeOfDay(DiffTime{x});
      keep(isValidTimeOfDay(tod));
      // Reading through small() keeps the check itself from asking for a GMP integer.
      keep(static_cast<std::int64_t>(timeOfDayToTime(tod).seconds.picoseconds.small()));
    }
    out.clear();
    appendFixed(z, out);
    keep(out.size());
    keep(static_cast<std::int64_t>(Number<Fixed12>::read("86400.000000000250").picoseconds.small()));
  }
  EXPECT_EQ(GmpAllocations::count, 0);
  EXPECT_NE(sink, 0u);
}
