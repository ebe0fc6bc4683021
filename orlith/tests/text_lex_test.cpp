// The lexer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/lex.hpp"
#include "text_support.hpp"

using namespace orlith;
using namespace text_test;

// Feeds short texts to lex::lexeme and compares the single token it yields, by kind, text and
// character, together with the text left unread. Rows without an expected token hold malformed
// input and have to yield no result at all. The closing checks show that lex::ident and
// lex::symbol compare against a whole token, not a prefix of the input.
TEST(Lex, TokenTable) {
  using K = Lexeme::Kind;
  struct Case {
    std::string in;
    std::optional<Lexeme> want;
    std::string rest;
  };
  // A Char token carries its value in the last field and an empty text; the other kinds leave that
  // field 0.
  auto L = [](K k, std::string t, char32_t c = 0) { return Lexeme{k, std::move(t), c}; };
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
    if (!c.want) {
      EXPECT_TRUE(got.empty()) << c.in;
      continue;
    }
    // Ends the test on a wrong count, because got[0] does not exist when the result is empty.
    ASSERT_EQ(got.size(), 1u) << c.in;
    EXPECT_EQ(got[0].first, *c.want) << c.in;
    EXPECT_EQ(got[0].second, c.rest) << c.in;
  }
  EXPECT_TRUE(results(lex::ident("fromList"), "fromListX").empty());
  EXPECT_TRUE(results(lex::ident("fromList"), "fromlist").empty());
  EXPECT_EQ(results(lex::ident("fromList"), " fromList[").at(0).second, "[");
  // The longest symbol wins: -> is one token, so a lone - is not found at its start.
  EXPECT_TRUE(results(lex::symbol("-"), "->").empty());
}
