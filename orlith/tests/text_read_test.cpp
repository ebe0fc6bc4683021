// The readers: integers in range, other types, the whole-text rule, deep nesting, and the
// conversions between reader styles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"
#include "text_support.hpp"

using namespace orlith;
using namespace text_test;

// Reads values from text and checks both the accepted spellings and the refused ones. The checks
// go through read and noParse, which need the whole text to form one value, or through readsPrec,
// which starts at a given precedence and lists the results. Later tests hand readWith parsers
// built on the spot to reach the ambiguous, deeply nested and recursive cases, and the last one
// converts between parsers and plain reader functions.
TEST(Read, IntegersInRangeOnly) {
  struct Case {
    std::string text;
    int prec;
    bool parses;
  };
  EXPECT_EQ(read<std::int8_t>("-128"), -128);
  EXPECT_EQ(read<std::int8_t>("127"), 127);
  EXPECT_EQ(read<std::uint8_t>("255"), 255);
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // A minus sign is accepted for an unsigned type when the value still fits: -0 is 0, while -1
  // below is no parse and does not wrap to 255.
  EXPECT_EQ(read<std::uint32_t>("-0"), 0u);
  // The sign and the digits are separate tokens, so spaces may stand between them.
  EXPECT_EQ(read<int>("- 5"), -5);
  EXPECT_EQ(read<int>("((-5))"), -5);
  EXPECT_TRUE(noParse<std::int8_t>("128"));
  EXPECT_TRUE(noParse<std::int8_t>("-129"));
  EXPECT_TRUE(noParse<std::uint8_t>("256"));
  EXPECT_TRUE(noParse<std::uint8_t>("-1"));
  // One above the largest 64-bit value: it has to be refused, not wrapped to 0.
  EXPECT_TRUE(noParse<std::uint64_t>("18446744073709551616"));
  EXPECT_TRUE(noParse<std::int64_t>("9223372036854775808"));
  EXPECT_TRUE(noParse<std::int64_t>("99999999999999999999999999"));
  EXPECT_TRUE(noParse<int>("--5"));
  EXPECT_TRUE(noParse<int>("-(5)"));
  EXPECT_TRUE(noParse<int>("5 x"));
  EXPECT_TRUE(noParse<int>(""));
  // Negative numbers need parentheses above precedence 6.
  EXPECT_EQ(readsPrec<int>(6, "-5").size(), 1u);
  EXPECT_TRUE(readsPrec<int>(7, "-5").empty());
  // Parentheses reset the precedence inside them, so -5 is accepted there even from 11.
  EXPECT_EQ(readsPrec<int>(11, "(-5)").size(), 1u);
  EXPECT_EQ(readsPrec<int>(11, "5").size(), 1u);
}

TEST(Read, OtherTypesAndTheWholeTextRule) {
  EXPECT_EQ(read<std::string>(" \"a\\nb\" "), "a\nb");
  // A string can also be written as a list of character literals.
  EXPECT_EQ(read<std::string>("['h','i']"), "hi");
  EXPECT_EQ(read<char32_t>("'\\955'"), U'\u03bb');
  EXPECT_EQ(read<std::vector<char32_t>>("\"\\955x\""), (std::vector<char32_t>{U'\u03bb', U'x'}));
  EXPECT_EQ(read<bool>("(True)"), true);
  EXPECT_TRUE(noParse<bool>("true"));
  EXPECT_EQ(read<Unit>("( ( ) )"), Unit{});
  EXPECT_EQ((read<std::vector<std::pair<int, bool>>>("[(1,True), ( 2 , False )]")),
            (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
  EXPECT_EQ((read<std::pair<int, int>>("((1,2))")), (std::pair<int, int>{1, 2}));
  EXPECT_EQ(read<std::vector<int>>("([ ])"), std::vector<int>{});
  EXPECT_TRUE(noParse<std::vector<int>>("[1,]"));
  EXPECT_TRUE(noParse<std::vector<int>>("[,1]"));
  EXPECT_TRUE(noParse<std::vector<int>>("[1 2]"));
  EXPECT_EQ(read<std::optional<int>>("Just (-3)"), std::optional<int>(-3));
  EXPECT_EQ(read<std::optional<int>>("Nothing"), std::nullopt);
  // The value after Just is read at a raised precedence, so a negative number or a second Just
  // needs parentheses.
  EXPECT_TRUE(noParse<std::optional<int>>("Just -3"));
  EXPECT_TRUE(noParse<std::optional<int>>("Justs 3"));
  EXPECT_EQ(read<std::optional<std::optional<int>>>("Just (Just 3)"), std::optional<std::optional<int>>(3));
  EXPECT_TRUE(noParse<std::optional<std::optional<int>>>("Just Just 3"));
  EXPECT_EQ(readsPrec<std::optional<int>>(11, "Just 1").size(), 0u);
  // readList hands back the unread text, where read would refuse it.
  EXPECT_EQ(readList<int>("[1,2] r").at(0).second, " r");
  // Two whole readings are ambiguous; the reader stops after the second.
  int seen = 0;
  Parser<int> twice([&](std::string_view in, int, Sink<int> k) {
    for (int i = 0; i < 5; ++i) {
      ++seen;
      // The empty tail of the input is passed as the rest, so each result counts as a reading of
      // the whole text.
      if (!k(int(i), in.substr(in.size()))) return false;
    }
    return true;
  });
  try {
    (void)readWith(twice, "x");
    ADD_FAILURE();
  } catch (const ErrorCall& e) {
    EXPECT_EQ(e.message(), readAmbiguousMessage);
  }
  EXPECT_EQ(seen, 2);
}

TEST(Read, DeepNestingIsNoParseNotACrash) {
  const std::size_t n = 1000000;
  std::string parens = std::string(n, '(') + "1" + std::string(n, ')');
  EXPECT_TRUE(noParse<int>(parens));
  EXPECT_TRUE(noParse<std::vector<int>>(std::string(n, '[') + std::string(n, ']')));
  // A moderate depth still has to parse, so refusing all nesting would not pass this test.
  EXPECT_EQ(read<int>(std::string(100, '(') + "1" + std::string(100, ')')), 1);
  // A grammar that nests: t ::= "[" t* "]", counting the brackets.
  auto tree = parse::fix<int>([](Parser<int> self) {
    return parse::map(
        [](std::vector<int> kids) {
          // Starts at 1 for the list's own pair of brackets, so an empty list counts 1. For
          // "[[],[[]]]" that is 1 for the outer list, 1 for the first child and 2 for the second,
          // 4 in all.
          int total = 1;
          for (int k : kids) total += k;
          return total;
        },
        listOf(self));
  });
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(readWith(tree, nested(100)), 100);
  EXPECT_EQ(readWith(tree, "[[],[[]]]"), 4);
  EXPECT_THROW((void)readWith(tree, nested(n)), ErrorCall);
}

TEST(Read, ConversionsBetweenReaderStyles) {
  auto reader = [](int d, std::string_view s) { return readsPrec<int>(d, s); };
  auto p = fromReadS<int>(reader);
  EXPECT_EQ(toReadS(p, 0, "12 r"), (std::vector<std::pair<int, std::string>>{{12, " r"}}));
  // The precedence goes through both conversions: 7 reaches readsPrec, which refuses a bare
  // negative number there.
  EXPECT_TRUE(toReadS(p, 7, "-1").empty());
  // A reader whose rest is not a suffix of its input is not believed.
  auto liar = fromReadS<int>([](int, std::string_view) { return std::vector<std::pair<int, std::string>>{{1, "zz"}}; });
  EXPECT_TRUE(toReadS(liar, 0, "ab").empty());
}
