#pragma once
// A described class template of the shape SHAPE selects, for the compile-fail checks.
#include <vector>

#include "distrel/distrel.hpp"

template <class A>
struct T {
  bool first;
  A a;
  int n;
};
struct TK {
  template <class A>
  using type = T<A>;
};
template <>
struct orlith::Functor<TK> {
  template <class F, class A>
  static T<ResultOf<F, A>> fmap(F&& f, const T<A>& t) {
    return {t.first, std::invoke(f, t.a), t.n};
  }
};
template <>
struct distrel::Distributive<TK> : distrel::Generically<TK> {};
