#pragma once
#include "orlith/cxx20.hpp"
// Backtracking parsers over text with every result: running a `Parser<T>` on an input
// hands each (result, rest of input) pair to a sink, one after the other. The sink answers
// whether to go on, so a caller can stop after the first N complete parses. Parsers also
// see a precedence (an int read by `prec`, `step`, `reset`, `parens`); the basic parsers
// ignore it.
//
// Results come depth first: a symmetric choice gives its left side's results, then its
// right side's; sequencing gives, for each result of the first parser in order, the results
// of the second. Repetitions and lists run in a loop, so a long input does not deepen the
// stack; only nesting in the grammar does, and nesting past `maxParseDepth` parser frames
// gives no result rather than exhausting the stack.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/unit.hpp"

namespace orlith {

// A borrowed callable `bool(T&&, std::string_view rest)`: true to receive more results.
template <class T>
class Sink {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Sink>)
  Sink(F& f) noexcept  // NOLINT: implicit on purpose
      : obj_(static_cast<void*>(std::addressof(f))), call_([](void* o, T&& x, std::string_view rest) -> bool {
          return (*static_cast<F*>(o))(std::move(x), rest);
        }) {}

  bool operator()(T&& x, std::string_view rest) const { return call_(obj_, std::move(x), rest); }

 private:
  void* obj_;
  bool (*call_)(void*, T&&, std::string_view);
};

// White space: blank, tab, newline, carriage return, form feed, vertical tab.
inline bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

inline std::string_view dropSpaces(std::string_view in) noexcept {
  std::size_t n = 0;
  while (n < in.size() && isSpace(in[n])) ++n;
  return in.substr(n);
}

inline constexpr int maxParseDepth = 4000;

namespace detail {
inline int& parseDepth() noexcept {
  thread_local int depth = 0;
  return depth;
}
struct ParseDepthGuard {
  bool ok;
  ParseDepthGuard() noexcept : ok(++parseDepth() <= maxParseDepth) {}
  ~ParseDepthGuard() { --parseDepth(); }
  ParseDepthGuard(const ParseDepthGuard&) = delete;
  ParseDepthGuard& operator=(const ParseDepthGuard&) = delete;
};

template <class T>
struct ParserImpl {
  virtual ~ParserImpl() = default;
  virtual bool run(std::string_view in, int prec, Sink<T> k) const = 0;
};

template <class T, class F>
struct FnParser final : ParserImpl<T> {
  F f;
  explicit FnParser(F fn) : f(std::move(fn)) {}
  bool run(std::string_view in, int prec, Sink<T> k) const override { return f(in, prec, k); }
};
}  // namespace detail

// A parser of T values. Copies share one immutable implementation.
template <class T>
class Parser {
 public:
  using value_type = T;

  // From `f(std::string_view in, int prec, Sink<T> k) -> bool`, which hands every result
  // to k and returns false as soon as k does.
  template <class F>
    requires std::is_invocable_r_v<bool, const F&, std::string_view, int, Sink<T>>
  explicit Parser(F f) : impl_(std::make_shared<detail::FnParser<T, F>>(std::move(f))) {}

  // Runs on `in` at precedence `prec`; false when the sink asked to stop.
  bool run(std::string_view in, int prec, Sink<T> k) const {
    detail::ParseDepthGuard guard;
    if (!guard.ok) return true;
    return impl_->run(in, prec, k);
  }
  template <class K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, Sink<T>>)
  bool run(std::string_view in, int prec, K&& k) const {
    return run(in, prec, Sink<T>(k));
  }

 private:
  std::shared_ptr<const detail::ParserImpl<T>> impl_;
};

// Every (result, rest) of p on `in`, at most `limit` of them.
template <class T>
std::vector<std::pair<T, std::string_view>> runParser(const Parser<T>& p, std::string_view in, int prec = 0,
                                                       std::size_t limit = static_cast<std::size_t>(-1)) {
  std::vector<std::pair<T, std::string_view>> out;
  if (limit == 0) return out;
  p.run(in, prec, [&](T&& x, std::string_view rest) {
    out.emplace_back(std::move(x), rest);
    return out.size() < limit;
  });
  return out;
}

namespace parse {

template <class T>
Parser<T> pure(T x) {
  return Parser<T>([x = std::move(x)](std::string_view in, int, Sink<T> k) { return k(T(x), in); });
}

template <class T>
Parser<T> failure() {
  return Parser<T>([](std::string_view, int, Sink<T>) { return true; });
}

// f applied to every result.
template <class F, class A, class B = std::invoke_result_t<const F&, A&&>>
Parser<B> map(F f, Parser<A> p) {
  return Parser<B>([f = std::move(f), p = std::move(p)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return k(f(std::move(a)), rest); });
  });
}

// Keeps the results for which `keep(const A&)` holds.
template <class A, class F>
Parser<A> filter(F keep, Parser<A> p) {
  return Parser<A>([keep = std::move(keep), p = std::move(p)](std::string_view in, int prec, Sink<A> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return !keep(std::as_const(a)) || k(std::move(a), rest); });
  });
}

// For each result a of p, the results of f(a), a parser, on the rest.
template <class A, class F, class PB = std::invoke_result_t<const F&, A&&>>
PB bind(Parser<A> p, F f) {
  using B = typename PB::value_type;
  return PB([p = std::move(p), f = std::move(f)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return f(std::move(a)).run(rest, prec, k); });
  });
}

// Pairs of a result of p and a result of q on p's rest.
template <class A, class B>
Parser<std::pair<A, B>> seq(Parser<A> p, Parser<B> q) {
  using R = std::pair<A, B>;
  return Parser<R>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<R> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) {
      return q.run(rest, prec, [&](B&& b, std::string_view rest2) { return k(R(a, std::move(b)), rest2); });
    });
  });
}

// p then q, keeping q's result.
template <class A, class B>
Parser<B> thenRight(Parser<A> p, Parser<B> q) {
  return Parser<B>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&&, std::string_view rest) { return q.run(rest, prec, k); });
  });
}

// p then q, keeping p's result.
template <class A, class B>
Parser<A> thenLeft(Parser<A> p, Parser<B> q) {
  return Parser<A>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<A> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) {
      return q.run(rest, prec, [&](B&&, std::string_view rest2) { return k(A(a), rest2); });
    });
  });
}

// Symmetric choice: every result of p, then every result of q, on the same input.
template <class T>
Parser<T> choice(Parser<T> p, Parser<T> q) {
  return Parser<T>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<T> k) {
    return p.run(in, prec, k) && q.run(in, prec, k);
  });
}

// Left-biased choice: q runs only when p yields no result at all on this input.
template <class T>
Parser<T> leftChoice(Parser<T> p, Parser<T> q) {
  return Parser<T>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<T> k) {
    bool any = false;
    bool more = p.run(in, prec, [&](T&& x, std::string_view rest) {
      any = true;
      return k(std::move(x), rest);
    });
    if (!more) return false;
    return any || q.run(in, prec, k);
  });
}

// At most the first n results of p.
template <class T>
Parser<T> firstN(std::size_t n, Parser<T> p) {
  return Parser<T>([n, p = std::move(p)](std::string_view in, int prec, Sink<T> k) {
    if (n == 0) return true;
    std::size_t seen = 0;
    bool stopped = false;
    p.run(in, prec, [&](T&& x, std::string_view rest) {
      if (!k(std::move(x), rest)) {
        stopped = true;
        return false;
      }
      return ++seen < n;
    });
    return !stopped;
  });
}

// One character (byte) satisfying pred.
template <class F>
Parser<char> satisfy(F pred) {
  return Parser<char>([pred = std::move(pred)](std::string_view in, int, Sink<char> k) {
    if (in.empty() || !pred(in[0])) return true;
    return k(char(in[0]), in.substr(1));
  });
}

inline Parser<char> anyChar() {
  return satisfy([](char) { return true; });
}

inline Parser<char> char_(char c) {
  return satisfy([c](char x) { return x == c; });
}

// Exactly the text s.
inline Parser<std::string> text(std::string s) {
  return Parser<std::string>([s = std::move(s)](std::string_view in, int, Sink<std::string> k) {
    if (in.substr(0, s.size()) != s) return true;
    return k(std::string(s), in.substr(s.size()));
  });
}

// The longest run of characters satisfying pred (possibly empty); one result.
template <class F>
Parser<std::string> munch(F pred) {
  return Parser<std::string>([pred = std::move(pred)](std::string_view in, int, Sink<std::string> k) {
    std::size_t n = 0;
    while (n < in.size() && pred(in[n])) ++n;
    return k(std::string(in.substr(0, n)), in.substr(n));
  });
}

// As munch, but fails on an empty run.
template <class F>
Parser<std::string> munch1(F pred) {
  return Parser<std::string>([pred = std::move(pred)](std::string_view in, int, Sink<std::string> k) {
    std::size_t n = 0;
    while (n < in.size() && pred(in[n])) ++n;
    if (n == 0) return true;
    return k(std::string(in.substr(0, n)), in.substr(n));
  });
}

// Skips white space; always succeeds once.
inline Parser<Unit> skipSpaces() {
  return Parser<Unit>([](std::string_view in, int, Sink<Unit> k) { return k(Unit{}, dropSpaces(in)); });
}

// Succeeds only at the end of the input.
inline Parser<Unit> eof() {
  return Parser<Unit>([](std::string_view in, int, Sink<Unit> k) { return !in.empty() || k(Unit{}, in); });
}

// The rest of the input, without consuming it.
inline Parser<std::string> look() {
  return Parser<std::string>([](std::string_view in, int, Sink<std::string> k) { return k(std::string(in), in); });
}

// All lengths: zero repetitions of p, then one, then two, ... each as a result.
// A repetition that consumes nothing ends that branch, so it cannot loop.
template <class A>
Parser<std::vector<A>> many(Parser<A> p) {
  using V = std::vector<A>;
  return Parser<V>([p = std::move(p)](std::string_view in, int prec, Sink<V> k) {
    std::vector<std::pair<V, std::string_view>> states{{V{}, in}}, next;
    while (!states.empty()) {
      for (auto& [acc, rest] : states)
        if (!k(V(acc), rest)) return false;
      next.clear();
      for (auto& state : states) {
        const V& acc = state.first;
        const std::string_view rest = state.second;
        bool ok = p.run(rest, prec, [&](A&& a, std::string_view r) {
          if (r.size() >= rest.size()) return true;
          V grown = acc;
          grown.push_back(std::move(a));
          next.emplace_back(std::move(grown), r);
          return true;
        });
        if (!ok) return false;
      }
      states.swap(next);
    }
    return true;
  });
}

// All lengths from one repetition up.
template <class A>
Parser<std::vector<A>> many1(Parser<A> p) {
  using V = std::vector<A>;
  return filter([](const V& xs) { return !xs.empty(); }, many(std::move(p)));
}

// Greedy: repeats p while it succeeds, taking p's first result each time, and yields only
// the longest run (never backtracking into a shorter one).
template <class A>
Parser<std::vector<A>> manyGreedy(Parser<A> p) {
  using V = std::vector<A>;
  return Parser<V>([p = std::move(p)](std::string_view in, int prec, Sink<V> k) {
    V acc;
    for (;;) {
      bool got = false;
      p.run(in, prec, [&](A&& a, std::string_view r) {
        if (r.size() >= in.size()) return false;
        acc.push_back(std::move(a));
        in = r;
        got = true;
        return false;
      });
      if (!got) break;
    }
    return k(std::move(acc), in);
  });
}

// The results of p, or `x` without consuming anything (both, as a symmetric choice).
template <class T>
Parser<T> option(T x, Parser<T> p) {
  return choice(std::move(p), pure(std::move(x)));
}

// A recursive parser: `f(self)` builds the parser from a handle to itself.
template <class T, class F>
Parser<T> fix(F f) {
  auto holder = std::make_shared<Parser<T>>(failure<T>());
  std::weak_ptr<Parser<T>> weak = holder;
  Parser<T> self([weak](std::string_view in, int prec, Sink<T> k) {
    auto p = weak.lock();
    return !p || p->run(in, prec, k);
  });
  *holder = f(self);
  return Parser<T>([holder](std::string_view in, int prec, Sink<T> k) { return holder->run(in, prec, k); });
}

// ---- precedences ----

// The current precedence, consuming nothing.
inline Parser<int> currentPrec() {
  return Parser<int>([](std::string_view in, int prec, Sink<int> k) { return k(int(prec), in); });
}

// p at precedence n; fails when the current precedence is above n.
template <class T>
Parser<T> prec(int n, Parser<T> p) {
  return Parser<T>([n, p = std::move(p)](std::string_view in, int cur, Sink<T> k) {
    return cur > n || p.run(in, n, k);
  });
}

// p one precedence level up (an argument position).
template <class T>
Parser<T> step(Parser<T> p) {
  return Parser<T>([p = std::move(p)](std::string_view in, int cur, Sink<T> k) { return p.run(in, cur + 1, k); });
}

// p at precedence 0.
template <class T>
Parser<T> reset(Parser<T> p) {
  return Parser<T>([p = std::move(p)](std::string_view in, int, Sink<T> k) { return p.run(in, 0, k); });
}

// p at precedence n, whatever the current one.
template <class T>
Parser<T> atPrec(int n, Parser<T> p) {
  return Parser<T>([n, p = std::move(p)](std::string_view in, int, Sink<T> k) { return p.run(in, n, k); });
}

// Mandatory parentheses: "(" p ")", p at precedence 0, white space allowed before each.
template <class T>
Parser<T> paren(Parser<T> p) {
  return Parser<T>([p = std::move(p)](std::string_view in, int, Sink<T> k) {
    in = dropSpaces(in);
    if (in.empty() || in[0] != '(') return true;
    return p.run(in.substr(1), 0, [&](T&& x, std::string_view rest) {
      rest = dropSpaces(rest);
      if (rest.empty() || rest[0] != ')') return true;
      return k(std::move(x), rest.substr(1));
    });
  });
}

// Optional parentheses in any number: p as it stands, and inside one more pair of
// parentheses (precedence reset to 0 inside), and so on.
template <class T>
Parser<T> parens(Parser<T> p) {
  struct Optional {
    Parser<T> p;
    bool operator()(std::string_view in, int prec, Sink<T> k) const {
      if (!p.run(in, prec, k)) return false;
      std::string_view s = dropSpaces(in);
      if (s.empty() || s[0] != '(') return true;
      ::orlith::detail::ParseDepthGuard guard;
      if (!guard.ok) return true;
      auto close = [&](T&& x, std::string_view rest) {
        rest = dropSpaces(rest);
        if (rest.empty() || rest[0] != ')') return true;
        return k(std::move(x), rest.substr(1));
      };
      return (*this)(s.substr(1), 0, Sink<T>(close));
    }
  };
  return Parser<T>(Optional{std::move(p)});
}

}  // namespace parse
}  // namespace orlith
