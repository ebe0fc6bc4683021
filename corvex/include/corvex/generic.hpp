#pragma once
// Consumers of whole data types derived from consumers of their field types.
//
// Fields of one constructor are combined with `divide`, alternatives with
// `choose`, a constructor without fields is `conquer` and a type without values is
// `lose absurd1`. A value is viewed through `platform::from` (no copies),
// rearranged by `swizzle` into `Prod` pairs and `Sum` either-values, and the
// consumer is assembled over that form by `gdeciding`.
//
// q is a tag type naming the capability every field type must have
// (`Q::template has<C>`), r a generic callable that, given `platform::TypeTag<C>`,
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
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvex/consumers.hpp"
#include "corvex/divisible.hpp"
#include "platform/generic.hpp"
#include "platform/generic_rep.hpp"
#include "platform/lazy.hpp"
#include "platform/type_record.hpp"

namespace corvex {

// `::*:`: both parts of one constructor's fields.
template <class F, class G>
struct Prod {
  std::pair<F, G> held;
};
template <class F, class G>
const std::pair<F, G>& unProd(const Prod<F, G>& p) noexcept {
  return p.held;
}

// `::+:`: one of two alternatives.
template <class F, class G>
struct Sum {
  Either<F, G> held;
};
template <class F, class G>
const Either<F, G>& unSum(const Sum<F, G>& s) noexcept {
  return s.held;
}

// Evaluates a value of the empty representation, which cannot exist.
template <class A>
[[noreturn]] void absurd1(const platform::V1<A>&) noexcept {
  std::abort();
}

// The rearranged form of a view: a product of fields becomes `Prod` of its two
// halves, a single field the field itself, no fields `U1`; a sum of alternatives
// becomes `Sum` of its two halves, a single alternative the view of its fields.
template <class T, std::size_t Lo, std::size_t Hi>
auto swizzle(const platform::Fields<T, Lo, Hi>& v) {
  constexpr std::size_t n = Hi - Lo;
  if constexpr (n == 0) {
    return platform::U1<Unit>{};
  } else if constexpr (n == 1) {
    return std::cref(platform::field<T, Lo>(*v.value));
  } else {
    constexpr std::size_t mid = Lo + n / 2;
    using L = platform::Fields<T, Lo, mid>;
    using R = platform::Fields<T, mid, Hi>;
    return Prod<L, R>{{L{v.value}, R{v.value}}};
  }
}
template <class T, std::size_t Lo, std::size_t Hi>
auto swizzle(const platform::Alts<T, Lo, Hi>& v) {
  constexpr std::size_t n = Hi - Lo;
  static_assert(n > 0, "a type without values has no rearranged form");
  if constexpr (n == 1) {
    return platform::from(std::get<Lo>(*v.value));
  } else {
    constexpr std::size_t mid = Lo + n / 2;
    using L = platform::Alts<T, Lo, mid>;
    using R = platform::Alts<T, mid, Hi>;
    using E = Either<L, R>;
    return Sum<L, R>{v.value->index() < mid ? E::left(L{v.value}) : E::right(R{v.value})};
  }
}

// A field type lacking the caller's capability q stops the build here; the
// instantiation named in the compiler's message carries the field type.
template <class Field, class Q>
struct RequireFieldCapability {
  static_assert(Q::template has<Field>, "corvex: a field type lacks the capability q that the derivation needs");
  static constexpr bool value = true;
};

namespace detail {

struct SplitProd {
  template <class V>
  auto operator()(const V& v) const {
    return unProd(swizzle(v));
  }
};
struct RouteSum {
  template <class V>
  auto operator()(const V& v) const {
    return unSum(swizzle(v));
  }
};
template <std::size_t Lo>
struct FieldAt {
  template <class T, std::size_t Hi>
  const auto& operator()(const platform::Fields<T, Lo, Hi>& v) const noexcept {
    return platform::field<T, Lo>(*v.value);
  }
};
template <std::size_t Lo>
struct AltAt {
  template <class T, std::size_t Hi>
  auto operator()(const platform::Alts<T, Lo, Hi>& v) const noexcept {
    return platform::from(std::get<Lo>(*v.value));
  }
};
struct NoValue {
  template <class V>
  [[noreturn]] const Void& operator()(const V&) const noexcept {
    std::abort();
  }
};

template <class V>
struct ViewTraits;
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewTraits<platform::Fields<T, Lo, Hi>> {
  using Left = platform::Fields<T, Lo, Lo + (Hi - Lo) / 2>;
  using Right = platform::Fields<T, Lo + (Hi - Lo) / 2, Hi>;
};
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewTraits<platform::Alts<T, Lo, Hi>> {
  using Left = platform::Alts<T, Lo, Lo + (Hi - Lo) / 2>;
  using Right = platform::Alts<T, Lo + (Hi - Lo) / 2, Hi>;
};

template <class V>
struct ViewFirst;
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewFirst<platform::Fields<T, Lo, Hi>> {
  using Field = platform::FieldType<T, Lo>;
  using Fn = FieldAt<Lo>;
};
template <class T, std::size_t Lo, std::size_t Hi>
struct ViewFirst<platform::Alts<T, Lo, Hi>> {
  using Alt = std::variant_alternative_t<Lo, T>;
  using Fn = AltAt<Lo>;
};

}  // namespace detail

// The consumer of a view V, assembled from field consumers given by `fields`
// (`fields.template get<C>()` is the consumer of field type C).
template <DecidableTag K, class V, class Fields>
auto gdeciding(const Fields& fields) {
  if constexpr (platform::IsFields<V>::value) {
    if constexpr (V::size == 0) {
      return Divisible<K>::template conquer<V>();
    } else if constexpr (V::size == 1) {
      using First = detail::ViewFirst<V>;
      return Divisible<K>::template contramap<V>(platform::projection(typename First::Fn{}),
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
      using Inner = platform::RepView<typename First::Alt>;
      return Divisible<K>::template contramap<V>(platform::projection(typename First::Fn{}),
                                                 gdeciding<K, Inner>(fields));
    } else {
      using Tr = detail::ViewTraits<V>;
      return Decidable<K>::template choose<V>(detail::RouteSum{}, gdeciding<K, typename Tr::Left>(fields),
                                              gdeciding<K, typename Tr::Right>(fields));
    }
  }
}

namespace detail {

template <class Q, class R>
struct BuildEveryField {
  const R& r;
  template <class C>
  auto get() const {
    static_assert(RequireFieldCapability<C, Q>::value);
    return r(platform::TypeTag<C>{});
  }
};

struct From {
  template <class T>
  auto operator()(const T& t) const noexcept {
    return platform::from(t);
  }
};

}  // namespace detail

// Static form: r runs for every field now, once; applying the result checks nothing.
template <DecidableTag K, class Q, platform::GenericType T, class R>
auto deciding(const R& r) {
  auto assembled = gdeciding<K, platform::RepView<T>>(detail::BuildEveryField<Q, R>{r});
  return Divisible<K>::template contramap<T>(platform::projection(detail::From{}), std::move(assembled));
}

}  // namespace corvex
