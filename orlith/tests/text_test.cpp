// Printing helpers, the parser combinators, precedences, the lexer and the readers.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/value/error.hpp"
#include "orlith/text/lex.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"

using namespace orlith;

namespace {

using R = std::vector<std::pair<std::string, std::string>>;

// Covers printing, parsing, lexing and reading in one program: tables of fixed cases come first,
// then generated values that are printed and read back. Parsers are run through results, which
// turns them into a list of values with their unread text, so that a comparison sees the order and
// the number of results as well. Complete texts go through read, where noParse tells a refusal
// from other outcomes. The round trips at the end tie the two halves together, as whatever show
// writes has to be accepted by read.
template <class T>
std::vector<std::pair<T, std::string>> results(const Parser<T>& p, std::string_view in, int prec = 0) {
  return toReadS(p, prec, in);
}

// Texts of the results, for parsers of text.
R texts(const Parser<std::string>& p, std::string_view in, int prec = 0) { return results(p, in, prec); }

// True only when read throws an ErrorCall with the no-parse message. A value that is read, or an
// ErrorCall with another message such as the ambiguous one, gives false, and an exception of
// another type passes through to the test.
template <class T>
bool noParse(std::string_view text) {
  try {
    read<T>(text);
  } catch (const ErrorCall& e) {
    return e.message() == readNoParseMessage;
  }
  return false;
}

}  // namespace

// The rows pair text already printed with the text expected. The precedence argument decides on
// parentheses: -5 is bare at 6 and wrapped at 7, and a Just is bare at 10 and wrapped at 11.
TEST(Show, GrownPrintersKeepTheirTexts) {
  auto sp = [](int d, const int& x, std::string& o) { showsPrec(d, x, o); };
  // Each printer appends to a string that already holds "<", so losing or replacing earlier output
  // shows up in the comparison.
  auto run = [](auto f) {
    std::string out = "<";
    f(out);
    return out;
  };
  struct Case {
    std::string got, want;
  };
  // The negative second half prints without parentheses inside the pair, as (1,-2), since the
  // comma already separates it.
  std::vector<std::pair<int, int>> ps{{1, -2}, {3, 4}};
  // A vector of characters prints as one quoted string, not as a bracketed list. In it a quote and
  // a newline become escapes, and é becomes \233, followed by \& because the next character is a
  // digit.
  const std::vector<Case> cases = {
      {run([](std::string& o) { showList(std::vector<char>{'a', '"', '\n'}, o); }), "<\"a\\\"\\n\""},
      {run([](std::string& o) { showList(std::vector<int>{1, -2}, o); }), "<[1,-2]"},
      {run([](std::string& o) { showList(std::vector<int>{}, o); }), "<[]"},
      {run([](std::string& o) { showList(std::vector<char32_t>{U'\u00e9', U'1'}, o); }), "<\"\\233\\&1\""},
      {run([&](std::string& o) { showsUnaryWith(sp, "Just", 11, -3, o); }), "<(Just (-3))"},
      {run([&](std::string& o) { showsUnaryWith(sp, "Just", 10, 3, o); }), "<Just 3"},
      {run([&](std::string& o) { showPairListWith(sp, sp, ps.begin(), ps.end(), o); }), "<[(1,-2),(3,4)]"},
      {run([](std::string& o) { showParen(true, o, [](std::string& x) { x += "a b"; }); }), "<(a b)"},
      {run([](std::string& o) { showParen(false, o, [](std::string& x) { x += "a b"; }); }), "<a b"},
      {run([](std::string& o) { showsPrec(7, -5, o); }), "<(-5)"},
      {run([](std::string& o) { showsPrec(6, -5, o); }), "<-5"},
      {show(std::optional<std::optional<int>>(std::optional<int>(-1))), "Just (Just (-1))"},
      {show(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {show(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {show(std::vector<std::string>{"a", ""}), "[\"a\",\"\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Both sides of a choice start from the same input. On "abc" the symmetric form gives "a" with
// "bc" left and then "ab" with "c" left, while leftChoice turns to its right side only when the
// left gives nothing.
TEST(Parse, SymmetricChoiceGivesBothSidesAndLeftChoiceDropsTheRight) {
  auto a = parse::text("a");
  auto ab = parse::text("ab");
  auto none = parse::failure<std::string>();
  EXPECT_EQ(texts(parse::choice(a, ab), "abc"), (R{{"a", "bc"}, {"ab", "c"}}));
  EXPECT_EQ(texts(parse::choice(none, ab), "abc"), (R{{"ab", "c"}}));
  EXPECT_EQ(texts(parse::choice(a, none), "abc"), (R{{"a", "bc"}}));
  EXPECT_EQ(texts(parse::leftChoice(a, ab), "abc"), (R{{"a", "bc"}}));
  EXPECT_EQ(texts(parse::leftChoice(none, ab), "abc"), (R{{"ab", "c"}}));
  // The right side is dropped as soon as the left yields anything here, even if what
  // follows then fails on the left's result.
  auto whole = [](Parser<std::string> p) { return parse::thenLeft(std::move(p), parse::eof()); };
  EXPECT_TRUE(texts(whole(parse::leftChoice(a, ab)), "ab").empty());
  // With both results kept, eof discards the one that leaves "b", and the longer one remains.
  EXPECT_EQ(texts(whole(parse::choice(a, ab)), "ab"), (R{{"ab", ""}}));
}

TEST(Parse, SequencingMappingAndBasicParsers) {
  auto digit = parse::satisfy([](char c) { return c >= '0' && c <= '9'; });
  // seq gives its two values as a pair, which map joins into one string.
  auto twoDigits = parse::map([](std::pair<char, char> p) { return std::string{p.first, p.second}; }, parse::seq(digit, digit));
  EXPECT_EQ(texts(twoDigits, "123"), (R{{"12", "3"}}));
  EXPECT_TRUE(texts(twoDigits, "1a").empty());
  // The length matched first sets what has to come next: after "xx" the second parser is
  // text("yy"). The value of the whole is the second parser's, so the x's do not appear in the
  // result.
  auto viaBind = parse::bind(parse::munch1([](char c) { return c == 'x'; }),
                             [](std::string xs) { return parse::text(std::string(xs.size(), 'y')); });
  EXPECT_EQ(texts(viaBind, "xxyyz"), (R{{"yy", "z"}}));
  EXPECT_EQ(texts(parse::pure(std::string("p")), "in"), (R{{"p", "in"}}));
  // munch succeeds with an empty string when nothing matches, whereas munch1 needs at least one
  // character.
  EXPECT_EQ(texts(parse::munch([](char c) { return c == 'x'; }), "yz"), (R{{"", "yz"}}));
  EXPECT_TRUE(texts(parse::munch1([](char c) { return c == 'x'; }), "yz").empty());
  // thenRight keeps the second value and thenLeft, further down, the first; in both cases the text
  // of the dropped part is still consumed.
  EXPECT_EQ(texts(parse::thenRight(parse::skipSpaces(), parse::text("k")), " \t\nk!"), (R{{"k", "!"}}));
  EXPECT_EQ(results(parse::eof(), "").size(), 1u);
  EXPECT_TRUE(results(parse::eof(), " ").empty());
  EXPECT_EQ(texts(parse::thenLeft(parse::text("a"), parse::char_('b')), "abc"), (R{{"a", "c"}}));
  EXPECT_EQ(texts(parse::look(), "rest"), (R{{"rest", "rest"}}));
  EXPECT_EQ(results(parse::filter([](char c) { return c == 'q'; }, parse::anyChar()), "q").size(), 1u);
  EXPECT_TRUE(results(parse::filter([](char c) { return c == 'q'; }, parse::anyChar()), "r").empty());
}

// Besides the lengths found, this checks that repetition ends: an element that consumes nothing
// could otherwise repeat forever.
TEST(Parse, RepetitionAllLengthsGreedyAndEarlyStop) {
  auto x = parse::char_('x');
  std::vector<std::size_t> lengths;
  for (auto& [xs, rest] : results(parse::many(x), "xxxy")) lengths.push_back(xs.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(results(parse::many1(x), "y").size(), 0u);
  auto greedy = results(parse::manyGreedy(x), "xxxy");
  // The lines below index the first result, so the test has to end here if there is none.
  ASSERT_EQ(greedy.size(), 1u);
  EXPECT_EQ(greedy[0].first.size(), 3u);
  EXPECT_EQ(greedy[0].second, "y");
  // A repetition of something that consumes nothing stops instead of looping.
  EXPECT_EQ(results(parse::many(parse::pure(1)), "a").size(), 1u);
  // The early stop: the producer is not asked for results past the limit.
  int produced = 0;
  // This producer returns the input unread with each number and obeys the sink: a false from k
  // ends the loop. The counter rises before the call, so it includes the result on which the stop
  // came.
  Parser<int> counting([&](std::string_view in, int, Sink<int> k) {
    for (int i = 0; i < 100; ++i) {
      ++produced;
      if (!k(int(i), in)) return false;
    }
    return true;
  });
  EXPECT_EQ(results(parse::firstN(2, counting), "").size(), 2u);
  EXPECT_EQ(produced, 2);
  produced = 0;
  // The last argument of runParser is a limit on results, which stops the producer just as firstN
  // does, here after the third.
  EXPECT_EQ(runParser(counting, "", 0, 3).size(), 3u);
  EXPECT_EQ(produced, 3);
  EXPECT_TRUE(results(parse::firstN(0, counting), "").empty());
}

TEST(Parse, Precedences) {
  // As a parser that returns its own precedence and reads nothing, it makes visible what each
  // wrapper sets.
  auto at = parse::currentPrec();
  struct Case {
    Parser<int> p;
    std::string in;
    int prec;
    std::vector<std::pair<int, std::string>> want;
  };
  // step adds one (4 becomes 5), reset goes to 0, and atPrec sets 7 whatever came in. In the row
  // for " ( ) " at 11, the bare form is refused because 11 is above 10, but the parentheses reset
  // to 0, so the form inside runs at 10 and leaves the last space.
  const std::vector<Case> cases = {
      {parse::prec(10, at), "", 10, {{10, ""}}},
      {parse::prec(10, at), "", 11, {}},
      {parse::prec(10, at), "", 3, {{10, ""}}},
      {parse::step(at), "", 4, {{5, ""}}},
      {parse::reset(at), "", 9, {{0, ""}}},
      {parse::atPrec(7, at), "", 0, {{7, ""}}},
      {parse::paren(at), " ( ) r", 9, {{0, " r"}}},
      {parse::paren(at), "r", 9, {}},
      // Optional parentheses: the form itself, then inside each further pair, reset inside.
      {parse::parens(at), "(())", 9, {{9, "(())"}, {0, ""}}},
      {parse::parens(parse::prec(10, at)), " ( ) ", 11, {{10, " "}}},
      {parse::parens(parse::prec(10, at)), "x", 11, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(results(c.p, c.in, c.prec), c.want) << c.in << " at " << c.prec;
}

TEST(Lex, TokenTable) {
  using K = Lexeme::Kind;
  // An empty want means that the lexer has to give no result; rest is then not compared.
  struct Case {
    std::string in;
    std::optional<Lexeme> want;
    std::string rest;
  };
  auto L = [](K k, std::string t, char32_t c = 0) { return Lexeme{k, std::move(t), c}; };
  // Spaces before a token are skipped and those after it stay in the rest. The long string row
  // ends its expected text in two literals, because C++ would take the letters after \x01 as more
  // hex digits. In its input, \SO\&H is code 14 and then H, while \SOH is the single code 1. The
  // character limit is 1114111, which is 0x10FFFF, and one more is refused.
  const std::vector<Case> cases = {
      {"  fromList[", L(K::Ident, "fromList"), "["},
      {"x'_1 y", L(K::Ident, "x'_1"), " y"},
      {"_a", L(K::Ident, "_a"), ""},
      {"123abc", L(K::Number, "123"), "abc"},
      {"(x", L(K::Punc, "("), "x"},
      {",", L(K::Punc, ","), ""},
      {"->x", L(K::Symbol, "->"), "x"},
      {"-5", L(K::Symbol, "-"), "5"},
      {"'a'b", L(K::Char, "", U'a'), "b"},
      {"'\\''", L(K::Char, "", U'\''), ""},
      {"'\\1114111'", L(K::Char, "", U'\U0010FFFF'), ""},
      {"'\u00e9'", L(K::Char, "", U'\u00e9'), ""},
      {"\"a\\SOH\\SO\\&H\\DEL\\^A\\x41\\o101\\65\\&6\\   \\z\" t", L(K::String, "a\x01\x0eH\x7f\x01" "AAA6z"), " t"},
      {"\"\\\"\\\\\\a\\b\\t\\n\\v\\f\\r\\SP\"", L(K::String, "\"\\\a\b\t\n\v\f\r "), ""},
      {"   ", L(K::End, ""), ""},
      {"\"open", std::nullopt, ""},
      {"''", std::nullopt, ""},
      {"'ab'", std::nullopt, ""},
      {"'\\&'", std::nullopt, ""},
      {"'\\1114112'", std::nullopt, ""},
      {"\"\\q\"", std::nullopt, ""},
      {"\"\\  x\"", std::nullopt, ""},
      {"\x01", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto got = results(lex::lexeme(), c.in);
    // A refused text has no first result to look at, so the row ends here.
    if (!c.want) {
      EXPECT_TRUE(got.empty()) << c.in;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.in;
    EXPECT_EQ(got[0].first, *c.want) << c.in;
    EXPECT_EQ(got[0].second, c.rest) << c.in;
  }
  // fromListX is a single identifier, so the shorter name does not match its beginning; the next
  // check shows that case matters too.
  EXPECT_TRUE(results(lex::ident("fromList"), "fromListX").empty());
  EXPECT_TRUE(results(lex::ident("fromList"), "fromlist").empty());
  EXPECT_EQ(results(lex::ident("fromList"), " fromList[").at(0).second, "[");
  EXPECT_TRUE(results(lex::symbol("-"), "->").empty());
}

TEST(Read, IntegersInRangeOnly) {
  struct Case {
    std::string text;
    int prec;
    bool parses;
  };
  // Each limit is read exactly, and the value one past it is no parse further down: 127 fits in 8
  // signed bits and 128 does not. Nothing is clamped or wrapped.
  EXPECT_EQ(read<std::int8_t>("-128"), -128);
  EXPECT_EQ(read<std::int8_t>("127"), 127);
  EXPECT_EQ(read<std::uint8_t>("255"), 255);
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read<std::uint32_t>("-0"), 0u);
  EXPECT_EQ(read<int>("- 5"), -5);
  EXPECT_EQ(read<int>("((-5))"), -5);
  EXPECT_TRUE(noParse<std::int8_t>("128"));
  EXPECT_TRUE(noParse<std::int8_t>("-129"));
  EXPECT_TRUE(noParse<std::uint8_t>("256"));
  EXPECT_TRUE(noParse<std::uint8_t>("-1"));
  EXPECT_TRUE(noParse<std::uint64_t>("18446744073709551616"));
  EXPECT_TRUE(noParse<std::int64_t>("9223372036854775808"));
  EXPECT_TRUE(noParse<std::int64_t>("99999999999999999999999999"));
  EXPECT_TRUE(noParse<int>("--5"));
  EXPECT_TRUE(noParse<int>("-(5)"));
  // read takes the whole text, so a leftover token makes the reading fail even though 5 alone is
  // valid.
  EXPECT_TRUE(noParse<int>("5 x"));
  EXPECT_TRUE(noParse<int>(""));
  // Negative numbers need parentheses above precedence 6.
  EXPECT_EQ(readsPrec<int>(6, "-5").size(), 1u);
  // The number 5 is accepted at 11 but -5 already fails at 7, as only the sign brings in the limit
  // of 6.
  EXPECT_TRUE(readsPrec<int>(7, "-5").empty());
  EXPECT_EQ(readsPrec<int>(11, "(-5)").size(), 1u);
  EXPECT_EQ(readsPrec<int>(11, "5").size(), 1u);
}

TEST(Read, OtherTypesAndTheWholeTextRule) {
  EXPECT_EQ(read<std::string>(" \"a\\nb\" "), "a\nb");
  EXPECT_EQ(read<std::string>("['h','i']"), "hi");
  // The escape is decimal: 955 is 0x3BB.
  EXPECT_EQ(read<char32_t>("'\\955'"), U'\u03bb');
  EXPECT_EQ(read<std::vector<char32_t>>("\"\\955x\""), (std::vector<char32_t>{U'\u03bb', U'x'}));
  EXPECT_EQ(read<bool>("(True)"), true);
  EXPECT_TRUE(noParse<bool>("true"));
  EXPECT_EQ(read<Unit>("( ( ) )"), Unit{});
  EXPECT_EQ((read<std::vector<std::pair<int, bool>>>("[(1,True), ( 2 , False )]")),
            (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
  // Extra parentheses around a complete value are allowed, here around a pair that has its own.
  EXPECT_EQ((read<std::pair<int, int>>("((1,2))")), (std::pair<int, int>{1, 2}));
  EXPECT_EQ(read<std::vector<int>>("([ ])"), std::vector<int>{});
  EXPECT_TRUE(noParse<std::vector<int>>("[1,]"));
  EXPECT_TRUE(noParse<std::vector<int>>("[,1]"));
  EXPECT_TRUE(noParse<std::vector<int>>("[1 2]"));
  EXPECT_EQ(read<std::optional<int>>("Just (-3)"), std::optional<int>(-3));
  EXPECT_EQ(read<std::optional<int>>("Nothing"), std::nullopt);
  EXPECT_TRUE(noParse<std::optional<int>>("Just -3"));
  // Justs is one identifier, so it does not count as Just followed by something else.
  EXPECT_TRUE(noParse<std::optional<int>>("Justs 3"));
  EXPECT_EQ(read<std::optional<std::optional<int>>>("Just (Just 3)"), std::optional<std::optional<int>>(3));
  EXPECT_TRUE(noParse<std::optional<std::optional<int>>>("Just Just 3"));
  // A Just form is refused at 11 without parentheses, which is why "Just Just 3" above does not
  // read.
  EXPECT_EQ(readsPrec<std::optional<int>>(11, "Just 1").size(), 0u);
  EXPECT_EQ(readList<int>("[1,2] r").at(0).second, " r");
  // Two whole readings are ambiguous; the reader stops after the second.
  int seen = 0;
  // Can offer five results, each with an empty rest and so a reading of the whole text. Two are
  // enough to know that the text is ambiguous, so k has to return false on the second.
  Parser<int> twice([&](std::string_view in, int, Sink<int> k) {
    for (int i = 0; i < 5; ++i) {
      ++seen;
      if (!k(int(i), in.substr(in.size()))) return false;
    }
    return true;
  });
  try {
    readWith(twice, "x");
    // Reached only if readWith returned normally; without it a missing exception would go
    // unnoticed here.
    ADD_FAILURE();
  } catch (const ErrorCall& e) {
    EXPECT_EQ(e.message(), readAmbiguousMessage);
  }
  EXPECT_EQ(seen, 2);
}

TEST(Read, DeepNestingIsNoParseNotACrash) {
  // Deep enough that one unguarded call per bracket would be expected to overflow a usual thread
  // stack.
  const std::size_t n = 1000000;
  std::string parens = std::string(n, '(') + "1" + std::string(n, ')');
  EXPECT_TRUE(noParse<int>(parens));
  EXPECT_TRUE(noParse<std::vector<int>>(std::string(n, '[') + std::string(n, ']')));
  EXPECT_EQ(read<int>(std::string(100, '(') + "1" + std::string(100, ')')), 1);
  // A grammar that nests: t ::= "[" t* "]", counting the brackets.
  auto tree = parse::fix<int>([](Parser<int> self) {
    return parse::map(
        [](std::vector<int> kids) {
          int total = 1;
          for (int k : kids) total += k;
          return total;
        },
        listOf(self));
  });
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(readWith(tree, nested(100)), 100);
  EXPECT_EQ(readWith(tree, "[[],[[]]]"), 4);
  // Unlike the noParse checks above, this accepts an ErrorCall with any message.
  EXPECT_THROW(readWith(tree, nested(n)), ErrorCall);
}

TEST(Read, ConversionsBetweenReaderStyles) {
  // The function style takes a precedence and a text and returns the list of results. Wrapping it
  // with fromReadS and unwrapping it with toReadS should lose neither the precedence nor the
  // unread text.
  auto reader = [](int d, std::string_view s) { return readsPrec<int>(d, s); };
  auto p = fromReadS<int>(reader);
  EXPECT_EQ(toReadS(p, 0, "12 r"), (std::vector<std::pair<int, std::string>>{{12, " r"}}));
  EXPECT_TRUE(toReadS(p, 7, "-1").empty());
  // A reader whose rest is not a suffix of its input is not believed.
  auto liar = fromReadS<int>([](int, std::string_view) { return std::vector<std::pair<int, std::string>>{{1, "zz"}}; });
  // The claimed rest "zz" does not end the input "ab", so the result is dropped instead of being
  // passed on.
  EXPECT_TRUE(toReadS(liar, 0, "ab").empty());
}

// RapidCheck calls the body with many generated arguments, so the texts printed here hold
// combinations that the fixed tables do not.
RC_GTEST_PROP(Read, ShowThenReadGivesTheValueBack,
              (std::vector<std::pair<std::int64_t, std::string>> xs, bool just, std::int16_t n,
               std::vector<std::uint32_t> cps)) {
  const std::optional<std::int16_t> o = just ? std::optional<std::int16_t>(n) : std::nullopt;
  // Round trips hold for valid UTF-8: make the generated bytes valid.
  for (auto& x : xs) x.second = encodeUtf8(decodeUtf8Lenient(x.second));
  RC_ASSERT((read<std::vector<std::pair<std::int64_t, std::string>>>(show(xs))) == xs);
  RC_ASSERT(read<std::optional<std::int16_t>>(show(o)) == o);
  std::vector<char32_t> chars;
  // The remainder keeps each value at or below 0x10FFFF, the largest one a character literal
  // accepts: 0x110000 becomes 0. Surrogate values stay in the range and have to survive as well.
  for (std::uint32_t c : cps) chars.push_back(static_cast<char32_t>(c % 0x110000));
  RC_ASSERT(read<std::vector<char32_t>>(show(chars)) == chars);
  // Each character is also tried alone, as a literal in single quotes, where the quote that needs
  // an escape differs from that in a string.
  for (char32_t c : chars) RC_ASSERT(read<char32_t>(show(c)) == c);
}

TEST(Read, EveryEscapeClassRoundTrips) {
  std::vector<char32_t> all;
  // Takes in the control codes, printable ASCII, and the first characters beyond both ASCII and
  // the single-byte range.
  for (char32_t c = 0; c < 0x200; ++c) all.push_back(c);
  for (char32_t c : {U'\uFFFF', U'\U0010FFFF', U'\u2028'}) all.push_back(c);
  for (char32_t c : all) EXPECT_EQ(read<char32_t>(show(c)), c) << static_cast<std::uint32_t>(c);
  // Digit after a numeric escape, 'H' after \SO.
  std::vector<char32_t> tricky{U'\u00e9', U'1', 14, U'H', 14, U'I', 0, U'0'};
  EXPECT_EQ(read<std::vector<char32_t>>(show(tricky)), tricky);
  std::string utf8 = "a\u00e9\u03bb\U0001F600\x7f\x01\"\\";
  // The same trip for a byte string: characters of one to four UTF-8 bytes, two control codes, a
  // quote and a backslash have to come back as identical bytes.
  EXPECT_EQ(read<std::string>(show(utf8)), utf8);
}
