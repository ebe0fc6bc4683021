// The lexer of printed values (see orlith/text/lex.hpp for the lexemes).
#include "orlith/text/lex.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "orlith/text/utf8.hpp"

namespace orlith::lex {

namespace detail {
namespace {

// Cuts printed values into lexemes and wraps the result as parsers. lexOne skips white space and
// chooses the lexeme kind from the first character; quoted literals go to the literal readers,
// which share readEscape. Those readers shorten the view they are given and may have moved it
// before failing, so lexOne runs them on a copy and commits it on success. The parsers hand each
// match to the continuation k and return its answer, or return true without calling it when
// nothing matches.
constexpr const char* controlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                        "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                        "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Digits of `base` as a code point; false when there are none or the value passes U+10FFFF.
bool readCodeNumber(std::string_view& in, unsigned base, char32_t& out) {
  std::size_t n = 0;
  std::uint32_t v = 0;
  for (; n < in.size(); ++n) {
    const char c = in[n];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else break;
    // A digit too large for the base ends the number instead of rejecting it: \o18 reads as code
    // 1, and the 8 stays in the input.
    if (d >= base) break;
    v = v * base + d;
    // Testing after each digit also prevents overflow: v is at most 0x10FFFF before the next
    // multiplication by at most 16, which fits easily in 32 bits.
    if (v > 0x10FFFF) return false;
  }
  if (n == 0) return false;
  in.remove_prefix(n);
  out = v;
  return true;
}

// One escape after its backslash. `empty` is set for \& and gaps (strings only).
bool readEscape(std::string_view& in, char32_t& out, bool& empty) {
  empty = false;
  if (in.empty()) return false;
  const char c = in[0];
  switch (c) {
    case 'a': out = 7; break;
    case 'b': out = 8; break;
    case 'f': out = 12; break;
    case 'n': out = 10; break;
    case 'r': out = 13; break;
    case 't': out = 9; break;
    case 'v': out = 11; break;
    case '\\': out = '\\'; break;
    case '"': out = '"'; break;
    case '\'': out = '\''; break;
    case '&': empty = true; break;
    default: {
      if (isDigit(c)) return readCodeNumber(in, 10, out);
      if (c == 'x' || c == 'o') {
        in.remove_prefix(1);
        return readCodeNumber(in, c == 'x' ? 16 : 8, out);
      }
      if (c == '^') {
        if (in.size() < 2 || in[1] < '@' || in[1] > '_') return false;
        // The range @ to _ maps onto codes 0 to 31, so \^@ is 0 and \^A is 1.
        out = static_cast<char32_t>(in[1] - '@');
        in.remove_prefix(2);
        return true;
      }
      if (isSpace(c)) {  // a gap: white space up to the next backslash
        std::size_t n = 0;
        while (n < in.size() && isSpace(in[n])) ++n;
        // A gap must be closed by a backslash, which is consumed with it; white space running to
        // the end of the input is an error.
        if (n == in.size() || in[n] != '\\') return false;
        in.remove_prefix(n + 1);
        empty = true;
        return true;
      }
      // Names, longest first so that \SOH is not \SO followed by H.
      std::size_t best = 0;
      char32_t bestCode = 0;
      for (std::size_t i = 0; i < 32; ++i) {
        std::string_view name = controlNames[i];
        if (name.size() > best && in.substr(0, name.size()) == name) {
          best = name.size();
          // The position in controlNames is the character code, as with ESC at 27, so the order of
          // the table matters.
          bestCode = static_cast<char32_t>(i);
        }
      }
      for (auto [name, code] : {std::pair<std::string_view, char32_t>{"SP", 32}, {"DEL", 127}}) {
        if (name.size() > best && in.substr(0, name.size()) == name) {
          best = name.size();
          bestCode = code;
        }
      }
      if (best == 0) return false;
      in.remove_prefix(best);
      out = bestCode;
      return true;
    }
  }
  // Reached only by the one-letter escapes; the branches under default have consumed their own
  // input and returned.
  in.remove_prefix(1);
  return true;
}

bool readCharLiteral(std::string_view& in, char32_t& out) {
  // in starts after the opening quote
  if (in.empty() || in[0] == '\'') return false;
  if (in[0] == '\\') {
    in.remove_prefix(1);
    bool empty = false;
    // \& and gaps stand for no character at all, so they cannot fill a character literal.
    if (!readEscape(in, out, empty) || empty) return false;
  } else {
    std::size_t i = 0;
    out = decodeUtf8At(in, i);
    in.remove_prefix(i);
  }
  // Exactly one character may stand between the quotes, so 'ab' fails here at the b.
  if (in.empty() || in[0] != '\'') return false;
  in.remove_prefix(1);
  return true;
}

// `raw(std::string_view)` receives runs of unescaped bytes, `code(char32_t)` escaped
// characters; either answers false to reject the literal.
template <class Raw, class Code>
bool scanStringLiteral(std::string_view& in, Raw&& raw, Code&& code) {
  // in starts after the opening quote
  for (;;) {
    std::size_t n = 0;
    while (n < in.size() && in[n] != '"' && in[n] != '\\') ++n;
    // The run may be empty, as between two adjacent escapes, and is passed on all the same.
    if (!raw(in.substr(0, n))) return false;
    in.remove_prefix(n);
    if (in.empty()) return false;
    if (in[0] == '"') {
      in.remove_prefix(1);
      return true;
    }
    in.remove_prefix(1);
    char32_t c = 0;
    bool empty = false;
    if (!readEscape(in, c, empty)) return false;
    // An empty escape adds nothing but still separates: "\SO\&H" is code 14 followed by H, whereas
    // "\SOH" is the single code 1.
    if (!empty && !code(c)) return false;
  }
}

}  // namespace

bool readStringLiteral(std::string_view& in, std::string& out) {
  return scanStringLiteral(
      in,
      [&](std::string_view bytes) {
        // Appended before the check, so out can hold part of the text when the literal is refused.
        out.append(bytes);
        return isUtf8(bytes);
      },
      [&](char32_t c) {
        // UTF-8 has no encoding for surrogates, so an escape such as \xD800 rejects the literal
        // here, while the u32string overload stores the code as it is.
        if (isSurrogate(c)) return false;
        appendUtf8(out, c);
        return true;
      });
}

bool readStringLiteral(std::string_view& in, std::u32string& out) {
  return scanStringLiteral(
      in,
      [&](std::string_view bytes) {
        // The loop has no increment of its own: decodeUtf8At moves i past each character.
        for (std::size_t i = 0; i < bytes.size();) out.push_back(decodeUtf8At(bytes, i));
        return true;
      },
      [&](char32_t c) {
        out.push_back(c);
        return true;
      });
}

}  // namespace detail

bool lexOne(std::string_view& in, Lexeme& out) {
  in = dropSpaces(in);
  // Clears text and character, so nothing from an earlier lexeme remains in a reused object.
  out = Lexeme{};
  if (in.empty()) {
    // The end of the input counts as success and consumes nothing, so a caller that loops must
    // stop on the kind End, not wait for false.
    out.kind = Lexeme::Kind::End;
    return true;
  }
  const char c = in[0];
  std::size_t n = 1;
  if (isIdentStart(c)) {
    while (n < in.size() && isIdentChar(in[n])) ++n;
    out.kind = Lexeme::Kind::Ident;
  } else if (isDigit(c)) {
    while (n < in.size() && isDigit(in[n])) ++n;
    // Only digits are taken, with no sign or decimal point: 12.5 gives the Number 12 and leaves .5
    // in the input.
    out.kind = Lexeme::Kind::Number;
  } else if (isPuncChar(c)) {
    // n stays 1, so adjacent punctuation characters become separate lexemes, unlike a run of
    // symbol characters.
    out.kind = Lexeme::Kind::Punc;
  } else if (isSymbolChar(c)) {
    while (n < in.size() && isSymbolChar(in[n])) ++n;
    out.kind = Lexeme::Kind::Symbol;
  } else if (c == '\'') {
    std::string_view rest = in.substr(1);
    if (!detail::readCharLiteral(rest, out.character)) return false;
    out.kind = Lexeme::Kind::Char;
    in = rest;
    return true;
  } else if (c == '"') {
    std::string_view rest = in.substr(1);
    if (!detail::readStringLiteral(rest, out.text)) return false;
    out.kind = Lexeme::Kind::String;
    in = rest;
    return true;
  } else {
    return false;
  }
  out.text = std::string(in.substr(0, n));
  in.remove_prefix(n);
  return true;
}

Parser<Lexeme> lexeme() {
  return Parser<Lexeme>([](std::string_view in, int, Sink<Lexeme> k) {
    Lexeme l;
    if (!lexOne(in, l)) return true;
    return k(std::move(l), in);
  });
}

namespace {
// `text` as a whole lexeme: not followed by a character that `continues` it.
Parser<Unit> wholeLexeme(std::string text, bool (*continues)(char) noexcept) {
  return Parser<Unit>([text = std::move(text), continues](std::string_view in, int, Sink<Unit> k) {
    in = dropSpaces(in);
    if (in.substr(0, text.size()) != text) return true;
    in.remove_prefix(text.size());
    // ident("foo") thus rejects foobar, because the b would continue the identifier, but accepts
    // foo at the end of the input.
    if (!in.empty() && continues(in[0])) return true;
    return k(Unit{}, in);
  });
}
}  // namespace

Parser<Unit> ident(std::string name) { return wholeLexeme(std::move(name), isIdentChar); }

Parser<Unit> punc(char c) {
  return Parser<Unit>([c](std::string_view in, int, Sink<Unit> k) {
    in = dropSpaces(in);
    // What follows c is not examined, so the character matches even when the same one comes next.
    if (in.empty() || in[0] != c) return true;
    return k(Unit{}, in.substr(1));
  });
}

Parser<Unit> symbol(std::string s) { return wholeLexeme(std::move(s), isSymbolChar); }

}  // namespace orlith::lex
