// Where optional parentheses keep results for later, and how deep a parse may nest.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlith/text/parse.hpp"
#include "small_stack.hpp"
#include "text_support.hpp"

using namespace orlith;
using namespace text_test;

namespace {

// Consumes nothing and names the precedence it was run at.
Parser<std::string> precName() {
  return Parser<std::string>(
      [](std::string_view in, int prec, Sink<std::string> k) { return k("p" + std::to_string(prec), in); });
}

// The same optional parentheses run at one position at precedence 0 and at 11, with a
// result naming which run gave it.
Parser<std::string> bothPrecedences(Parser<std::string> inner) {
  auto tagged = [](std::string tag, Parser<std::string> p) {
    return parse::map([tag](std::string s) { return tag + s; }, std::move(p));
  };
  return parse::choice(tagged("0:", parse::atPrec(0, inner)), tagged("11:", parse::atPrec(11, inner)));
}

}  // namespace

// Deep optional parentheses keep the results found at precedence 0 while they run; a run
// of the same parentheses at the same position at another precedence must not get them.
TEST(ParseParens, OnePositionAtTwoPrecedencesInsideDeepParentheses) {
  const Parser<std::string> inner = parse::parens(precName());
  const Parser<std::string> outer = parse::parens(bothPrecedences(inner));
  // Outer level o (pairs taken by outer), inner level i: the empty text inside i more pairs.
  // Inner runs at the precedence it was given only at i = 0 and at 0 inside any pair; a
  // result is kept where the pairs it took can all be closed.
  EXPECT_EQ(texts(outer, "((()))"), (R{
                                         // o = 0: inner at the start, i = 0 and i = 3
                                         {"0:p0", "((()))"},
                                         {"0:p0", ""},
                                         {"11:p11", "((()))"},
                                         {"11:p0", ""},
                                         // o = 1, 2: only i = 3 - o closes
                                         {"0:p0", ""},
                                         {"11:p0", ""},
                                         {"0:p0", ""},
                                         {"11:p0", ""},
                                         // o = 3: i = 0
                                         {"0:p0", ""},
                                         {"11:p11", ""},
                                     }));
}

namespace {

// "x" in n brackets, one parser frame a bracket: "[[x]]" is three frames deep. The result
// is the number of brackets.
Parser<int> brackets() {
  auto self = std::make_shared<std::optional<Parser<int>>>();
  *self = Parser<int>([p = self.get()](std::string_view in, int, Sink<int> k) {
    if (!in.empty() && in[0] == 'x') return k(0, in.substr(1));
    if (in.empty() || in[0] != '[') return true;
    return (**p).run(in.substr(1), 0, [&](int n, std::string_view rest) {
      return rest.empty() || rest[0] != ']' || k(n + 1, rest.substr(1));
    });
  });
  // The handle keeps the cell alive; the parser inside it refers to it by address.
  return Parser<int>([self](std::string_view in, int prec, Sink<int> k) { return (**self).run(in, prec, k); });
}

std::string nested(std::size_t n, char open, const std::string& inside, char close) {
  return std::string(n, open) + inside + std::string(n, close);
}

}  // namespace

// A parse is maxParseDepth parser frames deep at most: exactly that many give the result,
// one more gives none.
TEST(ParseDepth, ExactlyAtTheLimitParsesAndOneMoreDoesNot) {
  const auto limit = static_cast<std::size_t>(maxParseDepth);
  // brackets(): the outer handle is one frame, then one per level ("x" itself is the last).
  const Parser<int> b = brackets();
  // Optional parentheses count one frame a pair, their parser one and p one more.
  const Parser<int> x([](std::string_view in, int, Sink<int> k) { return in.empty() || in[0] != 'x' || k(7, in.substr(1)); });
  const Parser<int> px = parse::parens(x);
  auto check = [&] {
    for (std::size_t n : {limit - 2, limit - 1}) {
      const auto got = results(b, nested(n, '[', "x", ']'));
      const bool fits = n + 2 <= limit;
      EXPECT_EQ(got.size(), fits ? 1u : 0u) << n << " brackets";
      if (fits && got.size() == 1) {
        EXPECT_EQ(got[0], (std::pair<int, std::string>{static_cast<int>(n), ""}));
      }
    }
    for (std::size_t n : {limit - 2, limit - 1}) {
      const auto got = results(px, nested(n, '(', "x", ')'));
      const bool fits = n + 2 <= limit;
      EXPECT_EQ(got.size(), fits ? 1u : 0u) << n << " pairs";
      if (fits && got.size() == 1) {
        EXPECT_EQ(got[0], (std::pair<int, std::string>{7, ""}));
      }
    }
  };
  check();
  // On a small stack (256 KiB; more where frames are larger) the parse starts on the
  // thread's stack and moves to a large one part of the way down; the frames it counted
  // before the move still count there.
  orlith_test::onSmallStack(check, 4 * orlith::detail::deepStackReserve);
}
