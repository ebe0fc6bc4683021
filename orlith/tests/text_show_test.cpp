// Printing helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/show.hpp"

using namespace orlith;

// Prints values through the append-style helpers and through show, then compares the finished
// texts in one loop. The rows fix where parentheses appear, how character lists become quoted
// strings, and how the extreme 64-bit integers print.
TEST(Show, GrownPrintersKeepTheirTexts) {
  // Wraps showsPrec as a callable, the form in which the With helpers take an element printer.
  auto sp = [](int d, const int& x, std::string& o) { showsPrec(d, x, o); };
  // The output starts with "<", so a printer that overwrites the string instead of appending to it
  // fails.
  auto run = [](auto f) {
    std::string out = "<";
    f(out);
    return out;
  };
  struct Case {
    std::string got, want;
  };
  std::vector<std::pair<int, int>> ps{{1, -2}, {3, 4}};
  // In the row giving \233\&1, the \& keeps the digit 1 apart from the escape, which would
  // otherwise read as 2331.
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
