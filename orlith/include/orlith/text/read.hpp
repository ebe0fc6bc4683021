#pragma once
#include "orlith/cxx20.hpp"
// The parsing capability, the inverse of Show: `Read<T>::readPrec()` is T's parser (at the
// precedence it is run with); a type with a list form of its own (characters: a string
// literal) also gives `readListPrec()`. `readsPrec<T>(d, text)` gives every (value, rest),
// `read<T>(text)` the one value that the whole text (white space around it allowed) reads
// as, and raises ErrorCall otherwise.
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/error.hpp"
#include "orlith/text/lex.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {

template <class T>
struct Read;  // specialise with static Parser<T> readPrec(); optionally readListPrec()

template <class T>
concept ReadType = requires {
  { Read<T>::readPrec() } -> std::same_as<Parser<T>>;
};

inline constexpr const char* readNoParseMessage = "Prelude.read: no parse";
inline constexpr const char* readAmbiguousMessage = "Prelude.read: ambiguous parse";

template <class T>
[[nodiscard]] Parser<T> readPrec() {
  return Read<T>::readPrec();
}

// ---- building blocks for readers ----

// The list form "[a,b,...]" (empty allowed, white space between lexemes), elements read
// by p at precedence 0, in any number of parentheses. The elements are read in a loop,
// so a long list does not deepen the stack.
template <class A>
[[nodiscard]] Parser<std::vector<A>> listOf(Parser<A> p) {
  using V = std::vector<A>;
  auto body = Parser<V>([p = std::move(p)](std::string_view in, int, Sink<V> k) {
    in = dropSpaces(in);
    if (in.empty() || in[0] != '[') return true;
    struct State {
      V acc;
      std::string_view rest;
      bool first;
    };
    std::vector<State> work;
    work.push_back(State{V{}, in.substr(1), true});
    std::vector<std::pair<A, std::string_view>> found;
    while (!work.empty()) {
      State s = std::move(work.back());
      work.pop_back();
      std::string_view r = dropSpaces(s.rest);
      std::optional<std::string_view> elemAt;
      if (s.first) elemAt = r;
      else if (!r.empty() && r[0] == ',') elemAt = r.substr(1);
      if (!r.empty() && r[0] == ']') {
        if (!k(elemAt ? V(s.acc) : std::move(s.acc), r.substr(1))) return false;
      }
      if (!elemAt) continue;
      found.clear();
      bool more = p.run(*elemAt, 0, [&](A&& a, std::string_view rest) {
        found.emplace_back(std::move(a), rest);
        return true;
      });
      if (!more) return false;
      // Pushed in reverse, so the first result is continued first.
      for (std::size_t i = found.size(); i-- > 0;) {
        V acc = i == 0 ? std::move(s.acc) : s.acc;
        acc.push_back(std::move(found[i].first));
        work.push_back(State{std::move(acc), found[i].second, false});
      }
    }
    return true;
  });
  return parse::parens(std::move(body));
}

// A pair "(a,b)", components by pa and pb at precedence 0, in any number of parentheses.
template <class A, class B>
[[nodiscard]] Parser<std::pair<A, B>> pairOf(Parser<A> pa, Parser<B> pb) {
  using R = std::pair<A, B>;
  auto body = Parser<R>([pa = std::move(pa), pb = std::move(pb)](std::string_view in, int, Sink<R> k) {
    return pa.run(in, 0, [&](A&& a, std::string_view rest) {
      rest = dropSpaces(rest);
      if (rest.empty() || rest[0] != ',') return true;
      return pb.run(rest.substr(1), 0, [&](B&& b, std::string_view rest2) { return k(R(A(a), std::move(b)), rest2); });
    });
  });
  return parse::parens(parse::paren(std::move(body)));
}

// The list-of-pairs form "[(a,b),...]".
template <class A, class B>
[[nodiscard]] Parser<std::vector<std::pair<A, B>>> pairListOf(Parser<A> pa, Parser<B> pb) {
  return listOf(pairOf(std::move(pa), std::move(pb)));
}

// A constructor form: any number of parentheses around `p`, which is tried only at
// precedence 10 or below (so at 11 the form needs parentheses).
template <class T>
[[nodiscard]] Parser<T> readData(Parser<T> p) {
  return parse::parens(parse::prec(10, std::move(p)));
}

// "name x" with x read by rp one level up (precedence 11 inside readData), then cons(x).
template <class A, class F, class T = std::invoke_result_t<const F&, A&&>>
[[nodiscard]] Parser<T> readUnaryWith(Parser<A> rp, std::string name, F cons) {
  return parse::thenRight(lex::ident(std::move(name)), parse::map(std::move(cons), parse::step(std::move(rp))));
}

// ---- conversions between parsers and list-of-results readers ----

// Every (value, rest) of p on text at precedence d.
template <class T>
[[nodiscard]] std::vector<std::pair<T, std::string>> toReadS(const Parser<T>& p, int d, std::string_view text) {
  std::vector<std::pair<T, std::string>> out;
  p.run(text, d, [&](T&& x, std::string_view rest) {
    out.emplace_back(std::move(x), std::string(rest));
    return true;
  });
  return out;
}

// A parser from a reader `f(int d, std::string_view text)` giving (value, rest) pairs;
// a rest must be a suffix of the text (others are dropped).
template <class T, class F>
[[nodiscard]] Parser<T> fromReadS(F f) {
  return Parser<T>([f = std::move(f)](std::string_view in, int d, Sink<T> k) {
    for (auto& [x, rest] : f(d, in)) {
      std::string_view r(rest);
      if (r.size() > in.size() || in.substr(in.size() - r.size()) != r) continue;
      if (!k(std::move(x), in.substr(in.size() - r.size()))) return false;
    }
    return true;
  });
}

// ---- the capability's entry points ----

template <class T>
concept HasOwnReadList = requires {
  { Read<T>::readListPrec() } -> std::same_as<Parser<std::vector<T>>>;
};

template <class T>
[[nodiscard]] Parser<std::vector<T>> readListPrec() {
  if constexpr (HasOwnReadList<T>) {
    return Read<T>::readListPrec();
  } else {
    static constinit orlith::BuiltOnce<Parser<std::vector<T>>> p;
    return p.get([] { return listOf(readPrec<T>()); });
  }
}

template <class T>
[[nodiscard]] std::vector<std::pair<T, std::string>> readsPrec(int d, std::string_view text) {
  return toReadS(readPrec<T>(), d, text);
}

template <class T>
[[nodiscard]] std::vector<std::pair<std::vector<T>, std::string>> readList(std::string_view text) {
  return toReadS(readListPrec<T>(), 0, text);
}

// The value that the whole text reads as through p at precedence 0 (white space allowed
// after it); ErrorCall for no reading or more than one.
template <class T>
[[nodiscard]] T readWith(const Parser<T>& p, std::string_view text) {
  std::optional<T> found;
  int count = 0;
  p.run(text, 0, [&](T&& x, std::string_view rest) {
    if (!dropSpaces(rest).empty()) return true;
    if (++count == 1) found.emplace(std::move(x));
    return count < 2;
  });
  if (count == 0) throw ErrorCall(readNoParseMessage);
  if (count > 1) throw ErrorCall(readAmbiguousMessage);
  return std::move(*found);
}

template <class T>
[[nodiscard]] T read(std::string_view text) {
  return readWith(readPrec<T>(), text);
}

// ---- instances ----

namespace detail {
// The decimal integer lexeme at the start of `in` (after white space), with a '-' before
// it only at precedence 6 or below: its sign and magnitude, and `in` moved past it; false
// when there is none or its magnitude does not fit 64 bits.
bool readIntegerLexeme(std::string_view& in, int prec, bool& negative, std::uint64_t& magnitude);

// The integer lexeme as a T; no result when the value does not fit T.
template <class T>
bool readIntegral(std::string_view in, int prec, Sink<T> k) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!readIntegerLexeme(in, prec, negative, magnitude)) return true;
  T value;
  if constexpr (std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    const auto limit = static_cast<std::uint64_t>(static_cast<U>(std::numeric_limits<T>::max())) + (negative ? 1 : 0);
    if (magnitude > limit) return true;
    value = negative ? static_cast<T>(static_cast<T>(0) - static_cast<T>(magnitude - 1) - 1) : static_cast<T>(magnitude);
  } else {
    if (negative && magnitude != 0) return true;
    if (magnitude > std::numeric_limits<T>::max()) return true;
    value = static_cast<T>(magnitude);
  }
  return k(std::move(value), in);
}

template <class T>
[[nodiscard]] Parser<T> integralParser() {
  return parse::parens(Parser<T>([](std::string_view in, int prec, Sink<T> k) { return readIntegral<T>(in, prec, k); }));
}
}  // namespace detail

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char32_t>)
struct Read<T> {
  [[nodiscard]] static Parser<T> readPrec() {
    static constinit orlith::BuiltOnce<Parser<T>> p;
    return p.get([] { return detail::integralParser<T>(); });
  }
};

// The readers of the types below are built once, in the library.

template <>
struct Read<bool> {
  [[nodiscard]] static Parser<bool> readPrec();
};

template <>
struct Read<Unit> {
  [[nodiscard]] static Parser<Unit> readPrec();
};

// Characters: 'c'; a list of them is a string literal (or the bracketed list form).
template <>
struct Read<char32_t> {
  [[nodiscard]] static Parser<char32_t> readPrec();
  [[nodiscard]] static Parser<std::vector<char32_t>> readListPrec();
};

// A char is a byte of UTF-8 text: reading one accepts a character literal below U+0080.
template <>
struct Read<char> {
  [[nodiscard]] static Parser<char> readPrec();
  [[nodiscard]] static Parser<std::vector<char>> readListPrec();
};

template <>
struct Read<std::string> {
  [[nodiscard]] static Parser<std::string> readPrec();
};

template <class A, class B>
struct Read<std::pair<A, B>> {
  [[nodiscard]] static Parser<std::pair<A, B>> readPrec() {
    static constinit orlith::BuiltOnce<Parser<std::pair<A, B>>> p;
    return p.get([] { return pairOf(orlith::readPrec<A>(), orlith::readPrec<B>()); });
  }
};

template <class A>
struct Read<std::vector<A>> {
  [[nodiscard]] static Parser<std::vector<A>> readPrec() { return readListPrec<A>(); }
};

// "Nothing", or "Just x" with x at precedence 11.
template <class A>
struct Read<std::optional<A>> {
  [[nodiscard]] static Parser<std::optional<A>> readPrec() {
    using O = std::optional<A>;
    static constinit orlith::BuiltOnce<Parser<O>> p;
    return p.get([] {
      return parse::parens(parse::choice(
          parse::map([](Unit) { return O{}; }, lex::ident("Nothing")),
          parse::prec(10, readUnaryWith(orlith::readPrec<A>(), "Just", [](A&& x) { return O(std::move(x)); }))));
    });
  }
};

}  // namespace orlith
