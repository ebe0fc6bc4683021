#pragma once
#include "orlith/cxx20.hpp"
// Consumers of whole data types derived from consumers of their field types.
//
// Fields of one constructor are combined with `divide`, alternatives with
// `choose`, a constructor without fields is `conquer` and a type without values is
// `lose absurd1`. A value is viewed through `orlith::from` (no copies),
// rearranged by `swizzle` into `Prod` pairs and `Sum` either-values, and the
// consumer is assembled over that form by `gdeciding`.
//
// q is a tag type naming the capability every field type must have
// (`Q::template has<C>`), r a generic callable that, given `orlith::TypeTag<C>`,
// gives a consumer of C.
//
//   deciding<K, Q, T>(r)        static form: every field consumer is built now
//   decidingShared<K, Q, T>(r)  erased form, for types that refer to themselves:
//                               built at first use, shared by its copies; a field
//                               of type std::vector<T> is consumed by the list
//                               shape over this very consumer
//   deciding1<K, Q, G, A>(r, c) a described class template G: c consumes the parameter
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvex/consumers.hpp"
#include "corvex/divisible.hpp"
#include "orlith/generic/generic.hpp"
#include "orlith/generic/generic_rep.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/generic/type_record.hpp"

namespace corvex {

// `::*:`: both parts of one constructor's fields.
template <class F, class G>
struct Prod {
  std::pair<F, G> held;
};
template <class F, class G>
[[nodiscard]] const std::pair<F, G>& unProd(const Prod<F, G>& p) noexcept {
  return p.held;
}

// `::+:`: one of two alternatives.
template <class F, class G>
struct Sum {
  Either<F, G> held;
};
template <class F, class G>
[[nodiscard]] const Either<F, G>& unSum(const Sum<F, G>& s) noexcept {
  return s.held;
}

// Evaluates a value of the empty representation, which cannot exist.
template <class A>
[[noreturn]] void absurd1(const orlith::V1<A>&) noexcept {
  std::abort();
}

// The rearranged form of a view: a product of fields becomes `Prod` of its two
// halves, a single field the field itself, no fields `U1`; a sum of alternatives
// becomes `Sum` of its two halves, a single alternative the view of its fields.
template <class T, std::size_t Lo, std::size_t Hi>
[[nodiscard]] auto swizzle(const orlith::Fields<T, Lo, Hi>& v) {
  constexpr std::size_t n = Hi - Lo;
  if constexpr (n == 0) {
    return orlith::U1<Unit>{};
  } else if constexpr (n == 1) {
    return std::cref(orlith::field<T, Lo>(*v.value));
  } else {
    constexpr std::size_t mid = Lo + n / 2;
    using L = orlith::Fields<T, Lo, mid>;
    using R = orlith::Fields<T, mid, Hi>;
    return Prod<L, R>{{L{v.value}, R{v.value}}};
  }
}
template <class T, std::size_t Lo, std::size_t Hi>
[[nodiscard]] auto swizzle(const orlith::Alts<T, Lo, Hi>& v) {
  constexpr std::size_t n = Hi - Lo;
  static_assert(n > 0, "a type without values has no rearranged form");
  if constexpr (n == 1) {
    return orlith::from(std::get<Lo>(*v.value));
  } else {
    constexpr std::size_t mid = Lo + n / 2;
    using L = orlith::Alts<T, Lo, mid>;
    using R = orlith::Alts<T, mid, Hi>;
    using E = Either<L, R>;
    return Sum<L, R>{v.value->index() < mid ? E::left(L{v.value}) : E::right(R{v.value})};
  }
}

// A field type lacking the caller's capability q stops the build here, with the
// field type in the compiler's note; the caller then builds a stand-in instead
// of asking r for the field, so that this message is the only one.
template <class Field, class Q>
[[nodiscard]] constexpr bool requireFieldCapability() {
  static_assert(Q::template has<Field>, "corvex: a field type lacks the capability q that the derivation needs");
  return Q::template has<Field>;
}

namespace detail {

struct SplitProd {
  template <class V>
  [[nodiscard]] auto operator()(const V& v) const {
    return unProd(swizzle(v));
  }
};
struct RouteSum {
  template <class V>
  [[nodiscard]] auto operator()(const V& v) const {
    return unSum(swizzle(v));
  }
};
template <std::size_t Lo>
struct FieldAt {
  template <class T, std::size_t Hi>
  [[nodiscard]] const auto& operator()(const orlith::Fields<T, Lo, Hi>& v) const noexcept {
    return orlith::field<T, Lo>(*v.value);
  }
};
template <std::size_t Lo>
struct AltAt {
  template <class T, std::size_t Hi>
  [[nodiscard]] auto operator()(const orlith::Alts<T, Lo, Hi>& v) const noexcept {
    return orlith::from(std::get<Lo>(*v.value));
  }
};
struct NoValue {
  template <class V>
  [[noreturn]] const Void& operator()(const V&) const noexcept {
    std::abort();
  }
};

template <class RepK>
struct IsRec1K : std::false_type {};
template <class P>
struct IsRec1K<orlith::Rec1K<P>> : std::true_type {
  using inner = P;
};
template <class RepK>
struct IsK1K : std::false_type {};
template <class X>
struct IsK1K<orlith::K1K<X>> : std::true_type {
  using field = X;
};
template <class RepK>
struct IsM1K : std::false_type {};
template <class I, class In>
struct IsM1K<orlith::M1K<I, In>> : std::true_type {
  using inner = In;
};
template <class RepK>
struct IsProd1K : std::false_type {};
template <class L, class R>
struct IsProd1K<orlith::Prod1K<L, R>> : std::true_type {
  using left = L;
  using right = R;
};
template <class RepK>
struct IsSum1K : std::false_type {};
template <class L, class R>
struct IsSum1K<orlith::Sum1K<L, R>> : std::true_type {
  using left = L;
  using right = R;
};

template <class V>
struct ViewTraits;
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewTraits<orlith::Fields<T, Lo, Hi>> {
  using Left = orlith::Fields<T, Lo, Lo + (Hi - Lo) / 2>;
  using Right = orlith::Fields<T, Lo + (Hi - Lo) / 2, Hi>;
};
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewTraits<orlith::Alts<T, Lo, Hi>> {
  using Left = orlith::Alts<T, Lo, Lo + (Hi - Lo) / 2>;
  using Right = orlith::Alts<T, Lo + (Hi - Lo) / 2, Hi>;
};

template <class V>
struct ViewFirst;
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewFirst<orlith::Fields<T, Lo, Hi>> {
  using Field = orlith::FieldType<T, Lo>;
  using Fn = FieldAt<Lo>;
};
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewFirst<orlith::Alts<T, Lo, Hi>> {
  using Alt = std::variant_alternative_t<Lo, T>;
  using Fn = AltAt<Lo>;
};

}  // namespace detail

// The consumer of a view V, assembled from field consumers given by `fields`
// (`fields.template get<C>()` is the consumer of field type C).
template <DecidableTag K, class V, class Fields>
[[nodiscard]] auto gdeciding(const Fields& fields) {
  if constexpr (orlith::IsFields<V>::value) {
    if constexpr (V::size == 0) {
      return Divisible<K>::template conquer<V>();
    } else if constexpr (V::size == 1) {
      using First = detail::ViewFirst<V>;
      return Divisible<K>::template contramap<V>(orlith::projection(typename First::Fn{}),
                                                 fields.template get<typename First::Field>());
    } else {
      using Tr = detail::ViewTraits<V>;
      return Divisible<K>::template divide<V>(detail::SplitProd{}, gdeciding<K, typename Tr::Left>(fields),
                                              gdeciding<K, typename Tr::Right>(fields));
    }
  } else {
    if constexpr (V::size == 0) {
      return Decidable<K>::template lose<V>(detail::NoValue{});
    } else if constexpr (V::size == 1) {
      using First = detail::ViewFirst<V>;
      using Inner = orlith::RepView<typename First::Alt>;
      return Divisible<K>::template contramap<V>(orlith::projection(typename First::Fn{}),
                                                 gdeciding<K, Inner>(fields));
    } else {
      using Tr = detail::ViewTraits<V>;
      return Decidable<K>::template choose<V>(detail::RouteSum{}, gdeciding<K, typename Tr::Left>(fields),
                                              gdeciding<K, typename Tr::Right>(fields));
    }
  }
}

namespace detail {

// The consumer of a field of type C: r's, or a stand-in once the field is refused.
template <class K, class Q, class C, class R>
[[nodiscard]] auto fieldConsumer(const R& r) {
  if constexpr (requireFieldCapability<C, Q>()) {
    return r(orlith::TypeTag<C>{});
  } else {
    return Divisible<K>::template conquer<C>();
  }
}

template <class K, class Q, class R>
struct BuildEveryField {
  const R& r;
  template <class C>
  [[nodiscard]] auto get() const {
    return fieldConsumer<K, Q, C>(r);
  }
};

struct From {
  template <class T>
  [[nodiscard]] auto operator()(const T& t) const noexcept {
    return orlith::from(t);
  }
};

}  // namespace detail

// Static form: r runs for every field now, once; applying the result checks nothing.
template <DecidableTag K, class Q, orlith::GenericType T, class R>
[[nodiscard]] auto deciding(const R& r) {
  auto assembled = gdeciding<K, orlith::RepView<T>>(detail::BuildEveryField<K, Q, R>{r});
  return Divisible<K>::template contramap<T>(orlith::projection(detail::From{}), std::move(assembled));
}

// ---- Lists ----

// The list shape of std::vector, as a loop: the empty list first, then head and
// rest; the element consumer c is used for every element.
template <class K>
struct ListShape;

template <>
struct ListShape<orlith::PredicateK> {
  template <class A, class C>
  [[nodiscard]] static auto over(C c) {
    return orlith::predicate<std::vector<A>>([c = std::move(c)](const std::vector<A>& xs) {
      for (const A& x : xs)
        if (!operand(c)(Need<A>(x))) return false;
      return true;
    });
  }
};

namespace detail {
// Two lists in step: both ended gives `both`, the first ended `firstEnded`, the
// second ended `secondEnded`; otherwise an element answer other than `equal` decides.
template <class R, class A, class C>
[[nodiscard]] R lexicographicLists(const C& c, const std::vector<A>& xs, const std::vector<A>& ys, R equal, R firstEnded,
                     R secondEnded) {
  for (std::size_t i = 0;; ++i) {
    const bool xEnd = i == xs.size(), yEnd = i == ys.size();
    if (xEnd && yEnd) return equal;
    if (xEnd) return firstEnded;
    if (yEnd) return secondEnded;
    R r = operand(c)(Need<A>(xs[i]), Need<A>(ys[i]));
    if (r != equal) return r;
  }
}
}  // namespace detail

template <>
struct ListShape<orlith::EquivalenceK> {
  template <class A, class C>
  [[nodiscard]] static auto over(C c) {
    return orlith::equivalence<std::vector<A>>([c = std::move(c)](const std::vector<A>& xs, const std::vector<A>& ys) {
      return detail::lexicographicLists<bool>(c, xs, ys, true, false, false);
    });
  }
};
template <>
struct ListShape<orlith::ComparisonK> {
  template <class A, class C>
  [[nodiscard]] static auto over(C c) {
    return orlith::comparison<std::vector<A>>([c = std::move(c)](const std::vector<A>& xs, const std::vector<A>& ys) {
      return detail::lexicographicLists<Ordering>(c, xs, ys, Ordering::EQ, Ordering::LT, Ordering::GT);
    });
  }
};
template <orlith::MonoidType M>
struct ListShape<orlith::OpK<M>> {
  // x1 <> (x2 <> (... <> mempty)): outputs computed from the left, combined from the
  // right. A monoid with its own by-need combination gets the nested form, so it
  // may leave the rest of the list alone.
  template <class A, class C>
  [[nodiscard]] static auto over(C c) {
    return orlith::op<M, std::vector<A>>([c = std::move(c)](const std::vector<A>& xs) -> M {
      if constexpr (requires(Need<M> n) { orlith::Monoid<M>::mappendNeed(n, n); }) {
        return nested(c, xs, 0);
      } else {
        std::vector<M> outs;
        outs.reserve(xs.size());
        for (const A& x : xs) outs.push_back(operand(c)(Need<A>(x)));
        M acc = orlith::Monoid<M>::mempty();
        for (std::size_t i = outs.size(); i-- > 0;) acc = orlith::Monoid<M>::mappend(outs[i], acc);
        return acc;
      }
    });
  }

 private:
  template <class A, class C>
  [[nodiscard]] static M nested(const C& c, const std::vector<A>& xs, std::size_t i) {
    if (i == xs.size()) return orlith::Monoid<M>::mempty();
    auto head = [&] { return operand(c)(Need<A>(xs[i])); };
    auto rest = [&] { return nested(c, xs, i + 1); };
    orlith::Thunk<M, decltype(head)> h(head);
    orlith::Thunk<M, decltype(rest)> r(rest);
    return orlith::mappendNeed<M>(h.need(), r.need());
  }
};
template <>
struct ListShape<orlith::SettableStateVarK> {
  template <class A, class C>
  [[nodiscard]] static auto over(C c) {
    return orlith::settableStateVar<std::vector<A>>([c = std::move(c)](Need<std::vector<A>> v) {
      return orlith::IO<Unit>([c, xs = v.share()]() -> Unit {
        for (const A& x : xs.force()) operand(c)(Need<A>(x)).run();
        return orlith::unit;
      });
    });
  }
};

// ---- Types that refer to themselves ----

namespace detail {

template <class K, class Q, class T, class R>
struct SharedFields {
  using Self = orlith::Ap<K, T>;
  const R& r;
  const Self& self;
  template <class C>
  [[nodiscard]] auto get() const {
    if constexpr (std::is_same_v<C, std::vector<T>>) {
      return ListShape<K>::template over<T>(self);
    } else {
      return fieldConsumer<K, Q, C>(r);
    }
  }
};

template <class K, class Q, class T, class R>
[[nodiscard]] auto assembleShared(const R& r, const orlith::Ap<K, T>& self) {
  auto assembled = gdeciding<K, orlith::RepView<T>>(SharedFields<K, Q, T, R>{r, self});
  return Divisible<K>::template contramap<T>(orlith::projection(From{}), std::move(assembled));
}

}  // namespace detail

// Erased form for types whose fields lead back to them: the consumer is assembled
// once, at its first use, and shared by all copies; a field of type
// std::vector<T> is consumed by the list shape over this very consumer.
template <DecidableTag K, class Q, orlith::GenericType T, class R>
[[nodiscard]] orlith::Ap<K, T> decidingShared(R r) {
  using Self = orlith::Ap<K, T>;
  using Assembled = decltype(detail::assembleShared<K, Q, T>(std::declval<const R&>(), std::declval<const Self&>()));
  static constexpr bool twoInputs = std::is_invocable_v<typename Self::fn_type, Need<T>, Need<T>>;
  struct State {
    R r;
    std::optional<Self> self;
    std::optional<Lazy<Assembled>> assembled;
  };
  auto state = std::make_shared<State>(State{std::move(r), std::nullopt, std::nullopt});
  State* raw = state.get();
  // The consumer that fields of this type use: it lives inside the state, so it
  // refers to the state without owning it.
  if constexpr (twoInputs) {
    // Recursion through derived consumers goes as deep as the value: each level moves
    // to a large stack when this one runs short (withStackRoom).
    raw->self.emplace([raw](Need<T> a, Need<T> b) {
      return orlith::withStackRoom([&] { return raw->assembled->force()(a, b); });
    });
  } else {
    raw->self.emplace([raw](Need<T> a) { return orlith::withStackRoom([&] { return raw->assembled->force()(a); }); });
  }
  raw->assembled.emplace(Lazy<Assembled>::defer([raw] { return detail::assembleShared<K, Q, T>(raw->r, *raw->self); }));
  if constexpr (twoInputs) {
    return Self([state](Need<T> a, Need<T> b) { return state->assembled->force()(a, b); });
  } else {
    return Self([state](Need<T> a) { return state->assembled->force()(a); });
  }
}

// ---- Parameterised types ----

template <DecidableTag K, class Q, class G, class A, class R, class C>
[[nodiscard]] auto deciding1(const R& r, const C& c);

// The consumer of the representation RepK applied to A; c consumes the parameter.
template <DecidableTag K, class Q, class RepK, class A, class R, class C>
[[nodiscard]] auto gdeciding1(const R& r, const C& c) {
  using V = orlith::Ap<RepK, A>;
  using orlith::projection;
  if constexpr (std::is_same_v<RepK, orlith::U1K>) {
    return Divisible<K>::template conquer<V>();
  } else if constexpr (std::is_same_v<RepK, orlith::V1K>) {
    return Decidable<K>::template lose<V>(detail::NoValue{});
  } else if constexpr (std::is_same_v<RepK, orlith::Par1K>) {
    return Divisible<K>::template contramap<V>(projection([](const V& p) -> const A& { return p.unPar1; }), c);
  } else if constexpr (requires { typename RepK::template type<A>; } && detail::IsRec1K<RepK>::value) {
    using P = typename detail::IsRec1K<RepK>::inner;
    return Divisible<K>::template contramap<V>(projection([](const V& p) -> const auto& { return p.unRec1; }),
                                               deciding1<K, Q, P, A>(r, c));
  } else if constexpr (detail::IsK1K<RepK>::value) {
    using X = typename detail::IsK1K<RepK>::field;
    return Divisible<K>::template contramap<V>(projection([](const V& p) -> const X& { return p.unK1; }),
                                               detail::fieldConsumer<K, Q, X>(r));
  } else if constexpr (detail::IsM1K<RepK>::value) {
    using In = typename detail::IsM1K<RepK>::inner;
    return Divisible<K>::template contramap<V>(projection([](const V& p) -> const auto& { return p.unM1; }),
                                               gdeciding1<K, Q, In, A>(r, c));
  } else if constexpr (detail::IsProd1K<RepK>::value) {
    using L = typename detail::IsProd1K<RepK>::left;
    using S = typename detail::IsProd1K<RepK>::right;
    auto halves = [](const V& p) { return std::pair<Lazy<orlith::Ap<L, A>>, Lazy<orlith::Ap<S, A>>>(p.left, p.right); };
    return Divisible<K>::template divide<V>(halves, gdeciding1<K, Q, L, A>(r, c), gdeciding1<K, Q, S, A>(r, c));
  } else {
    static_assert(detail::IsSum1K<RepK>::value, "corvex: not a representation type");
    using L = typename detail::IsSum1K<RepK>::left;
    using S = typename detail::IsSum1K<RepK>::right;
    auto side = [](const V& s) -> const auto& { return s.value; };
    return Decidable<K>::template choose<V>(side, gdeciding1<K, Q, L, A>(r, c), gdeciding1<K, Q, S, A>(r, c));
  }
}

// The consumer of G<A>: std::vector by its list shape, a described class template
// through its representation.
template <DecidableTag K, class Q, class G, class A, class R, class C>
[[nodiscard]] auto deciding1(const R& r, const C& c) {
  if constexpr (std::is_same_v<G, orlith::VectorK>) {
    return ListShape<K>::template over<A>(c);
  } else {
    using GA = orlith::Ap<G, A>;
    auto assembled = gdeciding1<K, Q, orlith::Rep1<G>, A>(r, c);
    return Divisible<K>::template contramap<GA>([](const GA& g) { return orlith::from1<G, A>(g); },
                                                std::move(assembled));
  }
}

}  // namespace corvex

namespace corvex {
// The capabilities of the derivation, as tags that carry their records.
struct GG {};
template <class Q>
struct GDeciding {};
template <class Q, class T>
struct Deciding {};
template <class Q>
struct GDeciding1 {};
template <class Q, class G>
struct Deciding1 {};
}  // namespace corvex

namespace orlith {
#define CORVEX_GENERIC_RECORD(Trait, Params, Type, Name)               \
  template <Params>                                                   \
  struct Trait<Type> {                                                \
    static constexpr TypeRecord value{Name, "Corvex.Generic", "corvex"}; \
  };
#define CORVEX_COMMA ,
CORVEX_GENERIC_RECORD(TypeRecordOf, class F CORVEX_COMMA class G, corvex::Prod<F CORVEX_COMMA G>, "::*:")
CORVEX_GENERIC_RECORD(ConstructorRecordOf, class F CORVEX_COMMA class G, corvex::Prod<F CORVEX_COMMA G>, "'Prod")
CORVEX_GENERIC_RECORD(TypeRecordOf, class F CORVEX_COMMA class G, corvex::Sum<F CORVEX_COMMA G>, "::+:")
CORVEX_GENERIC_RECORD(ConstructorRecordOf, class F CORVEX_COMMA class G, corvex::Sum<F CORVEX_COMMA G>, "'Sum")
CORVEX_GENERIC_RECORD(TypeRecordOf, class Q, corvex::GDeciding<Q>, "GDeciding")
CORVEX_GENERIC_RECORD(TypeRecordOf, class Q CORVEX_COMMA class T, corvex::Deciding<Q CORVEX_COMMA T>, "Deciding")
CORVEX_GENERIC_RECORD(TypeRecordOf, class Q, corvex::GDeciding1<Q>, "GDeciding1")
CORVEX_GENERIC_RECORD(TypeRecordOf, class Q CORVEX_COMMA class G, corvex::Deciding1<Q CORVEX_COMMA G>, "Deciding1")
#undef CORVEX_COMMA
#undef CORVEX_GENERIC_RECORD
template <>
struct TypeRecordOf<corvex::GG> {
  static constexpr TypeRecord value{"GG", "Corvex.Generic", "corvex"};
};
}  // namespace orlith
