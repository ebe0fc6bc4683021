#pragma once
#include "orlith/cxx20.hpp"
// The lexer of printed values: after white space, one lexeme of
//   - an identifier: a letter or '_', then letters, digits, '_' and primes (');
//   - punctuation: one of , ; ( ) [ ] { } `;
//   - a symbol: a run of ! # $ % & * + . / < = > ? @ \ ^ | - ~ :
//   - a decimal integer: a run of digits (kept as its digits);
//   - a character literal 'c' or a string literal "...", with the escapes that the
//     printer writes (\n, \\, \", \', \DEL, \NUL ... \US by name, \SP, decimal \1234,
//     the empty \&) and also \xHH, \oOO, \^A control forms and string gaps (\   \);
//   - the end of the input.
// Anything else (an unclosed literal, an escape past U+10FFFF) is no lexeme. So is a string
// literal whose contents are not UTF-8 text (a surrogate escape such as \55296, or bytes
// that are not UTF-8): the text it gives would not print back as itself.
#include <string>
#include <string_view>

#include "orlith/text/parse.hpp"
#include "orlith/value/unit.hpp"

namespace orlith {

struct Lexeme {
  enum class Kind { Char, String, Punc, Ident, Symbol, Number, End };
  Kind kind = Kind::End;
  std::string text;  // String: the UTF-8 contents; Punc, Ident, Symbol: the text; Number: the digits
  char32_t character = 0;  // Char

  [[nodiscard]] friend bool operator==(const Lexeme&, const Lexeme&) = default;
};

namespace lex {

[[nodiscard]] inline bool isIdentStart(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
[[nodiscard]] inline bool isIdentChar(char c) noexcept {
  return isIdentStart(c) || (c >= '0' && c <= '9') || c == '\'';
}
[[nodiscard]] inline bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] inline bool isSymbolChar(char c) noexcept {
  return std::string_view("!#$%&*+./<=>?@\\^|-~:").find(c) != std::string_view::npos;
}
[[nodiscard]] inline bool isPuncChar(char c) noexcept { return std::string_view(",;()[]{}`").find(c) != std::string_view::npos; }

namespace detail {
// The contents of a string literal (`in` starts after the opening quote and ends up after
// the closing one) as UTF-8 text; false for contents that are not (see the top of this file).
bool readStringLiteral(std::string_view& in, std::string& out);
// The characters of a string literal: raw bytes decoded as UTF-8, escapes as written
// (so a surrogate escape stays one character).
bool readStringLiteral(std::string_view& in, std::u32string& out);
}  // namespace detail

// One lexeme at the start of `in` (white space skipped first); false for no lexeme.
bool lexOne(std::string_view& in, Lexeme& out);

// The lexer as a parser: one result, or none.
[[nodiscard]] Parser<Lexeme> lexeme();

// The identifier `name` as a whole lexeme (so "fromListX" is not "fromList").
[[nodiscard]] Parser<Unit> ident(std::string name);

// The punctuation character c.
[[nodiscard]] Parser<Unit> punc(char c);

// The symbol s as a whole lexeme.
[[nodiscard]] Parser<Unit> symbol(std::string s);

}  // namespace lex
}  // namespace orlith
