#pragma once
#include "orlith/cxx20.hpp"
// The generic representation of parameterised types, and `Generic1` to convert a
// described class template to and from it.
//
// Representation types (each a kind tag with `Functor`; A is the parameter):
//
//   U1<A>                      a constructor without fields             U1K
//   V1<A>                      a type without constructors (no values)  V1K
//   Par1<A>    .unPar1         a field holding the parameter            Par1K
//   Rec1<P, A> .unRec1         a field holding P<A>                     Rec1K<P>
//   K1<C, A>   .unK1           a field of the fixed type C              K1K<C>
//   M1<I, R, A> .unM1          metadata I around R                      M1K<I, R>
//   Prod1<R, S, A> .left .right  both fields, each half deferred         Prod1K<R, S>
//   Sum1<R, S, A>              one of two constructors                  Sum1K<R, S>
//   Comp1<P, R, A> .unComp1    P<R<A>>                                  Comp1K<P, R>
//
// Describing a class template G (kind tag GK) means specialising `Describe1<GK>`:
//
//   using Constructors = Cons<Con<ParField, RecField<VectorK>>, Con<>>;
//   template <std::size_t C, class A> static auto fields(const G<A>& g);   // std::tie of constructor C's fields
//   template <std::size_t C, class A, class... T> static G<A> make(T&&...); // builds constructor C
//   template <class A> static std::size_t which(const G<A>& g);           // only with two or more constructors
//
// Each field says what it holds: `ParField` (the parameter), `RecField<P>` (P of it),
// `CompField<P, Inner>` (P of the shape Inner, itself a field kind) or
// `ConstField<T>` (a fixed type T). `Generic1<GK>` then gives `Rep`, `from1`, `to1`;
// `Generic1` may also be specialised directly.
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orlith/value/either.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"

namespace orlith {

template <class A>
struct U1 {
  [[nodiscard]] friend constexpr bool operator==(U1, U1) noexcept { return true; }
};
struct U1K {
  template <class A>
  using type = U1<A>;
};
template <>
struct Functor<U1K> {
  template <class F, class A>
  [[nodiscard]] static U1<ResultOf<F, A>> fmap(F&&, const U1<A>&) {
    return {};
  }
};

template <class A>
struct V1 {
  V1() = delete;
};
struct V1K {
  template <class A>
  using type = V1<A>;
};
template <>
struct Functor<V1K> {
  // There is no value to map: reaching this is impossible.
  template <class F, class A>
  [[noreturn]] static V1<ResultOf<F, A>> fmap(F&&, const V1<A>&) {
    __builtin_unreachable();
  }
};

template <class A>
struct Par1 {
  A unPar1;
  [[nodiscard]] friend bool operator==(const Par1&, const Par1&) = default;
};
struct Par1K {
  template <class A>
  using type = Par1<A>;
};
template <>
struct Functor<Par1K> {
  template <class F, class A>
  [[nodiscard]] static Par1<ResultOf<F, A>> fmap(F&& f, const Par1<A>& x) {
    return {std::invoke(f, x.unPar1)};
  }
};

template <class P, class A>
struct Rec1 {
  Ap<P, A> unRec1;
  [[nodiscard]] friend bool operator==(const Rec1&, const Rec1&) = default;
};
template <class P>
struct Rec1K {
  template <class A>
  using type = Rec1<P, A>;
};
template <class P>
struct Functor<Rec1K<P>> {
  template <class F, class A>
  [[nodiscard]] static Rec1<P, ResultOf<F, A>> fmap(F&& f, const Rec1<P, A>& x) {
    return {Functor<P>::fmap(std::forward<F>(f), x.unRec1)};
  }
};

template <class C, class A>
struct K1 {
  C unK1;
  [[nodiscard]] friend bool operator==(const K1&, const K1&) = default;
};
template <class C>
struct K1K {
  template <class A>
  using type = K1<C, A>;
};
template <class C>
struct Functor<K1K<C>> {
  template <class F, class A>
  [[nodiscard]] static K1<C, ResultOf<F, A>> fmap(F&&, const K1<C, A>& x) {
    return {x.unK1};
  }
};

template <class I, class R, class A>
struct M1 {
  Ap<R, A> unM1;
  [[nodiscard]] friend bool operator==(const M1&, const M1&) = default;
};
template <class I, class R>
struct M1K {
  template <class A>
  using type = M1<I, R, A>;
};
template <class I, class R>
struct Functor<M1K<I, R>> {
  template <class F, class A>
  [[nodiscard]] static M1<I, R, ResultOf<F, A>> fmap(F&& f, const M1<I, R, A>& x) {
    return {Functor<R>::fmap(std::forward<F>(f), x.unM1)};
  }
};

template <class R, class S, class A>
struct Prod1 {
  Lazy<Ap<R, A>> left;
  Lazy<Ap<S, A>> right;
  // Forces both halves.
  [[nodiscard]] friend bool operator==(const Prod1& a, const Prod1& b) {
    return a.left.force() == b.left.force() && a.right.force() == b.right.force();
  }
};
template <class R, class S>
struct Prod1K {
  template <class A>
  using type = Prod1<R, S, A>;
};
template <class R, class S>
struct Functor<Prod1K<R, S>> {
  // Each half is mapped when it is first forced.
  template <class F, class A>
  [[nodiscard]] static Prod1<R, S, ResultOf<F, A>> fmap(F&& f, const Prod1<R, S, A>& x) {
    using B = ResultOf<F, A>;
    std::decay_t<F> g(std::forward<F>(f));
    return {Lazy<Ap<R, B>>::deferOn([g](const Ap<R, A>& r) { return Functor<R>::fmap(g, r); }, x.left),
            Lazy<Ap<S, B>>::deferOn([g](const Ap<S, A>& s) { return Functor<S>::fmap(g, s); }, x.right)};
  }
};

template <class R, class S, class A>
struct Sum1 {
  Either<Ap<R, A>, Ap<S, A>> value;
  [[nodiscard]] static Sum1 l1(Ap<R, A> r) { return {Either<Ap<R, A>, Ap<S, A>>::left(std::move(r))}; }
  [[nodiscard]] static Sum1 r1(Ap<S, A> s) { return {Either<Ap<R, A>, Ap<S, A>>::right(std::move(s))}; }
  [[nodiscard]] friend bool operator==(const Sum1&, const Sum1&) = default;
};
template <class R, class S>
struct Sum1K {
  template <class A>
  using type = Sum1<R, S, A>;
};
template <class R, class S>
struct Functor<Sum1K<R, S>> {
  template <class F, class A>
  [[nodiscard]] static Sum1<R, S, ResultOf<F, A>> fmap(F&& f, const Sum1<R, S, A>& x) {
    using Out = Sum1<R, S, ResultOf<F, A>>;
    if (const auto* r = x.value.leftIf()) return Out::l1(Functor<R>::fmap(f, *r));
    return Out::r1(Functor<S>::fmap(f, x.value.fromRight()));
  }
};

template <class P, class R, class A>
struct Comp1 {
  Ap<P, Ap<R, A>> unComp1;
  [[nodiscard]] friend bool operator==(const Comp1&, const Comp1&) = default;
};
template <class P, class R>
struct Comp1K {
  template <class A>
  using type = Comp1<P, R, A>;
};
template <class P, class R>
struct Functor<Comp1K<P, R>> {
  template <class F, class A>
  [[nodiscard]] static Comp1<P, R, ResultOf<F, A>> fmap(F&& f, const Comp1<P, R, A>& x) {
    // The inner mapping keeps its own copy of f: P may keep it beyond this call.
    auto inner = [f = std::decay_t<F>(std::forward<F>(f))](const Ap<R, A>& in) { return Functor<R>::fmap(f, in); };
    return {Functor<P>::fmap(std::move(inner), x.unComp1)};
  }
};

// ---- Describing class templates ----

// Metadata tags: the described type, its constructor C, and field J of constructor C.
template <class G>
struct MetaData {};
template <class G, std::size_t C>
struct MetaCons {};
template <class G, std::size_t C, std::size_t J>
struct MetaSel {};

struct ParField {};
template <class P>
struct RecField {};
template <class P, class Inner>
struct CompField {};
template <class T>
struct ConstField {};

// The functor of a `RecField`.
template <class Field>
struct ArgOfRecField;
template <class P>
struct ArgOfRecField<RecField<P>> {
  using type = P;
};

template <class... Fields>
struct Con {};
template <class... Constructors>
struct Cons {};

template <class G>
struct Describe1;

template <class G>
concept Described1 = requires { typename Describe1<G>::Constructors; };

namespace generic_detail {

template <class Field>
struct FieldOf;
template <>
struct FieldOf<ParField> {
  using Rep = Par1K;
  template <class A>
  using type = A;
  template <class A>
  [[nodiscard]] static Par1<A> toRep(const A& a) {
    return {a};
  }
  template <class A>
  [[nodiscard]] static const A& fromRep(const Par1<A>& r) {
    return r.unPar1;
  }
};
template <class P>
struct FieldOf<RecField<P>> {
  using Rep = Rec1K<P>;
  template <class A>
  using type = Ap<P, A>;
  template <class A>
  [[nodiscard]] static Rec1<P, A> toRep(const Ap<P, A>& a) {
    return {a};
  }
  template <class A>
  [[nodiscard]] static const Ap<P, A>& fromRep(const Rec1<P, A>& r) {
    return r.unRec1;
  }
};
template <class P, class Inner>
struct FieldOf<CompField<P, Inner>> {
  using In = FieldOf<Inner>;
  using Rep = Comp1K<P, typename In::Rep>;
  template <class A>
  using type = Ap<P, typename In::template type<A>>;
  template <class A>
  [[nodiscard]] static Comp1<P, typename In::Rep, A> toRep(const type<A>& a) {
    return {Functor<P>::fmap([](const typename In::template type<A>& v) { return In::template toRep<A>(v); }, a)};
  }
  template <class A>
  [[nodiscard]] static type<A> fromRep(const Comp1<P, typename In::Rep, A>& r) {
    return Functor<P>::fmap([](const Ap<typename In::Rep, A>& v) -> typename In::template type<A> { return In::fromRep(v); },
                            r.unComp1);
  }
};
template <class T>
struct FieldOf<ConstField<T>> {
  using Rep = K1K<T>;
  template <class A>
  using type = T;
  template <class A>
  [[nodiscard]] static K1<T, A> toRep(const T& a) {
    return {a};
  }
  template <class A>
  [[nodiscard]] static const T& fromRep(const K1<T, A>& r) {
    return r.unK1;
  }
};

template <class... T>
struct List {};

template <std::size_t Lo, std::size_t N, class L>
struct Slice;
template <std::size_t Lo, std::size_t N, class... T>
struct Slice<Lo, N, List<T...>> {
  using Tuple = std::tuple<T...>;
  template <std::size_t... I>
  static List<std::tuple_element_t<Lo + I, Tuple>...> pick(std::index_sequence<I...>);
  using type = decltype(pick(std::make_index_sequence<N>{}));
};

// Fields of one constructor: a balanced product of metadata-wrapped fields.
template <class G, std::size_t C, std::size_t Lo, class Fs>
struct FieldsRep;
template <class G, std::size_t C, std::size_t Lo>
struct FieldsRep<G, C, Lo, List<>> {
  using Rep = U1K;
  template <class A, class Tup>
  [[nodiscard]] static U1<A> from(const Tup&) {
    return {};
  }
  template <class A, class Out>
  static void to(const U1<A>&, Out&) {}
};
template <class G, std::size_t C, std::size_t Lo, class F>
struct FieldsRep<G, C, Lo, List<F>> {
  using Field = FieldOf<F>;
  using Rep = M1K<MetaSel<G, C, Lo>, typename Field::Rep>;
  template <class A, class Tup>
  [[nodiscard]] static Ap<Rep, A> from(const Tup& t) {
    return {Field::template toRep<A>(std::get<Lo>(t))};
  }
  template <class A, class Out>
  static void to(const Ap<Rep, A>& r, Out& out) {
    std::get<Lo>(out).emplace(Field::fromRep(r.unM1));
  }
};
template <class G, std::size_t C, std::size_t Lo, class F1, class F2, class... Fs>
struct FieldsRep<G, C, Lo, List<F1, F2, Fs...>> {
  static constexpr std::size_t n = 2 + sizeof...(Fs);
  using L = FieldsRep<G, C, Lo, typename Slice<0, n / 2, List<F1, F2, Fs...>>::type>;
  using R = FieldsRep<G, C, Lo + n / 2, typename Slice<n / 2, n - n / 2, List<F1, F2, Fs...>>::type>;
  using Rep = Prod1K<typename L::Rep, typename R::Rep>;
  template <class A, class Tup>
  [[nodiscard]] static Ap<Rep, A> from(const Tup& t) {
    return {Lazy<Ap<typename L::Rep, A>>::value(L::template from<A>(t)),
            Lazy<Ap<typename R::Rep, A>>::value(R::template from<A>(t))};
  }
  template <class A, class Out>
  static void to(const Ap<Rep, A>& r, Out& out) {
    L::template to<A>(r.left.force(), out);
    R::template to<A>(r.right.force(), out);
  }
};

template <class G, std::size_t C, class ConT>
struct ConRep;
template <class G, std::size_t C, class... Fs>
struct ConRep<G, C, Con<Fs...>> {
  using Inner = FieldsRep<G, C, 0, List<Fs...>>;
  using Rep = M1K<MetaCons<G, C>, typename Inner::Rep>;
  template <class A>
  [[nodiscard]] static Ap<Rep, A> from(const Ap<G, A>& g) {
    return {Inner::template from<A>(Describe1<G>::template fields<C, A>(g))};
  }
  template <class A>
  [[nodiscard]] static Ap<G, A> to(const Ap<Rep, A>& r) {
    std::tuple<std::optional<typename FieldOf<Fs>::template type<A>>...> out;
    Inner::template to<A>(r.unM1, out);
    return std::apply([](auto&... v) { return Describe1<G>::template make<C, A>(std::move(*v)...); }, out);
  }
};

// Constructors: a balanced sum.
template <class G, std::size_t Lo, class Cs>
struct ConsRep;
template <class G, std::size_t Lo, class C>
struct ConsRep<G, Lo, List<C>> {
  using One = ConRep<G, Lo, C>;
  using Rep = typename One::Rep;
  template <class A>
  [[nodiscard]] static Ap<Rep, A> from(const Ap<G, A>& g, std::size_t) {
    return One::template from<A>(g);
  }
  template <class A>
  [[nodiscard]] static Ap<G, A> to(const Ap<Rep, A>& r) {
    return One::template to<A>(r);
  }
};
template <class G, std::size_t Lo, class C1, class C2, class... Cs>
struct ConsRep<G, Lo, List<C1, C2, Cs...>> {
  static constexpr std::size_t n = 2 + sizeof...(Cs);
  using L = ConsRep<G, Lo, typename Slice<0, n / 2, List<C1, C2, Cs...>>::type>;
  using R = ConsRep<G, Lo + n / 2, typename Slice<n / 2, n - n / 2, List<C1, C2, Cs...>>::type>;
  using Rep = Sum1K<typename L::Rep, typename R::Rep>;
  template <class A>
  [[nodiscard]] static Ap<Rep, A> from(const Ap<G, A>& g, std::size_t which) {
    if (which < Lo + n / 2) return Ap<Rep, A>::l1(L::template from<A>(g, which));
    return Ap<Rep, A>::r1(R::template from<A>(g, which));
  }
  template <class A>
  [[nodiscard]] static Ap<G, A> to(const Ap<Rep, A>& r) {
    if (const auto* l = r.value.leftIf()) return L::template to<A>(*l);
    return R::template to<A>(r.value.fromRight());
  }
};

template <class G, class Cs>
struct TypeRep;
template <class G>
struct TypeRep<G, Cons<>> {
  using Rep = M1K<MetaData<G>, V1K>;
};
template <class G, class... Cs>
struct TypeRep<G, Cons<Cs...>> {
  using Inner = ConsRep<G, 0, List<Cs...>>;
  using Rep = M1K<MetaData<G>, typename Inner::Rep>;
  template <class A>
  [[nodiscard]] static Ap<Rep, A> from1(const Ap<G, A>& g) {
    std::size_t which = 0;
    if constexpr (sizeof...(Cs) > 1) which = Describe1<G>::which(g);
    return {Inner::template from<A>(g, which)};
  }
  template <class A>
  [[nodiscard]] static Ap<G, A> to1(const Ap<Rep, A>& r) {
    return Inner::template to<A>(r.unM1);
  }
};

}  // namespace generic_detail

// The generic view of a described class template: `Rep` (a kind tag built from the
// representation types), `from1` and `to1`. `to1` computes every field.
template <class G>
struct Generic1 : generic_detail::TypeRep<G, typename Describe1<G>::Constructors> {};

template <class G>
using Rep1 = typename Generic1<G>::Rep;

template <class G, class A>
[[nodiscard]] Ap<Rep1<G>, A> from1(const Ap<G, A>& g) {
  return Generic1<G>::template from1<A>(g);
}
template <class G, class A>
[[nodiscard]] Ap<G, A> to1(const Ap<Rep1<G>, A>& r) {
  return Generic1<G>::template to1<A>(r);
}

}  // namespace orlith
