// The parser combinators and precedences.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/parse.hpp"
#include "text_support.hpp"

using namespace orlith;
using namespace text_test;

// Runs small parsers over short texts and compares the list of results, each a value with the text
// left unread. The comparison covers order as well as content, so it fixes which alternative comes
// first. Later tests count how often a producer is called, to show that a limit stops it, and use
// a parser that returns the current precedence to show what each combinator passes inward.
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
  // On "ab" the left side yields "a" with "b" unread, so eof fails and "ab" is not tried
  // afterwards.
  EXPECT_TRUE(texts(whole(parse::leftChoice(a, ab)), "ab").empty());
  EXPECT_EQ(texts(whole(parse::choice(a, ab)), "ab"), (R{{"ab", ""}}));
}

TEST(Parse, SequencingMappingAndBasicParsers) {
  auto digit = parse::satisfy([](char c) { return c >= '0' && c <= '9'; });
  auto twoDigits = parse::map([](std::pair<char, char> p) { return std::string{p.first, p.second}; }, parse::seq(digit, digit));
  EXPECT_EQ(texts(twoDigits, "123"), (R{{"12", "3"}}));
  // The second digit fails on 'a', so the pair gives nothing, not a result holding only the first
  // digit.
  EXPECT_TRUE(texts(twoDigits, "1a").empty());
  // The second parser is built from the first one's value: "xx" has length 2, so exactly "yy" has
  // to follow, and "z" stays unread.
  auto viaBind = parse::bind(parse::munch1([](char c) { return c == 'x'; }),
                             [](std::string xs) { return parse::text(std::string(xs.size(), 'y')); });
  EXPECT_EQ(texts(viaBind, "xxyyz"), (R{{"yy", "z"}}));
  EXPECT_EQ(texts(parse::pure(std::string("p")), "in"), (R{{"p", "in"}}));
  EXPECT_EQ(texts(parse::munch([](char c) { return c == 'x'; }), "yz"), (R{{"", "yz"}}));
  EXPECT_TRUE(texts(parse::munch1([](char c) { return c == 'x'; }), "yz").empty());
  EXPECT_EQ(texts(parse::thenRight(parse::skipSpaces(), parse::text("k")), " \t\nk!"), (R{{"k", "!"}}));
  EXPECT_EQ(results(parse::eof(), "").size(), 1u);
  EXPECT_TRUE(results(parse::eof(), " ").empty());
  EXPECT_EQ(texts(parse::thenLeft(parse::text("a"), parse::char_('b')), "abc"), (R{{"a", "c"}}));
  // look returns the remaining input as its value and consumes none of it, so both halves are
  // "rest".
  EXPECT_EQ(texts(parse::look(), "rest"), (R{{"rest", "rest"}}));
  EXPECT_EQ(results(parse::filter([](char c) { return c == 'q'; }, parse::anyChar()), "q").size(), 1u);
  EXPECT_TRUE(results(parse::filter([](char c) { return c == 'q'; }, parse::anyChar()), "r").empty());
}

TEST(Parse, RepetitionAllLengthsGreedyAndEarlyStop) {
  auto x = parse::char_('x');
  std::vector<std::size_t> lengths;
  // many yields each possible count, shortest first, where manyGreedy below yields the longest
  // alone.
  for (auto& [xs, rest] : results(parse::many(x), "xxxy")) lengths.push_back(xs.size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(results(parse::many1(x), "y").size(), 0u);
  auto greedy = results(parse::manyGreedy(x), "xxxy");
  ASSERT_EQ(greedy.size(), 1u);
  EXPECT_EQ(greedy[0].first.size(), 3u);
  EXPECT_EQ(greedy[0].second, "y");
  // A repetition of something that consumes nothing stops instead of looping.
  EXPECT_EQ(results(parse::many(parse::pure(1)), "a").size(), 1u);
  // The early stop: the producer is not asked for results past the limit.
  int produced = 0;
  // Offers up to 100 results and counts each before handing it to k. When k returns false it stops
  // and returns false itself, which passes the stop on to its caller.
  Parser<int> counting([&](std::string_view in, int, Sink<int> k) {
    for (int i = 0; i < 100; ++i) {
      ++produced;
      if (!k(int(i), in)) return false;
    }
    return true;
  });
  EXPECT_EQ(results(parse::firstN(2, counting), "").size(), 2u);
  // The stop has to come with the second result; refusing only the third would leave 3 here.
  EXPECT_EQ(produced, 2);
  // The counter is captured by reference and keeps adding up across runs, so it is cleared before
  // the next one.
  produced = 0;
  EXPECT_EQ(runParser(counting, "", 0, 3).size(), 3u);
  EXPECT_EQ(produced, 3);
  EXPECT_TRUE(results(parse::firstN(0, counting), "").empty());
}

// Since currentPrec consumes nothing and returns the precedence it runs at, the first half of each
// expected pair is the precedence the wrapped parser saw.
TEST(Parse, Precedences) {
  auto at = parse::currentPrec();
  struct Case {
    Parser<int> p;
    std::string in;
    int prec;
    std::vector<std::pair<int, std::string>> want;
  };
  // prec(10, p) fails above 10 and otherwise runs p at 10, even from 3. For "(())" at 9, the bare
  // form gives 9 with all text unread; one pair gives nothing, as another bracket follows where
  // the closing one is due; two pairs give 0 with nothing left.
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
