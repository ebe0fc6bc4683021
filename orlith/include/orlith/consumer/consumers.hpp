#pragma once
#include "orlith/cxx20.hpp"
// Consumer types: a value of one of these consumes inputs of type A. Each comes in
// two forms of one template: the erased form (`Predicate<A>`, a `std::function`
// inside, what `Ap<PredicateK, A>` names) for storage and recursion, and static
// forms (`Predicate<A, Fn>`, Fn a closure type) that the combinators return, so
// built consumers inline and allocate nothing per application. A static form
// converts to the erased one.
//
// Inputs arrive as `Need<A>`: a consumer made from a callable on `const A&`
// evaluates its input, one made from a callable on `Need<A>` may leave it.
//
//   Predicate<A>          A -> bool
//   Equivalence<A>        A, A -> bool
//   Comparison<A>         A, A -> Ordering
//   Op<R, A>              A -> R
//   SettableStateVar<A>   A -> IO<Unit> (applying the setter runs nothing)
//   Constant<R, A>        one R, no function (as `Const<R, A>`)
//   Alt<K, A>             a consumer of Ap<K, A>, wrapped
#include <functional>
#include <type_traits>
#include <utility>

#include "orlith/consumer/contravariant.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/capability/io.hpp"
#include "orlith/value/need.hpp"
#include "orlith/value/need_parts.hpp"
#include "orlith/value/ordering.hpp"
#include "orlith/value/unit.hpp"

namespace orlith {

namespace detail {

template <class A, class R, class Fn>
class Consumer1 {
 public:
  using input_type = A;
  using result_type = R;
  using fn_type = Fn;
  using consumes_need = void;

  explicit Consumer1(Fn f) : fn_(std::move(f)) {}
  [[nodiscard]] ORLITH_FLATTEN R operator()(Need<A> a) const { return callNeed<A>(fn_, a); }
  [[nodiscard]] ORLITH_FLATTEN R operator()(const A& a) const { return callNeed<A>(fn_, Need<A>(a)); }
  [[nodiscard]] const Fn& fn() const noexcept { return fn_; }

 private:
  Fn fn_;
};

template <class A, class R, class Fn>
class Consumer2 {
 public:
  using input_type = A;
  using result_type = R;
  using fn_type = Fn;
  using consumes_need = void;

  explicit Consumer2(Fn f) : fn_(std::move(f)) {}
  [[nodiscard]] ORLITH_FLATTEN R operator()(Need<A> a, Need<A> b) const { return callNeed<A>(fn_, a, b); }
  [[nodiscard]] ORLITH_FLATTEN R operator()(const A& a, const A& b) const { return callNeed<A>(fn_, Need<A>(a), Need<A>(b)); }
  [[nodiscard]] const Fn& fn() const noexcept { return fn_; }

 private:
  Fn fn_;
};

// The erasing constructors: any by-need callable, including a static form.
template <class F, class Self, class A, class... More>
concept ErasableInto = !std::is_same_v<std::decay_t<F>, Self> && NeedCallable<F, A, More...>;

}  // namespace detail

#define ORLITH_CONSUMER1(Name, R, Tparams, Targs)                                                   \
  template <Tparams class A, class Fn = std::function<R(Need<A>)>>                                  \
  class Name : public detail::Consumer1<A, R, Fn> {                                                   \
    using Base = detail::Consumer1<A, R, Fn>;                                                         \
    static constexpr bool erased = std::is_same_v<Fn, std::function<R(Need<A>)>>;                    \
                                                                                                      \
   public:                                                                                            \
    using Base::Base;                                                                                 \
    template <class F>                                                                                \
      requires(erased && detail::ErasableInto<F, Name, A>)                                            \
    Name(F f) : Base([f = std::move(f)](Need<A> a) -> R { return callNeed<A>(f, a); }) {}             \
  };

#define ORLITH_COMMA ,
ORLITH_CONSUMER1(Predicate, bool, , )
ORLITH_CONSUMER1(Op, R, class R ORLITH_COMMA, )
ORLITH_CONSUMER1(SettableStateVar, IO<Unit>, , )

#define ORLITH_CONSUMER2(Name, R)                                                                   \
  template <class A, class Fn = std::function<R(Need<A>, Need<A>)>>                                 \
  class Name : public detail::Consumer2<A, R, Fn> {                                                   \
    using Base = detail::Consumer2<A, R, Fn>;                                                         \
    static constexpr bool erased = std::is_same_v<Fn, std::function<R(Need<A>, Need<A>)>>;           \
                                                                                                      \
   public:                                                                                            \
    using Base::Base;                                                                                 \
    template <class F>                                                                                \
      requires(erased && detail::ErasableInto<F, Name, A, A>)                                         \
    Name(F f)                                                                                         \
        : Base([f = std::move(f)](Need<A> a, Need<A> b) -> R { return callNeed<A>(f, a, b); }) {}   \
  };

ORLITH_CONSUMER2(Equivalence, bool)
ORLITH_CONSUMER2(Comparison, Ordering)
#undef ORLITH_CONSUMER1
#undef ORLITH_CONSUMER2
#undef ORLITH_COMMA

// Static forms from a callable, the input type named.
template <class A, class F>
[[nodiscard]] Predicate<A, F> predicate(F f) {
  return Predicate<A, F>(std::move(f));
}
template <class A, class F>
[[nodiscard]] Equivalence<A, F> equivalence(F f) {
  return Equivalence<A, F>(std::move(f));
}
template <class A, class F>
[[nodiscard]] Comparison<A, F> comparison(F f) {
  return Comparison<A, F>(std::move(f));
}
template <class R, class A, class F>
[[nodiscard]] Op<R, A, F> op(F f) {
  return Op<R, A, F>(std::move(f));
}
template <class A, class F>
[[nodiscard]] SettableStateVar<A, F> settableStateVar(F f) {
  return SettableStateVar<A, F>(std::move(f));
}

// Equality and ordering of a type as consumers.
template <class A>
[[nodiscard]] auto defaultEquivalence() {
  return equivalence<A>([](const A& a, const A& b) { return a == b; });
}
template <class A>
[[nodiscard]] auto defaultComparison() {
  return comparison<A>([](const A& a, const A& b) { return compare(a, b); });
}

// One value of R and nothing consumed.
template <class R, class A>
struct Constant {
  using input_type = A;
  R value;
  [[nodiscard]] friend bool operator==(const Constant&, const Constant&) = default;
};

// A consumer of Ap<K, A> (or a static form of one), wrapped.
template <class K, class A, class X = Ap<K, A>>
struct Alt {
  using input_type = A;
  X getAlt;
};

struct PredicateK {
  template <class A>
  using type = Predicate<A>;
};
struct EquivalenceK {
  template <class A>
  using type = Equivalence<A>;
};
struct ComparisonK {
  template <class A>
  using type = Comparison<A>;
};
template <class R>
struct OpK {
  template <class A>
  using type = Op<R, A>;
};
struct SettableStateVarK {
  template <class A>
  using type = SettableStateVar<A>;
};
template <class R>
struct ConstantK {
  template <class A>
  using type = Constant<R, A>;
};
template <class K>
struct AltK {
  template <class A>
  using type = Alt<K, A>;
};

// The input type of a consumer: its `input_type`, or a specialisation of this trait.
template <class X>
struct ConsumerInput {
  using type = typename X::input_type;
};
template <class X>
using InputOf = typename ConsumerInput<std::decay_t<X>>::type;

namespace detail {

// The input mapped through f, evaluated only if x evaluates it.
template <class A, class F, class X>
[[nodiscard]] auto mapped1(F f, X x) {
  using B = InputOf<X>;
  return [f = std::move(f), x = std::move(x)](Need<A> a) ORLITH_FLATTEN {
    if constexpr (IsProjection<F>::value) {
      if (a.isEvaluated()) {
        decltype(auto) b = f(a.get());
        return x(partNeed<B>(b).need());
      }
    }
    Mapped<B, A, F> m(f, a);
    return x(m.need());
  };
}
template <class A, class F, class X>
[[nodiscard]] auto mapped2(F f, X x) {
  using B = InputOf<X>;
  return [f = std::move(f), x = std::move(x)](Need<A> a, Need<A> b) ORLITH_FLATTEN {
    if constexpr (IsProjection<F>::value) {
      if (a.isEvaluated() && b.isEvaluated()) {
        decltype(auto) pa = f(a.get());
        decltype(auto) pb = f(b.get());
        return x(partNeed<B>(pa).need(), partNeed<B>(pb).need());
      }
    }
    Mapped<B, A, F> ma(f, a);
    Mapped<B, A, F> mb(f, b);
    return x(ma.need(), mb.need());
  };
}
template <class A, class B, class X>
[[nodiscard]] auto const1(B b, X x) {
  return [b = std::move(b), x = std::move(x)](Need<A>) { return x(Need<B>(b)); };
}
template <class A, class B, class X>
[[nodiscard]] auto const2(B b, X x) {
  return [b = std::move(b), x = std::move(x)](Need<A>, Need<A>) { return x(Need<B>(b), Need<B>(b)); };
}

}  // namespace detail

#define ORLITH_CONTRAVARIANT_FN(Tag, Make, Map, Const)                        \
  template <>                                                                   \
  struct Contravariant<Tag> {                                                   \
    template <class A, class F, class X>                                        \
    [[nodiscard]] static auto contramap(F f, X x) {                                           \
      return Make<A>(detail::Map<A>(std::move(f), std::move(x)));               \
    }                                                                           \
    template <class A, class X>                                                 \
    [[nodiscard]] static auto contramapConst(InputOf<X> b, X x) {                             \
      return Make<A>(detail::Const<A>(std::move(b), std::move(x)));             \
    }                                                                           \
  };

ORLITH_CONTRAVARIANT_FN(PredicateK, predicate, mapped1, const1)
ORLITH_CONTRAVARIANT_FN(EquivalenceK, equivalence, mapped2, const2)
ORLITH_CONTRAVARIANT_FN(ComparisonK, comparison, mapped2, const2)
ORLITH_CONTRAVARIANT_FN(SettableStateVarK, settableStateVar, mapped1, const1)
#undef ORLITH_CONTRAVARIANT_FN

template <class R>
struct Contravariant<OpK<R>> {
  template <class A, class F, class X>
  [[nodiscard]] static auto contramap(F f, X x) {
    return op<R, A>(detail::mapped1<A>(std::move(f), std::move(x)));
  }
  template <class A, class X>
  [[nodiscard]] static auto contramapConst(InputOf<X> b, X x) {
    return op<R, A>(detail::const1<A>(std::move(b), std::move(x)));
  }
};

template <class R>
struct Contravariant<ConstantK<R>> {
  template <class A, class F, class B>
  [[nodiscard]] static Constant<R, A> contramap(F&&, const Constant<R, B>& x) {
    return {x.value};
  }
  template <class A, class B>
  [[nodiscard]] static Constant<R, A> contramapConst(const B&, const Constant<R, B>& x) {
    return {x.value};
  }
};
template <class R>
struct Contravariant<ConstK<R>> {
  template <class A, class F, class B>
  [[nodiscard]] static Const<R, A> contramap(F&&, const Const<R, B>& x) {
    return {x.value};
  }
  template <class A, class B>
  [[nodiscard]] static Const<R, A> contramapConst(const B&, const Const<R, B>& x) {
    return {x.value};
  }
};

template <class K>
struct Contravariant<AltK<K>> {
  template <class A, class F, class X>
  [[nodiscard]] static auto contramap(F f, const X& x) {
    auto inner = Contravariant<K>::template contramap<A>(std::move(f), x.getAlt);
    return Alt<K, A, decltype(inner)>{std::move(inner)};
  }
  template <class A, class X>
  [[nodiscard]] static auto contramapConst(InputOf<X> b, const X& x) {
    auto inner = Contravariant<K>::template contramapConst<A>(std::move(b), x.getAlt);
    return Alt<K, A, decltype(inner)>{std::move(inner)};
  }
};

}  // namespace orlith
