// Reading input built to hurt: deep nesting on small thread stacks, deep parentheses
// around parts that take parentheses themselves, and string escapes that are not text.
#include <gtest/gtest.h>
#include <pthread.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/error.hpp"
#include "small_stack.hpp"

using namespace orlith;

namespace {

// The printed value p reads the whole text as, or "no parse".
template <class T>
std::string outcome(const Parser<T>& p, const std::string& text) {
  // Only the no-parse message is folded into a fixed text. Another ErrorCall message is returned
  // as it is, so a wrong kind of failure shows up in the comparison.
  try {
    return show(readWith(p, text));
  } catch (const ErrorCall& e) {
    return e.message() == readNoParseMessage ? "no parse" : e.message();
  }
}

std::string repeat(std::size_t n, const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string inParens(std::size_t n, const std::string& s) { return std::string(n, '(') + s + std::string(n, ')'); }

// Nodes of a tree of lists, "[[],[[]]]", where any part may stand in parentheses.
Parser<std::int64_t> listTree() {
  return parse::fix<std::int64_t>([](Parser<std::int64_t> self) {
    return parse::map(
        [](std::vector<std::int64_t> kids) {
          // A list counts itself plus its children: "[[],[[]]]" is 1 + 1 + 2 = 4, and n lists
          // nested in one another give n.
          std::int64_t total = 1;
          for (std::int64_t k : kids) total += k;
          return total;
        },
        listOf(self));
  });
}

// Leaves of a tree of pairs of integers, "((1,2),3)".
Parser<std::int64_t> pairTree() {
  return parse::fix<std::int64_t>([](Parser<std::int64_t> self) {
    // An integer counts 1 and a pair adds its sides, so "((1,2),3)" gives (1 + 1) + 1 = 3. An
    // opening parenthesis may belong to either alternative, which is what makes deep input costly
    // here.
    return parse::choice(parse::map([](std::int64_t) { return std::int64_t{1}; }, readPrec<std::int64_t>()),
                         parse::map([](std::pair<std::int64_t, std::int64_t> p) { return p.first + p.second; },
                                    pairOf(self, self)));
  });
}

// A decimal number without parentheses of its own, counting the calls made to it.
Parser<int> countedNumber(int& calls) {
  // The counter is held by reference and must outlive the parser.
  return Parser<int>([&calls](std::string_view in, int, Sink<int> k) {
    ++calls;
    in = dropSpaces(in);
    std::size_t n = 0;
    while (n < in.size() && in[n] >= '0' && in[n] <= '9') ++n;
    // Returning true without calling k means no result here, but carry on; the value k returns is
    // passed back so that the caller can stop the search.
    if (n == 0) return true;
    return k(std::stoi(std::string(in.substr(0, n))), in.substr(n));
  });
}

}  // namespace

TEST(ReadNesting, SmallThreadStacksGiveAResultOrNoParse) {
  struct Case {
    std::string name;
    std::function<std::string()> read;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"30000 parentheses", [] { return outcome(readPrec<int>(), inParens(30000, "1")); }, "no parse"},
      {"3000 parentheses", [] { return outcome(readPrec<int>(), inParens(3000, "1")); }, "1"},
      {"pair in 3900 parentheses",
       [] { return outcome(readPrec<std::pair<int, int>>(), inParens(3900, "(1,2)")); }, "(1,2)"},
      {"key in 3900 parentheses",
       [] { return outcome(readPrec<std::pair<int, int>>(), "(" + inParens(3900, "1") + ",2)"); }, "(1,2)"},
      {"list of lists 1000 deep", [] { return outcome(listTree(), repeat(1000, "[") + repeat(1000, "]")); },
       "1000"},
      {"lists in parentheses 500 deep", [] { return outcome(listTree(), repeat(500, "([") + repeat(500, "])")); },
       "500"},
      {"list of lists 30000 deep", [] { return outcome(listTree(), repeat(30000, "[") + repeat(30000, "]")); },
       "no parse"},
      {"pairs 300 deep",
       [] {
         // Builds 300 opening parentheses, a 1, then 300 times ",2)", each closing one pair: 1 +
         // 300 leaves, hence 301.
         std::string text = std::string(300, '(') + "1";
         for (int i = 0; i < 300; ++i) text += ",2)";
         return outcome(pairTree(), text);
       },
       "301"},
  };
  for (const Case& c : cases) {
    std::string got;
    // The stack is 128 KiB, half the helper's default. The thread is joined before the call
    // returns, so got can be read right after it.
    orlith_test::onSmallStack([&] { got = c.read(); }, std::size_t{128} << 10);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(ReadNesting, ParenthesesAroundPartsWithParenthesesCostLinearWork) {
  const std::size_t depth = 300;
  struct Case {
    std::string name;
    std::string text;
    std::function<Parser<std::pair<int, int>>(Parser<int>)> reader;
  };
  // The parts take parentheses as well as the pair, so a leading "(" can belong to the pair or to
  // its first part. Trying each split afresh would repeat the work at every level.
  auto pair = [](Parser<int> key) { return pairOf(parse::parens(key), parse::parens(key)); };
  auto pairInPair = [](Parser<int> key) {
    auto inner = pairOf(parse::parens(key), parse::parens(key));
    // Dropping the outer second part lets this reader share the expected {1, 2} with the other
    // cases.
    return parse::map([](std::pair<std::pair<int, int>, int> p) { return p.first; }, pairOf(inner, parse::parens(key)));
  };
  const std::vector<Case> cases = {
      {"pair inside", inParens(depth, "(1,2)"), pair},
      {"first part inside", "(" + inParens(depth, "1") + ",2)", pair},
      {"second part inside", "(1," + inParens(depth, "2") + ")", pair},
      {"pair in a pair inside", inParens(depth, "(" + inParens(depth, "(1,2)") + ",3)"), pairInPair},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(readWith(c.reader(countedNumber(calls)), c.text), (std::pair<int, int>{1, 2})) << c.name;
    // For "pair inside" the text has 300 + 5 + 300 = 605 characters, so the bound is 6050 calls;
    // work quadratic in the depth, around 300 * 300 = 90000, would exceed it.
    EXPECT_LT(calls, static_cast<int>(10 * c.text.size())) << c.name;
  }
}

namespace {

// Optional parentheses as plainly defined: p, then p inside one more pair, recursively.
template <class T>
Parser<T> plainParens(Parser<T> p) {
  return parse::fix<T>([p](Parser<T> self) {
    return Parser<T>([p, self](std::string_view in, int prec, Sink<T> k) {
      // Results without a further pair come first, at the precedence given. False means the sink
      // wants no more, so it has to end the whole search at once.
      if (!p.run(in, prec, k)) return false;
      std::string_view s = dropSpaces(in);
      if (s.empty() || s[0] != '(') return true;
      // A missing ")" drops only this candidate: returning true lets the inner parser offer its
      // next one.
      auto close = [&](T&& x, std::string_view rest) {
        rest = dropSpaces(rest);
        if (rest.empty() || rest[0] != ')') return true;
        return k(std::move(x), rest.substr(1));
      };
      // Inside a pair the precedence starts again at 0, whatever it was outside.
      return self.run(s.substr(1), 0, close);
    });
  });
}

// A grammar with ambiguous optional parentheses, built with `par` for them. Results name
// the precedence each "x" was read at and how the parentheses were shared out.
template <class Par>
Parser<std::string> ambiguous(Par par) {
  using S = std::string;
  Parser<S> x([](std::string_view in, int prec, Sink<S> k) {
    in = dropSpaces(in);
    if (in.empty() || in[0] != 'x') return true;
    return k("x" + std::to_string(prec), in.substr(1));
  });
  // Every count of the leading "(" it may take, none first.
  Parser<S> opens([](std::string_view in, int, Sink<S> k) {
    // On "((" this offers o0 with "((" left, o1 with "(" left and o2 with nothing left, then
    // stops.
    for (std::size_t n = 0;; ++n) {
      if (!k("o" + std::to_string(n), in)) return false;
      in = dropSpaces(in);
      if (in.empty() || in[0] != '(') return true;
      in.remove_prefix(1);
    }
  });
  auto a = par(x);
  // For every left part followed by a comma, all right parts are tried, so the results come in
  // left-major order.
  auto body = Parser<S>([a](std::string_view in, int, Sink<S> k) {
    return a.run(in, 0, [&](S&& l, std::string_view rest) {
      rest = dropSpaces(rest);
      if (rest.empty() || rest[0] != ',') return true;
      return a.run(rest.substr(1), 0, [&](S&& r, std::string_view rest2) { return k("<" + l + "," + r + ">", rest2); });
    });
  });
  // Nested optional parentheses make duplicates: par(par(x)) reads "(x)" as x0 twice, once with
  // the pair taken by the outer and once by the inner. A parser that merged them would differ from
  // the plain one.
  return parse::choice(par(parse::paren(body)), parse::choice(par(par(x)), par(opens)));
}

}  // namespace

RC_GTEST_PROP(ReadNesting, ParenthesesGiveEveryResultInTheirOrder, ()) {
  // The two counts are drawn separately, so unbalanced text is common.
  const auto open = *rc::gen::inRange<std::size_t>(0, 40);
  const auto tail = *rc::gen::container<std::string>(rc::gen::element('(', ')', ' ', 'x', ','));
  const auto close = *rc::gen::inRange<std::size_t>(0, 40);
  const std::string text = std::string(open, '(') + tail + std::string(close, ')');
  // Being static, both parsers are reused for all generated texts, so a result wrongly kept from
  // an earlier text could show up too.
  static const Parser<std::string> fast = ambiguous([](auto p) { return parse::parens(p); });
  static const Parser<std::string> plain = ambiguous([](auto p) { return plainParens(p); });
  for (int prec : {0, 11}) {
    RC_ASSERT(toReadS(fast, prec, text) == toReadS(plain, prec, text));
    RC_ASSERT(runParser(fast, text, prec, 3) == runParser(plain, text, prec, 3));
  }
}

TEST(ReadText, EscapesThatAreNotTextGiveNoParse) {
  struct Case {
    std::string literal;
    std::optional<std::string> want;
  };
  // The accepted decimal escapes are the nearest valid neighbours of the rejected ones: 55295 is
  // U+D7FF, 57344 is U+E000 and 1114111 is U+10FFFF. In the last row raw bytes and the escape 233
  // both give U+00E9.
  const std::vector<Case> cases = {
      {R"("\55296x")", std::nullopt},          // a surrogate, U+D800
      {R"("\57343")", std::nullopt},           // U+DFFF
      {R"("\xD800")", std::nullopt},
      {R"("\o154000")", std::nullopt},
      {R"("\1114112")", std::nullopt},         // past U+10FFFF
      {R"("\x110000")", std::nullopt},
      {R"("\o4200000")", std::nullopt},
      {"\"\xff\"", std::nullopt},              // a byte that is not UTF-8
      {"\"\xed\xa0\x80\"", std::nullopt},      // a surrogate written as bytes
      {"\"\xc3\"", std::nullopt},              // a sequence cut short
      {R"("\55295\57344\1114111")", "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf"},
      {"\"\xc3\xa9\\233\"", "\xc3\xa9\xc3\xa9"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got;
    try {
      got = read<std::string>(c.literal);
    } catch (const ErrorCall&) {
    }
    EXPECT_EQ(got, c.want) << c.literal;
    // Reading as a list of char must accept and reject the same literals; only acceptance is
    // compared, not the bytes.
    std::optional<std::vector<char>> bytes;
    try {
      bytes = read<std::vector<char>>(c.literal);
    } catch (const ErrorCall&) {
    }
    EXPECT_EQ(bytes.has_value(), c.want.has_value()) << c.literal;
  }
  // Characters are code points, surrogates among them, and print back as they read.
  EXPECT_EQ(read<char32_t>(R"('\55296')"), char32_t{0xD800});
  EXPECT_EQ(read<std::vector<char32_t>>(R"("\55296x")"), (std::vector<char32_t>{0xD800, U'x'}));
}

RC_GTEST_PROP(ReadText, ReadTextPrintsBackAsItself, ()) {
  // A literal of numeric escapes (surrogates and values past U+10FFFF among them) and raw bytes.
  const auto parts = *rc::gen::container<std::vector<std::pair<std::uint32_t, std::string>>>(
      rc::gen::pair(rc::gen::inRange<std::uint32_t>(0, 0x110010),
                    rc::gen::container<std::string>(rc::gen::suchThat<char>([](char c) { return c != '"' && c != '\\'; }))));
  std::string literal = "\"";
  // The empty escape "\&" ends the number, so code 12 followed by raw "3" is not read as 123. Raw
  // bytes exclude the quote and the backslash, which would end the literal or start another
  // escape.
  for (const auto& [code, raw] : parts) literal += "\\" + std::to_string(code) + "\\&" + raw;
  literal += '"';
  std::string value;
  try {
    value = read<std::string>(literal);
  } catch (const ErrorCall&) {
    // A rejected literal counts as a pass, since the property concerns only text that was read.
    RC_SUCCEED("no parse");
  }
  RC_ASSERT(read<std::string>(show(value)) == value);
}
