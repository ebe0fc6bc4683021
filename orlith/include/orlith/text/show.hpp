#pragma once
#include "orlith/cxx20.hpp"
// The printing capability: `showsPrec(prec, x, out)` appends x's printed form,
// in parentheses where the precedence asks for them. Lists print as "[a,b,c]";
// characters (and so strings) print as a quoted, escaped string literal.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/unit.hpp"
#include "orlith/text/utf8.hpp"

namespace orlith {

template <class T>
struct Show;  // specialise with static void showsPrec(int prec, const T&, std::string& out)

template <class T>
concept ShowType = requires(const T& x, std::string& out) { Show<T>::showsPrec(0, x, out); };

template <class T>
void showsPrec(int prec, const T& x, std::string& out) {
  Show<T>::showsPrec(prec, x, out);
}

template <class T>
[[nodiscard]] std::string show(const T& x) {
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

// The list printer: "[" items separated by "," "]", each item printed by
// `showItem(const A&, std::string&)`.
template <class It, class F>
void showListWith(F&& showItem, It first, It last, std::string& out) {
  out += '[';
  for (It it = first; it != last; ++it) {
    if (it != first) out += ',';
    showItem(*it, out);
  }
  out += ']';
}

template <class A, class F>
void showListWith(F&& showItem, const std::vector<A>& xs, std::string& out) {
  showListWith(showItem, xs.begin(), xs.end(), out);
}

// Types with a list form of their own give Show<T> a member
// `template <class It> static void showList(It first, It last, std::string& out)`.
template <class T, class It>
concept HasOwnShowList = requires(It first, std::string& out) { Show<T>::showList(first, first, out); };

// Prints the range [first, last) in T's own list form: the type's `showList` when it
// has one (characters print as a string literal), else the list printer over showsPrec 0.
template <class T, class It>
void showList(It first, It last, std::string& out) {
  if constexpr (HasOwnShowList<T, It>) {
    Show<T>::showList(first, last, out);
  } else {
    showListWith([](const T& x, std::string& o) { Show<T>::showsPrec(0, x, o); }, first, last, out);
  }
}

template <class T>
void showList(const std::vector<T>& xs, std::string& out) {
  showList<T>(xs.begin(), xs.end(), out);
}

// Appends `body(out)` in parentheses when `paren` holds.
template <class F>
void showParen(bool paren, std::string& out, F&& body) {
  if (paren) out += '(';
  body(out);
  if (paren) out += ')';
}

// A constructor applied to one argument: "name x", the argument at precedence 11,
// the whole in parentheses above precedence 10. `sp` is (int, const A&, std::string&).
template <class SP, class A>
void showsUnaryWith(SP&& sp, std::string_view name, int prec, const A& x, std::string& out) {
  showParen(prec > 10, out, [&](std::string& o) {
    o += name;
    o += ' ';
    sp(11, x, o);
  });
}

// Lifted printers: element printers `sp(int, const A&, std::string&)` and list printers
// `sl(const std::vector<A>&, std::string&)` are passed in instead of taken from Show.
// A pair (anything with .first and .second) prints as "(a,b)", both at precedence 0.
template <class SPA, class SPB, class P>
void showPairWith(SPA&& spa, SPB&& spb, const P& p, std::string& out) {
  out += '(';
  spa(0, p.first, out);
  out += ',';
  spb(0, p.second, out);
  out += ')';
}

// A list of pairs, "[(a,b),(c,d)]", components by spa and spb at precedence 0.
template <class SPA, class SPB, class It>
void showPairListWith(SPA&& spa, SPB&& spb, It first, It last, std::string& out) {
  showListWith([&](const auto& p, std::string& o) { showPairWith(spa, spb, p, o); }, first, last, out);
}

// Lists print through the element type's list printer.
template <class SP, class SL, class A>
void liftShowsPrecVector(SP&&, SL&& sl, int, const std::vector<A>& xs, std::string& out) {
  sl(xs, out);
}

template <class SP, class SL, class A>
void liftShowsPrecOptional(SP&& sp, SL&&, int prec, const std::optional<A>& x, std::string& out) {
  if (!x) {
    out += "Nothing";
    return;
  }
  showsUnaryWith(sp, "Just", prec, *x, out);
}

// Signed integers: decimal, negative ones in parentheses above precedence 6.
template <class T>
  requires std::integral<T>
void showsInteger(int prec, T x, std::string& out) {
  const bool paren = x < 0 && prec > 6;
  if (paren) out += '(';
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, res.ptr);
  if (paren) out += ')';
}

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !detail::isCharType<T>)
struct Show<T> {
  static void showsPrec(int prec, T x, std::string& out) { showsInteger(prec, x, out); }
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
  // A list of characters prints as a string literal.
  template <class It>
  static void showList(It first, It last, std::string& out) {
    if constexpr (std::same_as<C, char>) {
      std::string bytes(first, last);
      detail::showLitString(decodeUtf8Lenient(bytes), out);
    } else {
      detail::showLitString(std::u32string(first, last), out);
    }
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
    showPairWith(Show<A>::showsPrec, Show<B>::showsPrec, p, out);
  }
};

template <class A>
struct Show<std::vector<A>> {
  static void showsPrec(int, const std::vector<A>& xs, std::string& out) { showList<A>(xs.begin(), xs.end(), out); }
};

template <class A>
struct Show<std::optional<A>> {
  static void showsPrec(int prec, const std::optional<A>& x, std::string& out) {
    liftShowsPrecOptional(Show<A>::showsPrec, [](const std::vector<A>& xs, std::string& o) { showList(xs, o); },
                          prec, x, out);
  }
};

}  // namespace orlith
