#pragma once
#include "orlith/cxx20.hpp"
// Bidirectional formats: one description gives a printer and a parser.
//
//   auto day   = kelvane::integerFormat<std::int64_t>(kelvane::SignOption::NoSign, 2);
//   auto month = kelvane::clipFormat<std::int64_t>({1, 12}, kelvane::integerFormat<std::int64_t>(NoSign, 2));
//   auto md    = kelvane::pairOf(kelvane::keepLeft(month, kelvane::literalFormat("-")), day);
//   kelvane::formatShow(md, {3, 7});                                 // "03-07"
//   kelvane::formatParseM<orlith::OptionalK>(md, "03-07");         // optional Lazy of the pair (3, 7)
//
// A `Format<T>` holds a printer (appends T's text to a buffer, or answers that the value
// has no text) and a backtracking parser (`orlith::Parser`) whose results are
// `Parsed<T>`: a value, or the failure its computation raised, kept and raised when the
// value is used. Building a format allocates; printing and parsing allocate nothing per
// combinator step beyond the values themselves.
//
// Combinators work on any capable type through the traits `IsoVariant<K>`, `Summish<K>`
// and `Productish<K>` on its kind tag (`FormatK` for formats): `isoMap`, `eitherOf`,
// `pairOf`, `keepLeft`, `keepRight`, `pVoid`, `pUnit`.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "orlith/value/either.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/unit.hpp"

namespace kelvane {

enum class SignOption { NoSign, NegSign, PosNegSign };

// ---- parse results ----

// A parsed value, or the failure that computing it raised. `get()` gives the value or
// raises the failure; `toLazy()` hands it on as a deferred value that does the same.
template <class T>
class Parsed {
 public:
  static Parsed ok(T v) { return Parsed(std::in_place_index<0>, std::move(v)); }
  static Parsed failure(std::exception_ptr e) { return Parsed(std::in_place_index<1>, std::move(e)); }
  // f() as a parsed value: what it throws is kept, not raised.
  template <class F>
  static Parsed compute(F&& f) {
    try {
      return ok(std::invoke(f));
    } catch (...) {
      return failure(std::current_exception());
    }
  }

  bool failed() const noexcept { return v_.index() == 1; }
  const T& get() const {
    if (const auto* e = std::get_if<1>(&v_)) std::rethrow_exception(*e);
    return std::get<0>(v_);
  }
  std::exception_ptr error() const noexcept { return failed() ? std::get<1>(v_) : nullptr; }

  orlith::Lazy<T> toLazy() && {
    if (auto* e = std::get_if<1>(&v_)) return orlith::Lazy<T>::defer([e = *e]() -> T { std::rethrow_exception(e); });
    return orlith::Lazy<T>::value(std::move(std::get<0>(v_)));
  }

  // The value mapped through f, or this failure; what f throws is kept.
  template <class F, class B = std::decay_t<std::invoke_result_t<F&, const T&>>>
  Parsed<B> then(F&& f) const {
    if (const auto* e = std::get_if<1>(&v_)) return Parsed<B>::failure(*e);
    return Parsed<B>::compute([&] { return std::invoke(f, std::get<0>(v_)); });
  }

 private:
  template <std::size_t I, class A>
  Parsed(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
  std::variant<T, std::exception_ptr> v_;
};

// ---- printers ----

namespace detail {
template <class A>
struct PrinterImpl {
  explicit PrinterImpl(bool reads) : readsArg(reads) {}
  virtual ~PrinterImpl() = default;
  // Appends the text of *x to out and answers true, or answers false. x is null only
  // for a printer that does not read its argument.
  virtual bool print(const A* x, std::string& out) const = 0;
  const bool readsArg;
};
template <class A, class F>
struct FnPrinter final : PrinterImpl<A> {
  FnPrinter(bool reads, F fn) : PrinterImpl<A>(reads), f(std::move(fn)) {}
  bool print(const A* x, std::string& out) const override { return f(x, out); }
  F f;
};
}  // namespace detail

// A partial printer of A values. Copies share one immutable implementation.
template <class A>
class Printer {
 public:
  // From `f(const A* x, std::string& out) -> bool`; `readsArg` false promises that f never
  // looks at x (it may then be called with a null x).
  template <class F>
  static Printer make(bool readsArg, F f) {
    return Printer(std::make_shared<const detail::FnPrinter<A, F>>(readsArg, std::move(f)));
  }

  bool readsArg() const noexcept { return impl_->readsArg; }
  // Appends x's text; on failure out is left as it was.
  bool print(const A* x, std::string& out) const {
    const std::size_t mark = out.size();
    if (impl_->print(x, out)) return true;
    out.resize(mark);
    return false;
  }

 private:
  explicit Printer(std::shared_ptr<const detail::PrinterImpl<A>> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const detail::PrinterImpl<A>> impl_;
};

// ---- the format record ----

template <class T>
struct Format {
  using value_type = T;
  Printer<T> printer;
  orlith::Parser<Parsed<T>> parser;

  // The text of x, or nothing when the format cannot represent x.
  std::optional<std::string> formatShowM(const T& x) const {
    std::string out;
    if (!printer.print(&x, out)) return std::nullopt;
    return out;
  }
  const orlith::Parser<Parsed<T>>& formatReadP() const noexcept { return parser; }
};

template <class T>
std::optional<std::string> formatShowM(const Format<T>& f, const T& x) {
  return f.formatShowM(x);
}
template <class T>
const orlith::Parser<Parsed<T>>& formatReadP(const Format<T>& f) {
  return f.parser;
}

// A format from a printer function `showM(const T&) -> std::optional<std::string>` and a
// parser of parsed values.
template <class T, class F>
Format<T> MkFormat(F showM, orlith::Parser<Parsed<T>> readP) {
  return {Printer<T>::make(true,
                           [showM = std::move(showM)](const T* x, std::string& out) {
                             std::optional<std::string> s = std::invoke(showM, *x);
                             if (!s) return false;
                             out += *s;
                             return true;
                           }),
          std::move(readP)};
}

struct FormatK {
  template <class A>
  using type = Format<A>;
};

// ---- capabilities ----

template <class K>
struct IsoVariant;  // static K<B> isoMap(forward A->B, backward B->A, K<A>)
template <class K>
struct Summish;  // IsoVariant, pVoid<>(), eitherOf(K<A>, K<B>) -> K<Either<A, B>>
template <class K>
struct Productish;  // IsoVariant, pUnit(), pairOf(K<A>, K<B>) -> K<pair<A, B>>; keepLeft/keepRight optional

// The kind tag and argument of a capable value's type.
template <class FA>
struct KindOf;
template <class A>
struct KindOf<Format<A>> {
  using kind = FormatK;
  using arg = A;
};
template <class FA>
using KindTag = typename KindOf<std::remove_cvref_t<FA>>::kind;

template <class F, class G, class FA>
auto isoMap(F forward, G backward, const FA& fa) {
  return IsoVariant<KindTag<FA>>::isoMap(std::move(forward), std::move(backward), fa);
}
template <class K>
auto pVoid() {
  return Summish<K>::pVoid();
}
template <class FA, class FB>
auto eitherOf(const FA& a, const FB& b) {
  return Summish<KindTag<FA>>::eitherOf(a, b);
}
template <class K>
auto pUnit() {
  return Productish<K>::pUnit();
}
template <class FA, class FB>
auto pairOf(const FA& a, const FB& b) {
  return Productish<KindTag<FA>>::pairOf(a, b);
}

// The unit-format combinators: the capability's own where it has them, otherwise the
// pair format mapped onto one side.
template <class FU, class FA>
auto keepRight(const FU& u, const FA& a) {
  using K = KindTag<FA>;
  if constexpr (requires { Productish<K>::keepRight(u, a); }) {
    return Productish<K>::keepRight(u, a);
  } else {
    using A = typename KindOf<FA>::arg;
    return IsoVariant<K>::isoMap([](const std::pair<orlith::Unit, A>& p) { return p.second; },
                                 [](const A& x) { return std::pair<orlith::Unit, A>(orlith::Unit{}, x); },
                                 Productish<K>::pairOf(u, a));
  }
}
template <class FA, class FU>
auto keepLeft(const FA& a, const FU& u) {
  using K = KindTag<FA>;
  if constexpr (requires { Productish<K>::keepLeft(a, u); }) {
    return Productish<K>::keepLeft(a, u);
  } else {
    using A = typename KindOf<FA>::arg;
    return IsoVariant<K>::isoMap([](const std::pair<A, orlith::Unit>& p) { return p.first; },
                                 [](const A& x) { return std::pair<A, orlith::Unit>(x, orlith::Unit{}); },
                                 Productish<K>::pairOf(a, u));
  }
}

template <>
struct IsoVariant<FormatK> {
  template <class F, class G, class A, class B = std::decay_t<std::invoke_result_t<F&, const A&>>>
  static Format<B> isoMap(F forward, G backward, const Format<A>& fa) {
    Printer<A> inner = fa.printer;
    const bool reads = inner.readsArg();
    auto printer = Printer<B>::make(reads, [inner, backward = std::move(backward)](const B* b, std::string& out) {
      if (!inner.readsArg()) return inner.print(nullptr, out);
      const A a = std::invoke(backward, *b);
      return inner.print(&a, out);
    });
    orlith::Parser<Parsed<A>> p = fa.parser;
    auto parser = orlith::Parser<Parsed<B>>(
        [p, forward = std::move(forward)](std::string_view in, int prec, orlith::Sink<Parsed<B>> k) {
          return p.run(in, prec, [&](Parsed<A>&& a, std::string_view rest) { return k(a.then(forward), rest); });
        });
    return {std::move(printer), std::move(parser)};
  }
};

template <>
struct Summish<FormatK> : IsoVariant<FormatK> {
  static Format<orlith::Void> pVoid() {
    return {Printer<orlith::Void>::make(true, [](const orlith::Void*, std::string&) { return false; }),
            orlith::parse::failure<Parsed<orlith::Void>>()};
  }

  template <class A, class B>
  static Format<orlith::Either<A, B>> eitherOf(const Format<A>& fa, const Format<B>& fb) {
    using E = orlith::Either<A, B>;
    auto printer = Printer<E>::make(true, [pa = fa.printer, pb = fb.printer](const E* e, std::string& out) {
      if (const A* a = e->leftIf()) return pa.print(a, out);
      return pb.print(&e->fromRight(), out);
    });
    auto parser = orlith::Parser<Parsed<E>>(
        [qa = fa.parser, qb = fb.parser](std::string_view in, int prec, orlith::Sink<Parsed<E>> k) {
          if (!qa.run(in, prec, [&](Parsed<A>&& a, std::string_view rest) {
                return k(a.then([](const A& x) { return E::left(x); }), rest);
              }))
            return false;
          return qb.run(in, prec, [&](Parsed<B>&& b, std::string_view rest) {
            return k(b.then([](const B& x) { return E::right(x); }), rest);
          });
        });
    return {std::move(printer), std::move(parser)};
  }
};

namespace detail {
// The text of a unit format's printer, computed once per combined format on first use.
inline orlith::Lazy<std::optional<std::string>> unitText(const Printer<orlith::Unit>& u) {
  return orlith::Lazy<std::optional<std::string>>::defer([u]() -> std::optional<std::string> {
    static const orlith::Unit unit{};
    std::string s;
    if (!u.print(&unit, s)) return std::nullopt;
    return s;
  });
}
}  // namespace detail

template <>
struct Productish<FormatK> : IsoVariant<FormatK> {
  static Format<orlith::Unit> pUnit() {
    return {Printer<orlith::Unit>::make(false, [](const orlith::Unit*, std::string&) { return true; }),
            orlith::parse::pure(Parsed<orlith::Unit>::ok({}))};
  }

  template <class A, class B>
  static Format<std::pair<A, B>> pairOf(const Format<A>& fa, const Format<B>& fb) {
    using P = std::pair<A, B>;
    const bool reads = fa.printer.readsArg() || fb.printer.readsArg();
    auto printer = Printer<P>::make(reads, [pa = fa.printer, pb = fb.printer](const P* p, std::string& out) {
      return pa.print(p ? &p->first : nullptr, out) && pb.print(p ? &p->second : nullptr, out);
    });
    auto parser = orlith::Parser<Parsed<P>>(
        [qa = fa.parser, qb = fb.parser](std::string_view in, int prec, orlith::Sink<Parsed<P>> k) {
          return qa.run(in, prec, [&](Parsed<A>&& a, std::string_view mid) {
            return qb.run(mid, prec, [&](Parsed<B>&& b, std::string_view rest) {
              if (a.failed()) return k(Parsed<P>::failure(a.error()), rest);
              if (b.failed()) return k(Parsed<P>::failure(b.error()), rest);
              return k(Parsed<P>::ok(P(a.get(), b.get())), rest);
            });
          });
        });
    return {std::move(printer), std::move(parser)};
  }

  template <class A>
  static Format<A> keepLeft(const Format<A>& fa, const Format<orlith::Unit>& fu) {
    auto printer = Printer<A>::make(
        fa.printer.readsArg(), [pa = fa.printer, text = detail::unitText(fu.printer)](const A* a, std::string& out) {
          if (!pa.print(a, out)) return false;
          const std::optional<std::string>& t = text.force();
          if (!t) return false;
          out += *t;
          return true;
        });
    return {std::move(printer), orlith::parse::thenLeft(fa.parser, fu.parser)};
  }

  template <class A>
  static Format<A> keepRight(const Format<orlith::Unit>& fu, const Format<A>& fa) {
    auto printer = Printer<A>::make(
        fa.printer.readsArg(), [pa = fa.printer, text = detail::unitText(fu.printer)](const A* a, std::string& out) {
          const std::optional<std::string>& t = text.force();
          if (!t) return false;
          out += *t;
          return pa.print(a, out);
        });
    return {std::move(printer), orlith::parse::thenRight(fu.parser, fa.parser)};
  }
};

// ---- entry points ----

// The error of formatShow for a value the format cannot represent.
const orlith::ErrorCall& formatShowError();

// The text of x; raises formatShowError() when the format has none for x.
template <class T>
std::string formatShow(const Format<T>& f, const T& x) {
  std::string out;
  if (!f.printer.print(&x, out)) throw formatShowError();
  return out;
}

// The one complete parse of the input, through the failure capability of K:
// "no parse of " or "multiple parses of " followed by the input as a string literal.
// The result is handed on unevaluated; parsing stops at the second complete parse.
template <class K, class T>
orlith::Ap<K, orlith::Lazy<T>> parseReader(const orlith::Parser<Parsed<T>>& p, std::string_view input) {
  std::optional<Parsed<T>> found;
  bool several = false;
  p.run(input, 0, [&](Parsed<T>&& x, std::string_view rest) {
    if (!rest.empty()) return true;
    if (found) {
      several = true;
      return false;
    }
    found.emplace(std::move(x));
    return true;
  });
  if (found && !several) return orlith::Monad<K>::pure(std::move(*found).toLazy());
  std::string message = several ? "multiple parses of " : "no parse of ";
  orlith::showsPrec(0, std::string(input), message);
  return orlith::MonadFail<K>::template fail<orlith::Lazy<T>>(std::move(message));
}

template <class K, class T>
orlith::Ap<K, orlith::Lazy<T>> formatParseM(const Format<T>& f, std::string_view input) {
  return parseReader<K>(f.parser, input);
}

// ---- value formats ----

namespace detail {
// Reads exactly the text s (nothing for the empty text) and yields v.
template <class T>
orlith::Parser<Parsed<T>> literalParser(std::string s, T v) {
  return orlith::Parser<Parsed<T>>(
      [s = std::move(s), v = std::move(v)](std::string_view in, int, orlith::Sink<Parsed<T>> k) {
        return !in.starts_with(s) || k(Parsed<T>::ok(v), in.substr(s.size()));
      });
}
}  // namespace detail

// Enumerations seen as machine integers: `Enum<E>::toEnum(n)` and `fromEnum(e)`.
// Given for scoped enumerations (toEnum throws std::out_of_range for a number outside
// the underlying type); specialise it for other types.
template <class E>
struct Enum;
template <class E>
  requires(std::is_enum_v<E> && !std::is_convertible_v<E, std::underlying_type_t<E>>)
struct Enum<E> {
  using U = std::underlying_type_t<E>;
  static E toEnum(std::int64_t n) {
    if (!std::in_range<U>(n)) throw std::out_of_range("toEnum: number outside the enumeration's range");
    return static_cast<E>(static_cast<U>(n));
  }
  static std::int64_t fromEnum(E e) { return static_cast<std::int64_t>(static_cast<U>(e)); }
};

// An integer format turned into a format of the enumeration E.
template <class E, class FI>
auto enumMap(const FI& fi) {
  return isoMap([](const std::int64_t& n) { return Enum<E>::toEnum(n); },
                [](const E& e) { return Enum<E>::fromEnum(e); }, fi);
}

// Prints the special value v as s (x == v, x on the left), everything else as the format does;
// parses as the format does.
template <class T>
Format<T> specialCaseShowFormat(std::pair<T, std::string> special, const Format<T>& f) {
  auto printer = Printer<T>::make(true, [special = std::move(special), inner = f.printer](const T* x, std::string& out) {
    if (*x == special.first) {
      out += special.second;
      return true;
    }
    return inner.print(x, out);
  });
  return {std::move(printer), f.parser};
}

// As specialCaseShowFormat; the parser also reads the text s as v, beside every parse of
// the format (both kept).
template <class T>
Format<T> specialCaseFormat(std::pair<T, std::string> special, const Format<T>& f) {
  orlith::Parser<Parsed<T>> parser = orlith::parse::choice(detail::literalParser(special.second, special.first), f.parser);
  return {specialCaseShowFormat(std::move(special), f).printer, std::move(parser)};
}

// v printed as the empty text; the parser always also offers v without reading anything.
template <class T>
Format<T> optionalFormat(T v, const Format<T>& f) {
  return specialCaseFormat(std::pair<T, std::string>(std::move(v), std::string()), f);
}

// Prints the text of the first pair whose value equals x; parses the first pair whose
// text starts the input, and no later one.
template <class T>
Format<T> casesFormat(std::vector<std::pair<T, std::string>> cases) {
  auto shared = std::make_shared<const std::vector<std::pair<T, std::string>>>(std::move(cases));
  auto printer = Printer<T>::make(true, [shared](const T* x, std::string& out) {
    for (const auto& [v, s] : *shared) {
      if (*x == v) {
        out += s;
        return true;
      }
    }
    return false;
  });
  auto parser = orlith::Parser<Parsed<T>>([shared](std::string_view in, int, orlith::Sink<Parsed<T>> k) {
    for (const auto& [v, s] : *shared)
      if (in.starts_with(s)) return k(Parsed<T>::ok(v), in.substr(s.size()));
    return true;
  });
  return {std::move(printer), std::move(parser)};
}

// Number types for formats: printed text, conversion of a text of digits (with an optional
// '.' and fraction) to a value, negation, and the small constants. A value out of a bounded
// type's range raises std::out_of_range, never wraps.
template <class T>
struct Number;

template <class T>
Format<T> optionalSignFormat() {
  const T one = Number<T>::fromInt(1);
  return casesFormat<T>({{one, ""}, {one, "+"}, {Number<T>::fromInt(0), ""}, {Number<T>::negate(one), "-"}});
}

template <class T>
Format<T> mandatorySignFormat() {
  const T one = Number<T>::fromInt(1);
  return casesFormat<T>({{one, "+"}, {Number<T>::fromInt(0), "+"}, {Number<T>::negate(one), "-"}});
}

// Partial mappings both ways: a value without an image has no text, a parse without one
// is dropped.
template <class F, class G, class A, class B = typename std::invoke_result_t<F&, const A&>::value_type>
Format<B> mapMFormat(F forward, G backward, const Format<A>& f) {
  auto printer = Printer<B>::make(true, [inner = f.printer, backward = std::move(backward)](const B* b, std::string& out) {
    std::optional<A> a = std::invoke(backward, *b);
    return a && inner.print(&*a, out);
  });
  auto parser = orlith::Parser<Parsed<B>>(
      [p = f.parser, forward = std::move(forward)](std::string_view in, int prec, orlith::Sink<Parsed<B>> k) {
        return p.run(in, prec, [&](Parsed<A>&& a, std::string_view rest) {
          std::optional<B> b = std::invoke(forward, a.get());
          return !b || k(Parsed<B>::ok(std::move(*b)), rest);
        });
      });
  return {std::move(printer), std::move(parser)};
}

// Only the values the predicate accepts, printed and parsed.
template <class P, class T>
Format<T> filterFormat(P pred, const Format<T>& f) {
  auto keep = std::make_shared<const P>(std::move(pred));
  auto printer = Printer<T>::make(true, [inner = f.printer, keep](const T* x, std::string& out) {
    return std::invoke(*keep, *x) && inner.print(x, out);
  });
  auto parser = orlith::Parser<Parsed<T>>([p = f.parser, keep](std::string_view in, int prec, orlith::Sink<Parsed<T>> k) {
    return p.run(in, prec, [&](Parsed<T>&& x, std::string_view rest) {
      return !std::invoke(*keep, x.get()) || k(std::move(x), rest);
    });
  });
  return {std::move(printer), std::move(parser)};
}

// Only the values from lo to hi, both included (x >= lo tested first, then x <= hi).
template <class T>
Format<T> clipFormat(std::pair<T, T> range, const Format<T>& f) {
  return filterFormat([range = std::move(range)](const T& x) { return x >= range.first && x <= range.second; }, f);
}

// Exactly the text s, for the unit value.
inline Format<orlith::Unit> literalFormat(std::string s) {
  auto printer = Printer<orlith::Unit>::make(false, [s](const orlith::Unit*, std::string& out) {
    out += s;
    return true;
  });
  return {std::move(printer), detail::literalParser(std::move(s), orlith::Unit{})};
}

// ---- number formats ----

// t without its trailing '0's, and then without a lone remaining ".".
std::string trimTrailing(std::string_view t);

namespace detail {
// Turns the printed number in out[from..] into its formatted form, in place; false when
// the sign option refuses it.
bool formatNumberText(SignOption so, std::optional<std::int64_t> digits, std::string& out, std::size_t from);
// Each way of reading a sign, digits and an optional fraction at the start of in: the
// text handed to the conversion, whether to negate, and the rest. f returns false to stop.
bool scanNumber(SignOption so, std::optional<std::int64_t> digits, bool fractionAllowed, std::string_view in,
                const std::function<bool(std::string_view text, bool negate, std::string_view rest)>& f);
}  // namespace detail

// x's printed text with the sign option and the minimum width of its integer part applied,
// trailing fractional zeros removed; nothing when NoSign meets a negative text.
template <class T>
std::optional<std::string> showNumber(SignOption so, std::optional<std::int64_t> digits, const T& x) {
  std::string out;
  Number<T>::append(x, out);
  if (!detail::formatNumberText(so, digits, out, 0)) return std::nullopt;
  return out;
}

// Reads a sign (by so), digits (exactly n for Just n, none for n <= 0, the longest run of
// at least one otherwise), and with fractionAllowed an optional '.' or ',' and digits; the
// value converts the text when it is used (a text T cannot read raises then).
template <class T>
orlith::Parser<Parsed<T>> numberReader(SignOption so, std::optional<std::int64_t> digits, bool fractionAllowed) {
  return orlith::Parser<Parsed<T>>([so, digits, fractionAllowed](std::string_view in, int, orlith::Sink<Parsed<T>> k) {
    return detail::scanNumber(so, digits, fractionAllowed, in, [&](std::string_view text, bool neg, std::string_view rest) {
      return k(Parsed<T>::compute([&] {
                 T v = Number<T>::read(text);
                 return neg ? Number<T>::negate(v) : v;
               }),
               rest);
    });
  });
}

template <class T>
Format<T> integerFormat(SignOption so, std::optional<std::int64_t> digits) {
  auto printer = Printer<T>::make(true, [so, digits](const T* x, std::string& out) {
    const std::size_t from = out.size();
    Number<T>::append(*x, out);
    return detail::formatNumberText(so, digits, out, from);
  });
  return {std::move(printer), numberReader<T>(so, digits, false)};
}

template <class T>
Format<T> decimalFormat(SignOption so, std::optional<std::int64_t> digits) {
  Format<T> f = integerFormat<T>(so, digits);
  f.parser = numberReader<T>(so, digits, true);
  return f;
}

}  // namespace kelvane

#include "kelvane/number.hpp"
