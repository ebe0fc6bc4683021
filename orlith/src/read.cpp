// The readers of the types the library fixes: integer lexemes, Booleans, the unit value,
// characters and strings.
#include "orlith/text/read.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orlith/text/lex.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {
namespace detail {

// Reads the sign and the absolute value apart, leaving the caller to combine them and check the
// target's range: "-5" gives negative = true and magnitude = 5. On failure, in may already stand
// past spaces or a minus, so a caller that wants to try something else needs its own copy.
bool readIntegerLexeme(std::string_view& in, int prec, bool& negative, std::uint64_t& magnitude) {
  in = dropSpaces(in);
  negative = false;
  if (!in.empty() && in[0] == '-') {
    // The sign is refused above precedence 6, where a negative number needs parentheses. It is
    // also refused before another symbol character, since "-+" is one operator lexeme and not a
    // sign. "- 5" is accepted, because spaces after the sign are dropped.
    if (prec > 6 || (in.size() > 1 && lex::isSymbolChar(in[1]))) return false;
    negative = true;
    in = dropSpaces(in.substr(1));
  }
  std::size_t n = 0;
  while (n < in.size() && lex::isDigit(in[n])) ++n;
  if (n == 0) return false;
  // The largest magnitude accepted is 18446744073709551615. The prefix is removed only after the
  // conversion succeeds.
  auto res = std::from_chars(in.data(), in.data() + n, magnitude);
  if (res.ec != std::errc{}) return false;  // does not fit 64 bits
  in.remove_prefix(n);
  return true;
}

namespace {
// A character literal lexeme.
Parser<char32_t> charLiteral() {
  // No match returns true without calling k. On a match, k's own answer is handed back unchanged.
  return Parser<char32_t>([](std::string_view in, int, Sink<char32_t> k) {
    in = dropSpaces(in);
    // Looking at the quote first keeps lexOne from running on other kinds of lexeme.
    if (in.empty() || in[0] != '\'') return true;
    Lexeme l;
    if (!lex::lexOne(in, l)) return true;
    return k(char32_t(l.character), in);
  });
}

// A string literal lexeme, as UTF-8.
Parser<std::string> stringLiteral() {
  return Parser<std::string>([](std::string_view in, int, Sink<std::string> k) {
    in = dropSpaces(in);
    if (in.empty() || in[0] != '"') return true;
    Lexeme l;
    if (!lex::lexOne(in, l)) return true;
    return k(std::move(l.text), in);
  });
}
}  // namespace
}  // namespace detail

Parser<bool> Read<bool>::readPrec() {
  // constinit makes the empty holder a constant-initialised static; the parser itself is built by
  // the function passed to get.
  static constinit BuiltOnce<Parser<bool>> p;
  return p.get([] {
    return parse::parens(parse::choice(parse::map([](Unit) { return false; }, lex::ident("False")),
                                       parse::map([](Unit) { return true; }, lex::ident("True"))));
  });
}

Parser<Unit> Read<Unit>::readPrec() {
  static constinit BuiltOnce<Parser<Unit>> p;
  // The inner paren reads the pair that is the unit value itself, with nothing between; the outer
  // parens allows further pairs around it.
  return p.get([] { return parse::parens(parse::paren(parse::pure(Unit{}))); });
}

Parser<char32_t> Read<char32_t>::readPrec() {
  static constinit BuiltOnce<Parser<char32_t>> p;
  return p.get([] { return parse::parens(detail::charLiteral()); });
}

Parser<std::vector<char32_t>> Read<char32_t>::readListPrec() {
  using V = std::vector<char32_t>;
  static constinit BuiltOnce<Parser<V>> p;
  return p.get([] {
    // Collects code points directly instead of going through the UTF-8 text of a lexeme. The
    // opening quote is removed first because readStringLiteral starts behind it.
    return parse::choice(parse::parens(Parser<V>([](std::string_view in, int, Sink<V> k) {
                           in = dropSpaces(in);
                           if (in.empty() || in[0] != '"') return true;
                           in.remove_prefix(1);
                           std::u32string cps;
                           if (!lex::detail::readStringLiteral(in, cps)) return true;
                           return k(V(cps.begin(), cps.end()), in);
                         })),
                         listOf(readPrec()));
  });
}

Parser<char> Read<char>::readPrec() {
  static constinit BuiltOnce<Parser<char>> p;
  return p.get([] {
    // The filter runs before the cast, so a character from 0x80 up is refused, not cut down to one
    // byte.
    return parse::map([](char32_t c) { return static_cast<char>(c); },
                      parse::filter([](char32_t c) { return c < 0x80; }, Read<char32_t>::readPrec()));
  });
}

Parser<std::vector<char>> Read<char>::readListPrec() {
  static constinit BuiltOnce<Parser<std::vector<char>>> p;
  return p.get([] {
    // The bytes of the UTF-8 text become the elements, so a literal holding U+00E9 yields two
    // chars although the single-character reader refuses it.
    return parse::choice(parse::parens(parse::map([](std::string s) { return std::vector<char>(s.begin(), s.end()); },
                                                  detail::stringLiteral())),
                         listOf(readPrec()));
  });
}

Parser<std::string> Read<std::string>::readPrec() {
  static constinit BuiltOnce<Parser<std::string>> p;
  return p.get([] {
    // Text in list form is read too: ['a','b'] gives "ab".
    return parse::choice(parse::parens(detail::stringLiteral()),
                         parse::map([](std::vector<char> cs) { return std::string(cs.begin(), cs.end()); },
                                    listOf(Read<char>::readPrec())));
  });
}

}  // namespace orlith
