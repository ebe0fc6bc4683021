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
// of the second. Repetitions, lists and optional parentheses run in a loop, so a long input
// does not deepen the stack; only nesting in the grammar does. Nesting past `maxParseDepth`
// parser frames (each pair of optional parentheses counting as one) gives no result. The
// stack is measured as well: a parse that comes near the end of the stack it runs on (the
// thread's, or the signal alternate stack of a handler, as withStackRoom tells) goes on
// on a large stack of its own, so small thread stacks and large sanitizer frames give the
// same results as any other thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/lifetime.hpp"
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
[[nodiscard]] inline bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Small enough to be inlined wherever a lexeme starts (substr's range check, which
// cannot fail here, made the compiler call it instead).
[[nodiscard]] inline std::string_view dropSpaces(std::string_view in) noexcept {
  std::size_t n = 0;
  while (n < in.size() && isSpace(in[n])) ++n;
  in.remove_prefix(n);
  return in;
}

inline constexpr int maxParseDepth = 4000;

namespace detail {

// The stack a parse moves to when its thread's runs short: enough for maxParseDepth frames
// in any build (address space reserved, pages used only as touched).
inline constexpr std::size_t parseStackBytes = std::size_t{256} << 20;

struct ParseMemo;

// What a thread knows of the parse it is running.
struct ParseThread {
  int depth = 0;                // parser calls under way
  ParseMemo* memo = nullptr;    // see parens
};

// This thread's, one for the whole program (in liborlith.so). Constant-initialized and
// without a destructor: usable all through the thread's life, also from destructors
// that run after the thread's other thread-locals are gone.
[[nodiscard]] ParseThread& sharedParseThread() noexcept;
[[nodiscard]] inline ParseThread& parseThread() noexcept { return threadShared<&sharedParseThread>(); }

// Runs again(state) on a stack of parseStackBytes, carrying this thread's parse state
// (depth and memo) over.
bool continueOnParseStack(const ParseThread& t, bool (*again)(void*), void* state);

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
    detail::ParseThread& t = detail::parseThread();
    if (t.depth >= maxParseDepth) return true;
    // Short of stack, the parse goes on on a stack of its own (as withStackRoom tells,
    // with the parse's state carried over).
    switch (detail::stackPlace(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)))) {
      case detail::StackPlace::roomy:
        return runHere(t, in, prec, k);
      case detail::StackPlace::cramped:
        return runOnParseStack(t, in, prec, k);
      case detail::StackPlace::offThreadStack:
        break;
    }
    return runOffThreadStack(t, in, prec, k);
  }
  template <class K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, Sink<T>>)
  bool run(std::string_view in, int prec, K&& k) const {
    return run(in, prec, Sink<T>(k));
  }

 private:
  bool runHere(detail::ParseThread& t, std::string_view in, int prec, Sink<T> k) const {
    ++t.depth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{t.depth};
    return impl_->run(in, prec, k);
  }
  bool runOnParseStack(const detail::ParseThread& t, std::string_view in, int prec, Sink<T> k) const {
    struct Again {
      const Parser* self;
      std::string_view in;
      int prec;
      Sink<T> k;
      static bool call(void* a) {
        auto* g = static_cast<Again*>(a);
        return g->self->run(g->in, g->prec, g->k);
      }
    } again{this, in, prec, k};
    return detail::continueOnParseStack(t, &Again::call, &again);
  }
  // A call whose frame lies off the thread's own stack, in a frame of its own, so that
  // calls on the thread's stack keep no OffStackStep.
  [[gnu::noinline]] bool runOffThreadStack(detail::ParseThread& t, std::string_view in, int prec, Sink<T> k) const {
    detail::OffStackStep step;
    if (!step.hasRoom()) return runOnParseStack(t, in, prec, k);
    return runHere(t, in, prec, k);
  }

  std::shared_ptr<const detail::ParserImpl<T>> impl_;
};

// Every (result, rest) of p on `in`, at most `limit` of them.
template <class T>
[[nodiscard]] std::vector<std::pair<T, std::string_view>> runParser(const Parser<T>& p, std::string_view in, int prec = 0,
                                                       std::size_t limit = static_cast<std::size_t>(-1)) {
  std::vector<std::pair<T, std::string_view>> out;
  if (limit == 0) return out;
  p.run(in, prec, [&](T&& x, std::string_view rest) {
    out.emplace_back(std::move(x), rest);
    return out.size() < limit;
  });
  return out;
}

namespace detail {

// Results of optional parentheses kept while the outermost deep use of them runs (see
// Parens below). Entries are about positions in one text, named by their address: only
// suffixes of that text are looked up, and the text outlives the memo. The results of an
// entry are a run of `items`; a table with open addressing finds an entry by parser and
// position.
struct ParseMemo {
  using Item = std::pair<std::shared_ptr<const void>, std::string_view>;
  struct Range {
    std::uint32_t first = 0, count = 0;
  };
  // The table and the items, kept per thread and reused (see the library's source).
  struct Store;

  std::uintptr_t begin;
  std::uintptr_t end;
  std::unique_ptr<Store> store;
  std::vector<Item>& items;
  std::size_t used = 0;

  explicit ParseMemo(std::string_view text);
  ~ParseMemo();
  ParseMemo(const ParseMemo&) = delete;
  ParseMemo& operator=(const ParseMemo&) = delete;

  [[nodiscard]] bool covers(std::string_view s) const noexcept {
    const auto b = reinterpret_cast<std::uintptr_t>(s.data());
    return b >= begin && b + s.size() == end;
  }

  // The results of (parser, position); null when there is no entry.
  [[nodiscard]] const Range* find(const void* parser, const char* at) noexcept;

  // The entry's range; an entry already there stays.
  Range add(const void* parser, const char* at, Range range);

  // Enters the results at (parser, at): `found`, then those of `below` (the level inside
  // one more pair of parentheses) that one ")" closes. A left-recursive parser may have
  // filled this position meanwhile: the first entry stays.
  Range record(const void* parser, const char* at, std::vector<Item>&& found, std::optional<Range> below);

  // Keeps `owner` alive while the memo lasts, so that its address, which keys entries,
  // is not reused; the last two are looked at for a repeat.
  void keep(const std::shared_ptr<const void>& owner);
};

// Skips white space and one "(": the text inside, if there is one.
[[nodiscard]] inline std::optional<std::string_view> openParen(std::string_view in) noexcept {
  in = dropSpaces(in);
  if (in.empty() || in[0] != '(') return std::nullopt;
  return in.substr(1);
}

// Skips white space and one ")"; false when there is none.
inline bool closeParen(std::string_view& rest) noexcept {
  rest = dropSpaces(rest);
  if (rest.empty() || rest[0] != ')') return false;
  rest.remove_prefix(1);
  return true;
}

// The thread's parser depth set to `depth` for a scope.
struct DepthAt {
  ParseThread& t;
  int saved;
  DepthAt(ParseThread& thread, int depth) noexcept : t(thread), saved(thread.depth) { t.depth = depth; }
  ~DepthAt() { t.depth = saved; }
  DepthAt(const DepthAt&) = delete;
  DepthAt& operator=(const DepthAt&) = delete;
};

// Optional parentheses around p (parse::parens). Level m is p inside m pairs, at
// precedence 0 from level 1 on, and counts as m parser frames; levels run in a loop.
//
// Trying p at every level costs little when p fails at once on "(". When p takes
// parentheses itself (a pair "(a,b)" whose a has optional parentheses of its own, or a
// grammar that nests through them), each level's p walks down all the levels below it
// again, which is quadratic in the nesting or worse. So where two or more levels follow,
// the results at precedence 0 are worked out per position, deepest first, and kept for as
// long as the outermost such call runs: at(o) = p at o, then at(o') with one ")" closed
// after each, where o' is the text after the "(" at the start of o. Later calls at those
// positions, from p at the levels above or from elsewhere, find them there.
template <class T>
struct Parens {
  using Range = ParseMemo::Range;
  static constexpr std::size_t memoLevels = 2;

  Parser<T> p;
  std::shared_ptr<const char> id = std::make_shared<const char>('(');

  bool operator()(std::string_view in, int prec, Sink<T> k) const {
    ParseThread& t = parseThread();
    const int base = t.depth;
    ParseMemo* const active = t.memo && t.memo->covers(in) ? t.memo : nullptr;
    if (active && prec == 0) {
      if (const Range* known = active->find(id.get(), in.data())) return emit(*active, *known, 0, k);
    }
    const std::optional<std::string_view> first = openParen(in);
    auto allowed = [&](std::size_t level) { return base + static_cast<long long>(level) < maxParseDepth; };
    std::size_t levels = 0;
    for (auto at = first; at && levels < memoLevels && allowed(levels + 1); at = openParen(*at)) ++levels;
    if (levels < memoLevels) {
      if (!p.run(in, prec, k)) return false;
      if (levels == 0) return true;
      DepthAt depth(t, base + 1);
      auto close = [&](T&& x, std::string_view rest) { return !closeParen(rest) || k(std::move(x), rest); };
      return p.run(*first, 0, Sink<T>(close));
    }

    std::optional<ParseMemo> own;
    struct Restore {
      ParseThread& t;
      ParseMemo* saved;
      ~Restore() { t.memo = saved; }
    } restore{t, t.memo};
    if (!active) {
      own.emplace(in);
      t.memo = &*own;
    }
    ParseMemo& memo = *t.memo;
    memo.keep(id);
    if (prec != 0 && !p.run(in, prec, k)) return false;
    // The positions inside each further "(", down to the first whose results are known.
    std::vector<std::string_view> opens;
    std::optional<Range> below;
    for (auto at = first; at && allowed(opens.size() + 1); at = openParen(*at)) {
      if (const Range* known = memo.find(id.get(), at->data())) {
        below = *known;
        break;
      }
      opens.push_back(*at);
    }
    for (std::size_t m = opens.size(); m >= 1; --m) below = compute(memo, t, base + static_cast<int>(m), opens[m - 1], below);
    if (prec == 0) return emit(memo, compute(memo, t, base, in, below), 0, k);
    return !below || emit(memo, *below, 1, k);
  }

  // Each result of `range` with `closes` more ")" after it.
  static bool emit(const ParseMemo& memo, Range range, int closes, Sink<T> k) {
    for (std::size_t i = range.first; i < range.first + range.count; ++i) {
      std::string_view r = memo.items[i].second;
      bool closed = true;
      for (int c = 0; c < closes && closed; ++c) closed = closeParen(r);
      // k may add entries, and so move the items: the value is copied out first.
      if (closed && !k(T(*static_cast<const T*>(memo.items[i].first.get())), r)) return false;
    }
    return true;
  }

  // at(o) for o = `at`, given at() of the level below (none past the deepest).
  Range compute(ParseMemo& memo, ParseThread& t, int depth, std::string_view at, std::optional<Range> below) const {
    std::vector<ParseMemo::Item> found;
    {
      DepthAt d(t, depth);
      p.run(at, 0, [&](T&& x, std::string_view rest) {
        found.emplace_back(std::make_shared<const T>(std::move(x)), rest);
        return true;
      });
    }
    return memo.record(id.get(), at.data(), std::move(found), below);
  }
};

}  // namespace detail

namespace parse {

template <class T>
[[nodiscard]] Parser<T> pure(T x) {
  return Parser<T>([x = std::move(x)](std::string_view in, int, Sink<T> k) { return k(T(x), in); });
}

template <class T>
[[nodiscard]] Parser<T> failure() {
  return Parser<T>([](std::string_view, int, Sink<T>) { return true; });
}

// f applied to every result.
template <class F, class A, class B = std::invoke_result_t<const F&, A&&>>
[[nodiscard]] Parser<B> map(F f, Parser<A> p) {
  return Parser<B>([f = std::move(f), p = std::move(p)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return k(f(std::move(a)), rest); });
  });
}

// Keeps the results for which `keep(const A&)` holds.
template <class A, class F>
[[nodiscard]] Parser<A> filter(F keep, Parser<A> p) {
  return Parser<A>([keep = std::move(keep), p = std::move(p)](std::string_view in, int prec, Sink<A> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return !keep(std::as_const(a)) || k(std::move(a), rest); });
  });
}

// For each result a of p, the results of f(a), a parser, on the rest.
template <class A, class F, class PB = std::invoke_result_t<const F&, A&&>>
[[nodiscard]] PB bind(Parser<A> p, F f) {
  using B = typename PB::value_type;
  return PB([p = std::move(p), f = std::move(f)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) { return f(std::move(a)).run(rest, prec, k); });
  });
}

// Pairs of a result of p and a result of q on p's rest.
template <class A, class B>
[[nodiscard]] Parser<std::pair<A, B>> seq(Parser<A> p, Parser<B> q) {
  using R = std::pair<A, B>;
  return Parser<R>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<R> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) {
      return q.run(rest, prec, [&](B&& b, std::string_view rest2) { return k(R(a, std::move(b)), rest2); });
    });
  });
}

// p then q, keeping q's result.
template <class A, class B>
[[nodiscard]] Parser<B> thenRight(Parser<A> p, Parser<B> q) {
  return Parser<B>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<B> k) {
    return p.run(in, prec, [&](A&&, std::string_view rest) { return q.run(rest, prec, k); });
  });
}

// p then q, keeping p's result.
template <class A, class B>
[[nodiscard]] Parser<A> thenLeft(Parser<A> p, Parser<B> q) {
  return Parser<A>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<A> k) {
    return p.run(in, prec, [&](A&& a, std::string_view rest) {
      return q.run(rest, prec, [&](B&&, std::string_view rest2) { return k(A(a), rest2); });
    });
  });
}

// Symmetric choice: every result of p, then every result of q, on the same input.
template <class T>
[[nodiscard]] Parser<T> choice(Parser<T> p, Parser<T> q) {
  return Parser<T>([p = std::move(p), q = std::move(q)](std::string_view in, int prec, Sink<T> k) {
    return p.run(in, prec, k) && q.run(in, prec, k);
  });
}

// Left-biased choice: q runs only when p yields no result at all on this input.
template <class T>
[[nodiscard]] Parser<T> leftChoice(Parser<T> p, Parser<T> q) {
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
[[nodiscard]] Parser<T> firstN(std::size_t n, Parser<T> p) {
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
[[nodiscard]] Parser<char> satisfy(F pred) {
  return Parser<char>([pred = std::move(pred)](std::string_view in, int, Sink<char> k) {
    if (in.empty() || !pred(in[0])) return true;
    return k(char(in[0]), in.substr(1));
  });
}

// Any one character.
[[nodiscard]] Parser<char> anyChar();

// The character c.
[[nodiscard]] Parser<char> char_(char c);

// Exactly the text s.
[[nodiscard]] Parser<std::string> text(std::string s);

// The longest run of characters satisfying pred (possibly empty); one result.
template <class F>
[[nodiscard]] Parser<std::string> munch(F pred) {
  return Parser<std::string>([pred = std::move(pred)](std::string_view in, int, Sink<std::string> k) {
    std::size_t n = 0;
    while (n < in.size() && pred(in[n])) ++n;
    return k(std::string(in.substr(0, n)), in.substr(n));
  });
}

// As munch, but fails on an empty run.
template <class F>
[[nodiscard]] Parser<std::string> munch1(F pred) {
  return Parser<std::string>([pred = std::move(pred)](std::string_view in, int, Sink<std::string> k) {
    std::size_t n = 0;
    while (n < in.size() && pred(in[n])) ++n;
    if (n == 0) return true;
    return k(std::string(in.substr(0, n)), in.substr(n));
  });
}

// Skips white space; always succeeds once.
[[nodiscard]] Parser<Unit> skipSpaces();

// Succeeds only at the end of the input.
[[nodiscard]] Parser<Unit> eof();

// The rest of the input, without consuming it.
[[nodiscard]] Parser<std::string> look();

// All lengths: zero repetitions of p, then one, then two, ... each as a result.
// A repetition that consumes nothing ends that branch, so it cannot loop.
template <class A>
[[nodiscard]] Parser<std::vector<A>> many(Parser<A> p) {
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
[[nodiscard]] Parser<std::vector<A>> many1(Parser<A> p) {
  using V = std::vector<A>;
  return filter([](const V& xs) { return !xs.empty(); }, many(std::move(p)));
}

// Greedy: repeats p while it succeeds, taking p's first result each time, and yields only
// the longest run (never backtracking into a shorter one).
template <class A>
[[nodiscard]] Parser<std::vector<A>> manyGreedy(Parser<A> p) {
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
[[nodiscard]] Parser<T> option(T x, Parser<T> p) {
  return choice(std::move(p), pure(std::move(x)));
}

// A recursive parser: `f(self)` builds the parser from a handle to itself.
template <class T, class F>
[[nodiscard]] Parser<T> fix(F f) {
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
[[nodiscard]] Parser<int> currentPrec();

// p at precedence n; fails when the current precedence is above n.
template <class T>
[[nodiscard]] Parser<T> prec(int n, Parser<T> p) {
  return Parser<T>([n, p = std::move(p)](std::string_view in, int cur, Sink<T> k) {
    return cur > n || p.run(in, n, k);
  });
}

// p one precedence level up (an argument position).
template <class T>
[[nodiscard]] Parser<T> step(Parser<T> p) {
  return Parser<T>([p = std::move(p)](std::string_view in, int cur, Sink<T> k) { return p.run(in, cur + 1, k); });
}

// p at precedence 0.
template <class T>
[[nodiscard]] Parser<T> reset(Parser<T> p) {
  return Parser<T>([p = std::move(p)](std::string_view in, int, Sink<T> k) { return p.run(in, 0, k); });
}

// p at precedence n, whatever the current one.
template <class T>
[[nodiscard]] Parser<T> atPrec(int n, Parser<T> p) {
  return Parser<T>([n, p = std::move(p)](std::string_view in, int, Sink<T> k) { return p.run(in, n, k); });
}

// Mandatory parentheses: "(" p ")", p at precedence 0, white space allowed before each.
template <class T>
[[nodiscard]] Parser<T> paren(Parser<T> p) {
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
// parentheses (precedence reset to 0 inside), and so on. Results come by the number of
// pairs around p, fewest first, each number in p's order.
template <class T>
[[nodiscard]] Parser<T> parens(Parser<T> p) {
  return Parser<T>(::orlith::detail::Parens<T>{std::move(p)});
}

}  // namespace parse
}  // namespace orlith
