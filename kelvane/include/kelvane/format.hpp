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
// Every combinator returns a format of its own concrete type that holds its parts by
// value, so a whole description prints and parses through direct, inlinable calls. Each
// converts to `Format<T>`, the type-erased format: a printer (appends T's text to a
// buffer, or answers that the value has none) and a backtracking parser
// (`orlith::Parser`). Both kinds parse to `Parsed<T>`: a value, or the failure its
// computation raised, kept and raised when the value is used. Building a format may
// allocate; printing and parsing allocate nothing per combinator step beyond the values
// themselves.
//
// A format F offers: `F::value_type`; `readsArg()`, whether its printer looks at the
// value; `print(const T* x, std::string& out) -> bool`, which appends x's text (x may be
// null when readsArg() is false); and `parse(in, prec, k) -> bool`, which hands every
// (Parsed<T>, rest of input) to k, stopping when k returns false.
//
// Combinators work on any capable type through the traits `IsoVariant<K>`, `Summish<K>`
// and `Productish<K>` on its kind tag (`FormatK` for formats): `isoMap`, `eitherOf`,
// `pairOf`, `keepLeft`, `keepRight`, `pVoid`, `pUnit`.
#include <charconv>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/either.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/value/unit.hpp"

namespace kelvane {

enum class SignOption { NoSign, NegSign, PosNegSign };

// ---- parse results ----

// A parsed value, or the failure that computing it raised. `get()` gives the value or
// raises the failure; `toLazy()` hands it on as a deferred value that does the same.
template <class T>
class Parsed {
 public:
  [[nodiscard]] static Parsed ok(T v) { return Parsed(std::move(v)); }
  [[nodiscard]] static Parsed failure(std::exception_ptr e) { return Parsed(std::move(e), 0); }
  // f() as a parsed value: what it throws is kept, not raised.
  template <class F>
  [[nodiscard]] static Parsed compute(F&& f) {
    try {
      return ok(std::invoke(f));
    } catch (...) {
      return failure(std::current_exception());
    }
  }

  // A value is held directly: the failure's handle is built only for a failure.
  Parsed(const Parsed& o) : failed_(o.failed_) {
    if (failed_)
      new (&error_) std::exception_ptr(o.error_);
    else
      new (&value_) T(o.value_);
  }
  Parsed(Parsed&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : failed_(o.failed_) {
    if (failed_)
      new (&error_) std::exception_ptr(std::move(o.error_));
    else
      new (&value_) T(std::move(o.value_));
  }
  Parsed& operator=(const Parsed& o) {
    if (this != &o) {
      Parsed copy(o);
      destroy();
      new (this) Parsed(std::move(copy));
    }
    return *this;
  }
  Parsed& operator=(Parsed&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      destroy();
      new (this) Parsed(std::move(o));
    }
    return *this;
  }
  ~Parsed() { destroy(); }

  [[nodiscard]] bool failed() const noexcept { return failed_; }
  [[nodiscard]] const T& get() const {
    if (failed_) std::rethrow_exception(error_);
    return value_;
  }
  [[nodiscard]] std::exception_ptr error() const noexcept { return failed_ ? error_ : nullptr; }

  [[nodiscard]] orlith::Lazy<T> toLazy() && {
    if (failed_) return orlith::Lazy<T>::defer([e = error_]() -> T { std::rethrow_exception(e); });
    return orlith::Lazy<T>::value(std::move(value_));
  }

  // The value mapped through f, or this failure; what f throws is kept.
  template <class F, class B = std::decay_t<std::invoke_result_t<F&, const T&>>>
  [[nodiscard]] Parsed<B> then(F&& f) const {
    if (failed_) return Parsed<B>::failure(error_);
    return Parsed<B>::compute([&] { return std::invoke(f, value_); });
  }

 private:
  explicit Parsed(T&& v) : value_(std::move(v)), failed_(false) {}
  Parsed(std::exception_ptr&& e, int) : error_(std::move(e)), failed_(true) {}
  void destroy() noexcept {
    if (failed_)
      error_.~exception_ptr();
    else
      value_.~T();
  }

  union {
    T value_;
    std::exception_ptr error_;
  };
  bool failed_;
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
  [[nodiscard]] static Printer make(bool readsArg, F f) {
    return Printer(std::make_shared<const detail::FnPrinter<A, F>>(readsArg, std::move(f)));
  }

  [[nodiscard]] bool readsArg() const noexcept { return impl_->readsArg; }
  // Appends x's text; on failure out is left as it was.
  [[nodiscard]] bool print(const A* x, std::string& out) const {
    const std::size_t mark = out.size();
    if (impl_->print(x, out)) return true;
    out.resize(mark);
    return false;
  }

 private:
  explicit Printer(std::shared_ptr<const detail::PrinterImpl<A>> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const detail::PrinterImpl<A>> impl_;
};

// ---- formats ----

// Marks the format types; IsFormat<F> holds for them.
struct FormatTag {};
template <class F>
concept IsFormat = std::is_base_of_v<FormatTag, std::remove_cvref_t<F>>;

template <class T>
struct Format;

namespace detail {
// Appends n characters; a few are pushed one by one, which the compiler keeps inline,
// rather than handed to a library copy.
inline void appendText(std::string& out, const char* p, std::size_t n) {
  if (n > 16) {
    out.append(p, n);
    return;
  }
  for (std::size_t k = 0; k < n; ++k) out.push_back(p[k]);
}
inline void appendText(std::string& out, const std::string& s) { appendText(out, s.data(), s.size()); }

// The members every concrete format shares: its text of a value, its erased parser, and
// the conversion to Format<T>.
template <class Self, class T>
struct FormatBase : FormatTag {
  using value_type = T;

  // The text of x, or nothing when the format cannot represent x.
  [[nodiscard]] std::optional<std::string> formatShowM(const T& x) const {
    std::string out;
    if (!self().print(&x, out)) return std::nullopt;
    return out;
  }
  // This format's parser as the platform's parser.
  [[nodiscard]] orlith::Parser<Parsed<T>> formatReadP() const { return Format<T>(self()).parser; }

  operator Format<T>() const;  // NOLINT: every format is a Format<T>

 private:
  const Self& self() const noexcept { return static_cast<const Self&>(*this); }
};
}  // namespace detail

// The type-erased format.
template <class T>
struct Format : FormatTag {
  using value_type = T;
  Printer<T> printer;
  orlith::Parser<Parsed<T>> parser;

  Format(Printer<T> p, orlith::Parser<Parsed<T>> q) : printer(std::move(p)), parser(std::move(q)) {}

  [[nodiscard]] bool readsArg() const noexcept { return printer.readsArg(); }
  [[nodiscard]] bool print(const T* x, std::string& out) const { return printer.print(x, out); }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return parser.run(in, prec, k);
  }

  // The text of x, or nothing when the format cannot represent x.
  [[nodiscard]] std::optional<std::string> formatShowM(const T& x) const {
    std::string out;
    if (!printer.print(&x, out)) return std::nullopt;
    return out;
  }
  [[nodiscard]] const orlith::Parser<Parsed<T>>& formatReadP() const noexcept { return parser; }
};

template <class Self, class T>
detail::FormatBase<Self, T>::operator Format<T>() const {
  auto shared = std::make_shared<const Self>(self());
  const bool reads = shared->readsArg();
  return {Printer<T>::make(reads, [shared](const T* x, std::string& out) { return shared->print(x, out); }),
          orlith::Parser<Parsed<T>>([shared](std::string_view in, int prec, orlith::Sink<Parsed<T>> k) {
            return shared->parse(in, prec, k);
          })};
}

template <class F>
  requires IsFormat<F>
[[nodiscard]] std::optional<std::string> formatShowM(const F& f, const typename F::value_type& x) {
  return f.formatShowM(x);
}
template <class F>
  requires IsFormat<F>
[[nodiscard]] decltype(auto) formatReadP(const F& f) {
  return f.formatReadP();
}

// A format from a printer function `showM(const T&) -> std::optional<std::string>` and a
// parser of parsed values.
template <class T, class F>
[[nodiscard]] Format<T> MkFormat(F showM, orlith::Parser<Parsed<T>> readP) {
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
struct IsoVariant;  // static isoMap(forward A->B, backward B->A, K<A>) -> a K<B>
template <class K>
struct Summish;  // IsoVariant, pVoid<>(), eitherOf(K<A>, K<B>) -> a K<Either<A, B>>
template <class K>
struct Productish;  // IsoVariant, pUnit(), pairOf(K<A>, K<B>) -> a K<pair<A, B>>; keepLeft/keepRight optional

// The kind tag and argument of a capable value's type.
template <class FA>
struct KindOf;
template <class FA>
  requires IsFormat<FA>
struct KindOf<FA> {
  using kind = FormatK;
  using arg = typename FA::value_type;
};
template <class FA>
using KindTag = typename KindOf<std::remove_cvref_t<FA>>::kind;

template <class F, class G, class FA>
[[nodiscard]] auto isoMap(F forward, G backward, const FA& fa) {
  return IsoVariant<KindTag<FA>>::isoMap(std::move(forward), std::move(backward), fa);
}
template <class K>
[[nodiscard]] auto pVoid() {
  return Summish<K>::pVoid();
}
template <class FA, class FB>
[[nodiscard]] auto eitherOf(const FA& a, const FB& b) {
  return Summish<KindTag<FA>>::eitherOf(a, b);
}
template <class K>
[[nodiscard]] auto pUnit() {
  return Productish<K>::pUnit();
}
template <class FA, class FB>
[[nodiscard]] auto pairOf(const FA& a, const FB& b) {
  return Productish<KindTag<FA>>::pairOf(a, b);
}

// The unit-format combinators: the capability's own where it has them, otherwise the
// pair format mapped onto one side.
template <class FU, class FA>
[[nodiscard]] auto keepRight(const FU& u, const FA& a) {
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
[[nodiscard]] auto keepLeft(const FA& a, const FU& u) {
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

// ---- the combined formats ----

// fa mapped through forward (parsing) and backward (printing); backward runs only when
// fa's printer reads its argument.
template <class FA, class F, class G>
struct IsoFormat
    : detail::FormatBase<IsoFormat<FA, F, G>,
                         std::decay_t<std::invoke_result_t<F&, const typename FA::value_type&>>> {
  using A = typename FA::value_type;
  using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
  FA inner;
  F forward;
  G backward;

  IsoFormat(FA i, F f, G g) : inner(std::move(i)), forward(std::move(f)), backward(std::move(g)) {}
  [[nodiscard]] bool readsArg() const { return inner.readsArg(); }
  bool print(const B* b, std::string& out) const {
    if (!inner.readsArg()) return inner.print(nullptr, out);
    const A a = std::invoke(backward, *b);
    return inner.print(&a, out);
  }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return inner.parse(in, prec, [&](Parsed<A>&& a, std::string_view rest) { return k(a.then(forward), rest); });
  }
};

// The format of the empty type: no value to print, nothing parses.
struct VoidFormat : detail::FormatBase<VoidFormat, orlith::Void> {
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const orlith::Void*, std::string&) const { return false; }
  template <class K>
  bool parse(std::string_view, int, K&&) const {
    return true;
  }
};

// The empty text, for the unit value.
struct UnitFormat : detail::FormatBase<UnitFormat, orlith::Unit> {
  [[nodiscard]] bool readsArg() const { return false; }
  bool print(const orlith::Unit*, std::string&) const { return true; }
  template <class K>
  bool parse(std::string_view in, int, K&& k) const {
    return k(Parsed<orlith::Unit>::ok({}), in);
  }
};

// Either side's format; the parser gives every result of the left, then of the right.
template <class FA, class FB>
struct EitherFormat
    : detail::FormatBase<EitherFormat<FA, FB>, orlith::Either<typename FA::value_type, typename FB::value_type>> {
  using A = typename FA::value_type;
  using B = typename FB::value_type;
  using E = orlith::Either<A, B>;
  FA left;
  FB right;

  EitherFormat(FA a, FB b) : left(std::move(a)), right(std::move(b)) {}
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const E* e, std::string& out) const {
    if (const A* a = e->leftIf()) return left.print(a, out);
    return right.print(&e->fromRight(), out);
  }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    if (!left.parse(in, prec, [&](Parsed<A>&& a, std::string_view rest) {
          return k(a.then([](const A& x) { return E::left(x); }), rest);
        }))
      return false;
    return right.parse(in, prec, [&](Parsed<B>&& b, std::string_view rest) {
      return k(b.then([](const B& x) { return E::right(x); }), rest);
    });
  }
};

// One format after the other; a pair fails as a whole when either component failed.
template <class FA, class FB>
struct PairFormat
    : detail::FormatBase<PairFormat<FA, FB>, std::pair<typename FA::value_type, typename FB::value_type>> {
  using A = typename FA::value_type;
  using B = typename FB::value_type;
  using P = std::pair<A, B>;
  FA first;
  FB second;

  PairFormat(FA a, FB b) : first(std::move(a)), second(std::move(b)) {}
  [[nodiscard]] bool readsArg() const { return first.readsArg() || second.readsArg(); }
  bool print(const P* p, std::string& out) const {
    return first.print(p ? &p->first : nullptr, out) && second.print(p ? &p->second : nullptr, out);
  }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return first.parse(in, prec, [&](Parsed<A>&& a, std::string_view mid) {
      return second.parse(mid, prec, [&](Parsed<B>&& b, std::string_view rest) {
        if (a.failed()) return k(Parsed<P>::failure(a.error()), rest);
        if (b.failed()) return k(Parsed<P>::failure(b.error()), rest);
        return k(Parsed<P>::ok(P(a.get(), b.get())), rest);
      });
    });
  }
};

struct LiteralFormat;

namespace detail {
// The text of a unit format's printer, computed once per combined format on first use.
template <class FU>
[[nodiscard]] orlith::Lazy<std::optional<std::string>> unitText(const FU& u) {
  return orlith::Lazy<std::optional<std::string>>::defer([u]() -> std::optional<std::string> {
    static constexpr orlith::Unit unit{};
    std::string s;
    if (!u.print(&unit, s)) return std::nullopt;
    return s;
  });
}

// The unit format of keepLeft and keepRight with its shared text. A literal's text is
// the literal itself, known from the start, so it is appended without a deferred cell.
template <class FU>
struct UnitPart {
  FU unit;
  orlith::Lazy<std::optional<std::string>> text;

  explicit UnitPart(FU u) : unit(std::move(u)), text(unitText(unit)) {}
  bool append(std::string& out) const {
    if constexpr (std::is_same_v<FU, LiteralFormat>) {
      appendText(out, unit.text);
      return true;
    } else {
      const std::optional<std::string>& t = text.force();
      if (!t) return false;
      appendText(out, *t);
      return true;
    }
  }
};
}  // namespace detail

// fa, then the unit format fu whose result is dropped. Printing appends fu's text,
// computed once for this format, after fa's.
template <class FA, class FU>
struct KeepLeftFormat : detail::FormatBase<KeepLeftFormat<FA, FU>, typename FA::value_type> {
  using A = typename FA::value_type;
  FA inner;
  detail::UnitPart<FU> unit;

  KeepLeftFormat(FA a, FU u) : inner(std::move(a)), unit(std::move(u)) {}
  [[nodiscard]] bool readsArg() const { return inner.readsArg(); }
  bool print(const A* a, std::string& out) const { return inner.print(a, out) && unit.append(out); }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return inner.parse(in, prec, [&](Parsed<A>&& a, std::string_view mid) {
      return unit.unit.parse(mid, prec,
                             [&](Parsed<orlith::Unit>&&, std::string_view rest) { return k(Parsed<A>(a), rest); });
    });
  }
};

// The unit format fu whose result is dropped, then fa. Printing needs fu's text first.
template <class FU, class FA>
struct KeepRightFormat : detail::FormatBase<KeepRightFormat<FU, FA>, typename FA::value_type> {
  using A = typename FA::value_type;
  detail::UnitPart<FU> unit;
  FA inner;

  KeepRightFormat(FU u, FA a) : unit(std::move(u)), inner(std::move(a)) {}
  [[nodiscard]] bool readsArg() const { return inner.readsArg(); }
  bool print(const A* a, std::string& out) const { return unit.append(out) && inner.print(a, out); }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return unit.unit.parse(in, prec,
                           [&](Parsed<orlith::Unit>&&, std::string_view mid) { return inner.parse(mid, prec, k); });
  }
};

template <>
struct IsoVariant<FormatK> {
  template <class F, class G, class FA>
    requires IsFormat<FA>
  [[nodiscard]] static IsoFormat<FA, F, G> isoMap(F forward, G backward, const FA& fa) {
    return {fa, std::move(forward), std::move(backward)};
  }
};

template <>
struct Summish<FormatK> : IsoVariant<FormatK> {
  [[nodiscard]] static VoidFormat pVoid() { return {}; }
  template <class FA, class FB>
    requires IsFormat<FA> && IsFormat<FB>
  [[nodiscard]] static EitherFormat<FA, FB> eitherOf(const FA& fa, const FB& fb) {
    return {fa, fb};
  }
};

template <>
struct Productish<FormatK> : IsoVariant<FormatK> {
  [[nodiscard]] static UnitFormat pUnit() { return {}; }
  template <class FA, class FB>
    requires IsFormat<FA> && IsFormat<FB>
  [[nodiscard]] static PairFormat<FA, FB> pairOf(const FA& fa, const FB& fb) {
    return {fa, fb};
  }
  template <class FA, class FU>
    requires IsFormat<FA> && IsFormat<FU>
  [[nodiscard]] static KeepLeftFormat<FA, FU> keepLeft(const FA& fa, const FU& fu) {
    return {fa, fu};
  }
  template <class FU, class FA>
    requires IsFormat<FU> && IsFormat<FA>
  [[nodiscard]] static KeepRightFormat<FU, FA> keepRight(const FU& fu, const FA& fa) {
    return {fu, fa};
  }
};

// ---- entry points ----

// The error of formatShow for a value the format cannot represent.
[[nodiscard]] const orlith::ErrorCall& formatShowError();

// The text of x; raises formatShowError() when the format has none for x.
template <class F>
  requires IsFormat<F>
[[nodiscard]] std::string formatShow(const F& f, const typename F::value_type& x) {
  std::string out;
  if (!f.print(&x, out)) throw formatShowError();
  return out;
}

namespace detail {
// "no parse of " or "multiple parses of " followed by the input as a string literal.
[[nodiscard]] std::string parseFailureMessage(bool several, std::string_view input);

// The one complete parse of the input, through the failure capability of K:
// "no parse of " or "multiple parses of " followed by the input as a string literal.
template <class K, class T, class Run>
[[nodiscard]] orlith::Ap<K, orlith::Lazy<T>> completeParse(std::string_view input, Run run) {
  std::optional<Parsed<T>> found;
  bool several = false;
  run([&](Parsed<T>&& x, std::string_view rest) {
    if (!rest.empty()) return true;
    if (found) {
      several = true;
      return false;
    }
    found.emplace(std::move(x));
    return true;
  });
  if (found && !several) return orlith::Monad<K>::pure(std::move(*found).toLazy());
  return orlith::MonadFail<K>::template fail<orlith::Lazy<T>>(parseFailureMessage(several, input));
}
}  // namespace detail

// The one complete parse of the input, through the failure capability of K:
// "no parse of " or "multiple parses of " followed by the input as a string literal.
// The result is handed on unevaluated; parsing stops at the second complete parse.
template <class K, class T>
[[nodiscard]] orlith::Ap<K, orlith::Lazy<T>> parseReader(const orlith::Parser<Parsed<T>>& p, std::string_view input) {
  return detail::completeParse<K, T>(input, [&](auto&& sink) { p.run(input, 0, sink); });
}

template <class K, class F>
  requires IsFormat<F>
[[nodiscard]] orlith::Ap<K, orlith::Lazy<typename F::value_type>> formatParseM(const F& f, std::string_view input) {
  return detail::completeParse<K, typename F::value_type>(input, [&](auto&& sink) { f.parse(input, 0, sink); });
}

// ---- value formats ----

// Exactly the text s, for the unit value.
struct LiteralFormat : detail::FormatBase<LiteralFormat, orlith::Unit> {
  std::string text;
  explicit LiteralFormat(std::string s) : text(std::move(s)) {}
  [[nodiscard]] bool readsArg() const { return false; }
  bool print(const orlith::Unit*, std::string& out) const {
    detail::appendText(out, text);
    return true;
  }
  template <class K>
  bool parse(std::string_view in, int, K&& k) const {
    return !in.starts_with(text) || k(Parsed<orlith::Unit>::ok({}), in.substr(text.size()));
  }
};

[[nodiscard]] inline LiteralFormat literalFormat(std::string s) { return LiteralFormat(std::move(s)); }

// Enumerations seen as machine integers: `Enum<E>::toEnum(n)` and `fromEnum(e)`.
// Given for scoped enumerations (toEnum throws std::out_of_range for a number outside
// the underlying type); specialise it for other types.
template <class E>
struct Enum;
template <class E>
  requires(std::is_enum_v<E> && !std::is_convertible_v<E, std::underlying_type_t<E>>)
struct Enum<E> {
  using U = std::underlying_type_t<E>;
  [[nodiscard]] static E toEnum(std::int64_t n) {
    if (!std::in_range<U>(n)) throw std::out_of_range("toEnum: number outside the enumeration's range");
    return static_cast<E>(static_cast<U>(n));
  }
  [[nodiscard]] static std::int64_t fromEnum(E e) { return static_cast<std::int64_t>(static_cast<U>(e)); }
};

// An integer format turned into a format of the enumeration E.
template <class E, class FI>
[[nodiscard]] auto enumMap(const FI& fi) {
  return isoMap([](const std::int64_t& n) { return Enum<E>::toEnum(n); },
                [](const E& e) { return Enum<E>::fromEnum(e); }, fi);
}

// Prints the special value as its text (x == value, x on the left), everything else as
// the inner format does. With `alsoParse`, the parser reads the text as the value beside
// every parse of the inner format (both kept); otherwise it is the inner parser.
template <class F, bool alsoParse>
struct SpecialCaseFormat : detail::FormatBase<SpecialCaseFormat<F, alsoParse>, typename F::value_type> {
  using T = typename F::value_type;
  std::pair<T, std::string> special;
  F inner;

  SpecialCaseFormat(std::pair<T, std::string> s, F f) : special(std::move(s)), inner(std::move(f)) {}
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const T* x, std::string& out) const {
    if (*x == special.first) {
      out += special.second;
      return true;
    }
    return inner.print(x, out);
  }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    if constexpr (alsoParse)
      if (in.starts_with(special.second) && !k(Parsed<T>::ok(special.first), in.substr(special.second.size())))
        return false;
    return inner.parse(in, prec, k);
  }
};

template <class T, class F>
  requires IsFormat<F>
[[nodiscard]] SpecialCaseFormat<F, false> specialCaseShowFormat(std::pair<T, std::string> special, const F& f) {
  return {std::move(special), f};
}

template <class T, class F>
  requires IsFormat<F>
[[nodiscard]] SpecialCaseFormat<F, true> specialCaseFormat(std::pair<T, std::string> special, const F& f) {
  return {std::move(special), f};
}

// v printed as the empty text; the parser always also offers v without reading anything.
template <class T, class F>
  requires IsFormat<F>
[[nodiscard]] SpecialCaseFormat<F, true> optionalFormat(T v, const F& f) {
  return specialCaseFormat(std::pair<T, std::string>(std::move(v), std::string()), f);
}

// Prints the text of the first pair whose value equals x; parses the first pair whose
// text starts the input, and no later one.
template <class T>
struct CasesFormat : detail::FormatBase<CasesFormat<T>, T> {
  std::shared_ptr<const std::vector<std::pair<T, std::string>>> cases;

  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const T* x, std::string& out) const {
    for (const auto& [v, s] : *cases) {
      if (*x == v) {
        out += s;
        return true;
      }
    }
    return false;
  }
  template <class K>
  bool parse(std::string_view in, int, K&& k) const {
    for (const auto& [v, s] : *cases)
      if (in.starts_with(s)) return k(Parsed<T>::ok(v), in.substr(s.size()));
    return true;
  }
};

template <class T>
[[nodiscard]] CasesFormat<T> casesFormat(std::vector<std::pair<T, std::string>> cases) {
  CasesFormat<T> f;
  f.cases = std::make_shared<const std::vector<std::pair<T, std::string>>>(std::move(cases));
  return f;
}

// Number types for formats: printed text, conversion of a text of digits (with an optional
// '.' and fraction) to a value, negation, and the small constants. A value out of a bounded
// type's range raises std::out_of_range, never wraps.
template <class T>
struct Number;

template <class T>
[[nodiscard]] CasesFormat<T> optionalSignFormat() {
  const T one = Number<T>::fromInt(1);
  return casesFormat<T>({{one, ""}, {one, "+"}, {Number<T>::fromInt(0), ""}, {Number<T>::negate(one), "-"}});
}

template <class T>
[[nodiscard]] CasesFormat<T> mandatorySignFormat() {
  const T one = Number<T>::fromInt(1);
  return casesFormat<T>({{one, "+"}, {Number<T>::fromInt(0), "+"}, {Number<T>::negate(one), "-"}});
}

// Partial mappings both ways: a value without an image has no text, a parse without one
// is dropped.
template <class FA, class F, class G>
struct MapMFormat
    : detail::FormatBase<MapMFormat<FA, F, G>,
                         typename std::invoke_result_t<F&, const typename FA::value_type&>::value_type> {
  using A = typename FA::value_type;
  using B = typename std::invoke_result_t<F&, const A&>::value_type;
  FA inner;
  F forward;
  G backward;

  MapMFormat(FA i, F f, G g) : inner(std::move(i)), forward(std::move(f)), backward(std::move(g)) {}
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const B* b, std::string& out) const {
    std::optional<A> a = std::invoke(backward, *b);
    return a && inner.print(&*a, out);
  }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return inner.parse(in, prec, [&](Parsed<A>&& a, std::string_view rest) {
      std::optional<B> b = std::invoke(forward, a.get());
      return !b || k(Parsed<B>::ok(std::move(*b)), rest);
    });
  }
};

template <class F, class G, class FA>
  requires IsFormat<FA>
[[nodiscard]] MapMFormat<FA, F, G> mapMFormat(F forward, G backward, const FA& f) {
  return {f, std::move(forward), std::move(backward)};
}

// Only the values the predicate accepts, printed and parsed.
template <class FA, class P>
struct FilterFormat : detail::FormatBase<FilterFormat<FA, P>, typename FA::value_type> {
  using T = typename FA::value_type;
  FA inner;
  P keep;

  FilterFormat(FA i, P p) : inner(std::move(i)), keep(std::move(p)) {}
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const T* x, std::string& out) const { return std::invoke(keep, *x) && inner.print(x, out); }
  template <class K>
  bool parse(std::string_view in, int prec, K&& k) const {
    return inner.parse(in, prec, [&](Parsed<T>&& x, std::string_view rest) {
      return !std::invoke(keep, x.get()) || k(std::move(x), rest);
    });
  }
};

template <class P, class FA>
  requires IsFormat<FA>
[[nodiscard]] FilterFormat<FA, P> filterFormat(P pred, const FA& f) {
  return {f, std::move(pred)};
}

namespace detail {
template <class T>
struct InRange {
  std::pair<T, T> range;
  [[nodiscard]] bool operator()(const T& x) const { return x >= range.first && x <= range.second; }
};
}  // namespace detail

// Only the values from lo to hi, both included (x >= lo tested first, then x <= hi).
template <class T, class FA>
  requires IsFormat<FA>
[[nodiscard]] FilterFormat<FA, detail::InRange<T>> clipFormat(std::pair<T, T> range, const FA& f) {
  return {f, detail::InRange<T>{std::move(range)}};
}

// ---- number formats ----

// t without its trailing '0's, and then without a lone remaining ".".
[[nodiscard]] std::string trimTrailing(std::string_view t);

namespace detail {
// Turns the printed number in out[from..] into its formatted form, in place; false when
// the sign option refuses it.
bool formatNumberText(SignOption so, std::optional<std::int64_t> digits, std::string& out, std::size_t from);

[[nodiscard]] inline bool isDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') <= 9; }
[[nodiscard]] inline std::size_t digitRun(std::string_view s) noexcept {
  std::size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  return n;
}

// Each way of reading a sign, digits and an optional fraction at the start of in, handed
// to f(text, negate, rest): the text for the conversion ("ddd" or "ddd.ddd"), whether to
// negate, and the rest. f returns false to stop.
template <class F>
bool scanNumber(SignOption so, std::optional<std::int64_t> digits, bool fractionAllowed, std::string_view in, F&& f) {
  // After the sign: the digits, then the fraction alternatives.
  auto afterSign = [&](std::string_view s, bool neg) {
    std::size_t n = 0;
    if (!digits) {
      n = digitRun(s);
      if (n == 0) return true;
    } else if (*digits > 0) {
      if (static_cast<std::uint64_t>(*digits) > s.size()) return true;
      n = static_cast<std::size_t>(*digits);
      for (std::size_t i = 0; i < n; ++i)
        if (!isDigit(s[i])) return true;
    }
    const std::string_view whole = s.substr(0, n);
    s.remove_prefix(n);
    if (fractionAllowed && !s.empty() && (s[0] == '.' || s[0] == ',')) {
      const std::size_t m = digitRun(s.substr(1));
      if (m > 0) {
        std::string text(whole);
        text += '.';
        text.append(s.substr(1, m));
        if (!f(std::string_view(text), neg, s.substr(1 + m))) return false;
      }
    }
    return f(whole, neg, s);
  };
  switch (so) {
    case SignOption::NoSign:
      return afterSign(in, false);
    case SignOption::NegSign:
      if (!in.empty() && in[0] == '-' && !afterSign(in.substr(1), true)) return false;
      return afterSign(in, false);
    case SignOption::PosNegSign:
      if (in.empty()) return true;
      if (in[0] == '+') return afterSign(in.substr(1), false);
      if (in[0] == '-') return afterSign(in.substr(1), true);
      return true;
  }
  return true;
}
}  // namespace detail

// x's printed text with the sign option and the minimum width of its integer part applied,
// trailing fractional zeros removed; nothing when NoSign meets a negative text.
template <class T>
[[nodiscard]] std::optional<std::string> showNumber(SignOption so, std::optional<std::int64_t> digits, const T& x) {
  std::string out;
  Number<T>::append(x, out);
  if (!detail::formatNumberText(so, digits, out, 0)) return std::nullopt;
  return out;
}

// Prints with showNumber; reads a sign (by so), digits (exactly n for Just n, none for
// n <= 0, the longest run of at least one otherwise), and with fractionAllowed an
// optional '.' or ',' and digits; the value converts the text when it is used (a text T
// cannot read raises then).
template <class T>
struct NumberFormat : detail::FormatBase<NumberFormat<T>, T> {
  SignOption so;
  std::optional<std::int64_t> digits;
  bool fractionAllowed;

  NumberFormat(SignOption s, std::optional<std::int64_t> d, bool fraction)
      : so(s), digits(d), fractionAllowed(fraction) {}
  [[nodiscard]] bool readsArg() const { return true; }
  bool print(const T* x, std::string& out) const {
    if constexpr (std::is_integral_v<T>) {
      // An integer's text has no fraction: the sign, the zeros of the width, the digits,
      // put together in a buffer and appended at once while the width is small.
      char buf[64];
      char* p = buf + 40;
      char* const end = std::to_chars(p, buf + sizeof buf, *x).ptr;
      const bool negative = *p == '-';
      if (negative) {
        if (so == SignOption::NoSign) return false;
        ++p;
      }
      const auto width = static_cast<std::size_t>(end - p);
      std::size_t zeros = 0;
      if (digits && *digits > 0 && static_cast<std::uint64_t>(*digits) > width)
        zeros = static_cast<std::size_t>(*digits) - width;
      if (zeros > 39) {
        if (negative || so == SignOption::PosNegSign) out += negative ? '-' : '+';
        out.append(zeros, '0');
        out.append(p, width);
        return true;
      }
      for (; zeros > 0; --zeros) *--p = '0';
      if (negative || so == SignOption::PosNegSign) *--p = negative ? '-' : '+';
      detail::appendText(out, p, static_cast<std::size_t>(end - p));
      return true;
    } else {
      const std::size_t from = out.size();
      Number<T>::append(*x, out);
      return detail::formatNumberText(so, digits, out, from);
    }
  }
  template <class K>
  bool parse(std::string_view in, int, K&& k) const {
    return detail::scanNumber(so, digits, fractionAllowed, in,
                              [&](std::string_view text, bool neg, std::string_view rest) {
                                return k(Parsed<T>::compute([&] {
                                           T v = Number<T>::read(text);
                                           return neg ? Number<T>::negate(v) : v;
                                         }),
                                         rest);
                              });
  }
};

template <class T>
[[nodiscard]] orlith::Parser<Parsed<T>> numberReader(SignOption so, std::optional<std::int64_t> digits,
                                                     bool fractionAllowed) {
  return NumberFormat<T>(so, digits, fractionAllowed).formatReadP();
}

template <class T>
[[nodiscard]] NumberFormat<T> integerFormat(SignOption so, std::optional<std::int64_t> digits) {
  return {so, digits, false};
}

template <class T>
[[nodiscard]] NumberFormat<T> decimalFormat(SignOption so, std::optional<std::int64_t> digits) {
  return {so, digits, true};
}

}  // namespace kelvane

#include "kelvane/number.hpp"
