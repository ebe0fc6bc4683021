// <orlith/text/parse.hpp> alone: backtracking parsers with every result, precedence and parentheses.
#include <orlith/text/parse.hpp>

#include <string>
#include <vector>

int main() {
  using namespace orlith;
  namespace p = orlith::parse;
  const Parser<std::string> digits = p::munch([](char c) { return c >= '0' && c <= '9'; });
  const Parser<int> number = p::map([](const std::string& s) { return static_cast<int>(s.size()); }, digits);
  const Parser<std::vector<char>> as = p::many(p::char_('a'));
  const Parser<int> either = p::choice(number, p::pure(-1));
  const Parser<int> wrapped = p::thenLeft(p::parens(number), p::eof());
  const auto all = runParser(as, "aab");
  const auto both = runParser(either, "12x");
  const auto paren = runParser(wrapped, "((123))");
  const Parser<std::string> word = p::thenRight(p::skipSpaces(), p::text("hi"));
  const bool ok = all.size() == 3 && both.size() == 2 && both[0].first == 2 && paren.size() == 1 && paren[0].first == 3 &&
                  runParser(word, "  hi").size() == 1 && runParser(p::failure<int>(), "x").empty();
  return ok ? 0 : 1;
}
