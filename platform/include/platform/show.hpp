#pragma once
// The printing capability: `showsPrec(prec, x, out)` appends x's printed form,
// in parentheses where the precedence asks for them. Lists print as "[a,b,c]";
// characters (and so strings) print as a quoted, escaped string literal.
#include <concepts>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/unit.hpp"
#include "platform/utf8.hpp"

namespace platform {

template <class T>
struct Show;  // specialise with static void showsPrec(int prec, const T&, std::string& out)

template <class T>
concept ShowType = requires(const T& x, std::string& out) { Show<T>::showsPrec(0, x, out); };

template <class T>
void showsPrec(int prec, const T& x, std::string& out) {
  Show<T>::showsPrec(prec, x, out);
}

template <class T>
std::string show(const T& x) {
  std::string out;
  Show<T>::showsPrec(0, x, out);
  return out;
}

namespace detail {

inline constexpr const char* asciiNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",
                                             "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                             "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Appends the escaped form of code point c inside a literal delimited by `quote`.
// A numeric escape followed by a digit, and "\SO" followed by 'H', get "\&" between them,
// so `next` (the following code point, or -1) is needed.
inline void showLitChar(char32_t c, char quote, long next, std::string& out) {
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (c > 127) {
    out += '\\';
    out += std::to_string(static_cast<std::uint32_t>(c));
    if (next >= '0' && next <= '9') out += "\\&";
  } else if (c == 127) {
    out += "\\DEL";
  } else if (c == '\\') {
    out += "\\\\";
  } else if (c >= 32) {
    out += static_cast<char>(c);
  } else {
    out += '\\';
    out += asciiNames[c];
    if (c == 14 && next == 'H') out += "\\&";
  }
}

inline void showLitString(std::u32string_view cps, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < cps.size(); ++i) {
    long next = i + 1 < cps.size() ? static_cast<long>(cps[i + 1]) : -1;
    showLitChar(cps[i], '"', next, out);
  }
  out += '"';
}

template <class T>
inline constexpr bool isCharType = std::same_as<T, char> || std::same_as<T, char32_t>;

}  // namespace detail

// Prints the range [first, last) in T's own list form.
template <class T, class It>
void showList(It first, It last, std::string& out) {
  if constexpr (std::same_as<T, char>) {
    std::string bytes(first, last);
    detail::showLitString(decodeUtf8Lenient(bytes), out);
  } else if constexpr (std::same_as<T, char32_t>) {
    detail::showLitString(std::u32string(first, last), out);
  } else {
    out += '[';
    for (It it = first; it != last; ++it) {
      if (it != first) out += ',';
      Show<T>::showsPrec(0, *it, out);
    }
    out += ']';
  }
}

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !detail::isCharType<T>)
struct Show<T> {
  static void showsPrec(int prec, T x, std::string& out) {
    bool paren = x < 0 && prec > 6;
    if (paren) out += '(';
    out += std::to_string(x);
    if (paren) out += ')';
  }
};

template <>
struct Show<bool> {
  static void showsPrec(int, bool x, std::string& out) { out += x ? "True" : "False"; }
};

template <class C>
  requires detail::isCharType<C>
struct Show<C> {
  static void showsPrec(int, C c, std::string& out) {
    char32_t cp = std::same_as<C, char> ? static_cast<unsigned char>(c) : static_cast<char32_t>(c);
    out += '\'';
    detail::showLitChar(cp, '\'', -1, out);
    out += '\'';
  }
};

template <>
struct Show<std::string> {
  static void showsPrec(int, const std::string& s, std::string& out) { showList<char>(s.begin(), s.end(), out); }
};

template <>
struct Show<Unit> {
  static void showsPrec(int, Unit, std::string& out) { out += "()"; }
};

template <class A, class B>
struct Show<std::pair<A, B>> {
  static void showsPrec(int, const std::pair<A, B>& p, std::string& out) {
    out += '(';
    Show<A>::showsPrec(0, p.first, out);
    out += ',';
    Show<B>::showsPrec(0, p.second, out);
    out += ')';
  }
};

template <class A>
struct Show<std::vector<A>> {
  static void showsPrec(int, const std::vector<A>& xs, std::string& out) { showList<A>(xs.begin(), xs.end(), out); }
};

template <class A>
struct Show<std::optional<A>> {
  static void showsPrec(int prec, const std::optional<A>& x, std::string& out) {
    if (!x) {
      out += "Nothing";
      return;
    }
    if (prec > 10) out += '(';
    out += "Just ";
    Show<A>::showsPrec(11, *x, out);
    if (prec > 10) out += ')';
  }
};

}  // namespace platform
