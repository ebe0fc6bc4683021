/*
 * Pins exact results of the value-level capabilities: hashes, printed forms, applicative order,
 * choice among equal elements, error records and lenient UTF-8 decoding. The tests share no state
 * and can run in any order. Expected values are mostly written out as literals, so a change to an
 * output format or to the mixing scheme shows up here even when the code stays consistent with
 * itself. Where order matters, the inputs are asymmetric, so swapped operands give a different
 * answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "orlith/value/error.hpp"
#include "orlith/text/expr.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/capability/hashable.hpp"
#include "orlith/capability/monoid.hpp"
#include "orlith/value/ordering.hpp"
#include "orlith/text/show.hpp"
#include "orlith/text/utf8.hpp"

using namespace orlith;

TEST(Hashable, MixesWordsSixteenBitsAtATimeFromTheTop) {
  // (((S*P ^ 0)*P ^ 0)*P ^ 0)*P ^ 0 = S * P^4
  EXPECT_EQ(static_cast<std::uint64_t>(mixWord(defaultSalt, 0)), 0x4d25767f9dce13f5ULL);
  // A plain int is mixed as one 64-bit word, so it must agree with mixWord.
  EXPECT_EQ(static_cast<std::uint64_t>(hashWithSalt(defaultSalt, 0)), 0x4d25767f9dce13f5ULL);
  // The unsalted hash of an integer is the integer itself.
  EXPECT_EQ(hash(-1), -1);
  // The value is widened as unsigned: 200 must not turn into -56.
  EXPECT_EQ(hash(std::uint8_t{200}), 200);
  EXPECT_EQ(hash(U'x'), 'x');
  std::uint64_t s = 7;
  // Spells out the mixing by hand: multiply by the prime, then xor in the next 16 bits, highest
  // first. The four pieces are those of 0x123456789abcdef0.
  for (std::uint64_t piece : {0x1234u, 0x5678u, 0x9abcu, 0xdef0u}) s = (s * fnvPrime) ^ piece;
  EXPECT_EQ(static_cast<std::uint64_t>(hashWithSalt(7, 0x123456789abcdef0ULL)), s);
  // Negative integers mix as their 64-bit two's complement.
  EXPECT_EQ(hashWithSalt(7, -1), hashWithSalt(7, ~std::uint64_t{0}));
  // The narrow -1 must be sign-extended before mixing; zero extension would mix 0xff instead.
  EXPECT_EQ(hashWithSalt(7, static_cast<std::int8_t>(-1)), hashWithSalt(7, -1L));
  EXPECT_NE(hash(std::string("ab")), hash(std::string("ba")));
  // Unlike a lone integer, a pair starts from the default salt and feeds each component's result
  // in as the salt of the next.
  EXPECT_EQ(hash(std::pair<int, int>{1, 2}), hashWithSalt(hashWithSalt(defaultSalt, 1), 2));
  // Zero is still an element and has to leave a trace in the hash.
  EXPECT_NE(hash(std::vector<int>{}), hash(std::vector<int>{0}));
}

TEST(Hashable, StringViewsHashLikeTheirStrings) {
  using namespace std::string_literals;
  using namespace std::string_view_literals;
  // The s suffix keeps the embedded null, so the last string has eight characters and would expose
  // code that stops at a terminator.
  for (const std::string& s : {""s, "a"s, "brelloc"s, "with\0nul"s}) {
    const std::string_view v = s;
    EXPECT_EQ(hash(v), hash(s)) << s;
    EXPECT_EQ(hashWithSalt(7, v), hashWithSalt(7, s)) << s;
  }
  // The length is part of the hash: a view that stops early differs from the whole.
  EXPECT_NE(hash("abc"sv.substr(0, 2)), hash("abc"s));
}

TEST(Show, PrintsLiteralsInTheirSourceForm) {
  struct Case {
    std::string got, want;
  };
  // Adjacent literals such as "\x01" "2" are split because a hex escape takes every hex digit
  // after it. The \& in the output serves the same end for the reader: \SO before H would read as
  // \SOH, and \233 before 1 as \2331. Bytes c3 a9 decode to 233, while a lone c3 prints as its own
  // value, 195.
  const std::vector<Case> cases = {
      {show(42), "42"},
      {show(-5), "-5"},
      {show(std::optional<int>(-5)), "Just (-5)"},
      {show(std::optional<int>()), "Nothing"},
      {show(true), "True"},
      {show('a'), "'a'"},
      {show('\''), "'\\''"},
      {show('"'), "'\"'"},
      {show(std::string("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\""},
      {show(std::string("\x01" "2")), "\"\\SOH2\""},
      {show(std::string("\x0e" "H")), "\"\\SO\\&H\""},
      {show(std::string("\xc3\xa9" "1")), "\"\\233\\&1\""},
      {show(std::string("\xc3")), "\"\\195\""},
      {show(std::string("\x7f")), "\"\\DEL\""},
      {show(std::vector<int>{1, -2, 3}), "[1,-2,3]"},
      {show(std::vector<int>{}), "[]"},
      {show(std::vector<char>{'h', 'i'}), "\"hi\""},
      {show(std::vector<std::string>{"a", ""}), "[\"a\",\"\"]"},
      {show(std::pair<int, Unit>{1, {}}), "(1,())"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Expr, PrintsApplicationsListsAndLiterals) {
  Name f{"var", "brelloc", "M", "fromList'"};
  // Application takes one argument at a time, so the two nested nodes print as one call with two
  // arguments. The negative argument gets parentheses, and list items are separated by a comma and
  // a space, unlike in show.
  Expr e = Expr::app(Expr::app(Expr::var(f), Expr::integer(-2)), lift(std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(pprint(e), "M.fromList' (-2) [\"a\", \"b\"]");
  EXPECT_EQ(pprint(lift(std::pair<int, bool>{1, true})), "(1, True)");
  EXPECT_EQ(pprint(lift(std::optional<char>('x'))), "Just 'x'");
}

TEST(Functor, ApplicativesSequenceLeftToRight) {
  // Not commutative, so each result tells which operand came from the left: 1 and 3 give 13, never
  // 31.
  auto plus = [](int a, int b) { return a * 10 + b; };
  EXPECT_EQ((Applicative<VectorK>::liftA2(plus, std::vector<int>{1, 2}, std::vector<int>{3, 4})),
            (std::vector<int>{13, 14, 23, 24}));
  EXPECT_EQ(Applicative<OptionalK>::liftA2(plus, std::optional<int>(1), std::optional<int>()), std::nullopt);
  // Const carries no int to combine, so plus is not applied; the two strings are appended in
  // order, and pure supplies the empty one.
  auto c = Applicative<ConstK<std::string>>::liftA2(plus, Const<std::string, int>{"a"}, Const<std::string, int>{"b"});
  EXPECT_EQ(c.value, "ab");
  EXPECT_EQ((Applicative<ConstK<std::string>>::pure(1).value), "");
  EXPECT_EQ(Functor<IdentityK>::fmap([](int x) { return x + 1; }, Identity<int>{1}).value, 2);
}

TEST(Functor, DeferredSecondEffectIsProducedOnlyWhenNeeded) {
  auto plus = [](int a, int b) { return a * 10 + b; };
  int produced = 0;
  auto three = [&] {
    ++produced;
    return std::optional<int>(3);
  };
  // With the first effect empty the result is already settled, so the producer must not run; the
  // counter proves it. With 1 present it runs once, giving 1 * 10 + 3 = 13.
  EXPECT_EQ(liftA2Deferred<OptionalK>(plus, std::optional<int>(), three), std::nullopt);
  EXPECT_EQ(produced, 0);
  EXPECT_EQ(liftA2Deferred<OptionalK>(plus, std::optional<int>(1), three), 13);
  EXPECT_EQ(produced, 1);
  // Effect types without a deferred form produce the second effect at once.
  auto c = liftA2Deferred<ConstK<std::string>>(plus, Const<std::string, int>{"a"}, [] { return Const<std::string, int>{"b"}; });
  EXPECT_EQ(c.value, "ab");
}

TEST(Monoid, MinAndMaxKeepTheLeftAndRightOfEqualElements) {
  using P = std::pair<int, char>;
  // Compares the number alone, so {1, 'l'} and {1, 'r'} are equal in order yet can be told apart
  // by their letter.
  struct ByFirst {
    P p;
    bool operator<(const ByFirst& o) const { return p.first < o.p.first; }
  };
  auto mn = Monoid<MinOf<ByFirst>>::mappend({ByFirst{{1, 'l'}}}, {ByFirst{{1, 'r'}}});
  auto mx = Monoid<MaxOf<ByFirst>>::mappend({ByFirst{{1, 'l'}}}, {ByFirst{{1, 'r'}}});
  EXPECT_EQ(mn.value->p.second, 'l');
  EXPECT_EQ(mx.value->p.second, 'r');
  // The identity of a minimum is the absence of a value, since no int is reserved for it.
  EXPECT_FALSE(Monoid<MinOf<int>>::mempty().value.has_value());
  EXPECT_EQ((Monoid<Sum<int>>::mappend({2}, {3}).value), 5);
  EXPECT_EQ((Monoid<Product<int>>::mappend({2}, {3}).value), 6);
}

TEST(ErrorCall, CarriesMessageAndRecord) {
  ErrorCall e = errorAt("bad", "pkg-0.1", "A.B", "./A/B", 10, 3, 8);
  EXPECT_STREQ(e.what(), "bad");
  ASSERT_TRUE(e.callStack().has_value());
  // The end line is filled in from the start line, giving 10:3 to 10:8; the description prints
  // only the start.
  EXPECT_EQ(e.callStack()->entries.at(0), (SrcLoc{"error", "pkg-0.1", "A.B", "./A/B", 10, 3, 10, 8}));
  EXPECT_EQ(e.describe(), "bad\nCallStack (from HasCallStack):\n  error, called at ./A/B:10:3 in pkg-0.1:A.B");
  EXPECT_EQ(compare(1, 2), Ordering::LT);
  EXPECT_EQ(compare(std::string("b"), std::string("a")), Ordering::GT);
}

// A byte that begins no valid sequence becomes the code point of the same number, and decoding
// resumes at the very next byte. Thus c0 80 yields U+00C0 and U+0080, not one replacement for
// both.
TEST(Utf8, MalformedSequencesStandForTheirFirstByte) {
  struct Case {
    std::string in;
    std::u32string want;
  };
  const std::vector<Case> cases = {
      {"a\xc3\xa9", U"a\u00e9"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"\xc3", U"\u00c3"},                              // truncated at the end
      {"\xc3" "a", U"\u00c3a"},                         // continuation missing
      {"\xc0\x80", U"\u00c0\u0080"},                    // overlong
      {"\xed\xa0\x80", U"\u00ed\u00a0\u0080"},          // surrogate
      {"\xf4\x90\x80\x80", U"\u00f4\u0090\u0080\u0080"},  // above U+10FFFF
      {"\x80", U"\u0080"},                              // stray continuation byte
  };
  // The input goes into the message through show, which escapes malformed bytes and keeps the
  // report readable.
  for (const auto& c : cases) EXPECT_EQ(decodeUtf8Lenient(c.in), c.want) << show(c.in);
}
