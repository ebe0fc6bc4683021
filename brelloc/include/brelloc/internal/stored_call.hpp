#pragma once
// Calling a caller's function on stored values. A parameter declared as a
// `Value<X>` (by value or by const reference) receives the stored value as it is,
// so a function that ignores it never evaluates it; any other parameter receives
// the evaluated value. The values that a function takes evaluated are evaluated in
// argument order, before the call. A function whose call operator is a template
// (a generic lambda) or overloaded receives evaluated values throughout.
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "brelloc/internal/value.hpp"

namespace brelloc::internal {

// A stored value handed to callStored.
template <class X>
struct Stored {
  const Value<X>& value;
};
template <class X>
Stored<X> stored(const Value<X>& v) noexcept {
  return Stored<X>{v};
}

// The parameter types of a function type, pointer or non-template call operator,
// as a std::tuple; void when they cannot be known.
template <class Sig>
struct ParamList {
  using type = void;
};
template <class R, class... A>
struct ParamList<R (*)(A...)> {
  using type = std::tuple<A...>;
};
template <class R, class... A>
struct ParamList<R (*)(A...) noexcept> : ParamList<R (*)(A...)> {};
template <class R, class C, class... A>
struct ParamList<R (C::*)(A...)> : ParamList<R (*)(A...)> {};
template <class R, class C, class... A>
struct ParamList<R (C::*)(A...) const> : ParamList<R (*)(A...)> {};
template <class R, class C, class... A>
struct ParamList<R (C::*)(A...) noexcept> : ParamList<R (*)(A...)> {};
template <class R, class C, class... A>
struct ParamList<R (C::*)(A...) const noexcept> : ParamList<R (*)(A...)> {};

template <class F>
constexpr auto paramsOf() {
  using D = std::decay_t<F>;
  if constexpr (std::is_pointer_v<D>) {
    return std::type_identity<typename ParamList<D>::type>{};
  } else if constexpr (requires { &D::operator(); }) {
    return std::type_identity<typename ParamList<decltype(&D::operator())>::type>{};
  } else {
    return std::type_identity<void>{};
  }
}

template <class T>
inline constexpr bool isValue = false;
template <class X>
inline constexpr bool isValue<Value<X>> = true;

template <class T>
inline constexpr bool isStored = false;
template <class X>
inline constexpr bool isStored<Stored<X>> = true;

// Whether parameter I of f is declared as a stored value.
template <class F, std::size_t I>
constexpr bool takesStoredAt() {
  using P = typename decltype(paramsOf<F>())::type;
  if constexpr (std::is_void_v<P>) {
    return false;
  } else if constexpr (I >= std::tuple_size_v<P>) {
    return false;
  } else {
    return isValue<std::remove_cvref_t<std::tuple_element_t<I, P>>>;
  }
}

// Argument I of a call of f: a stored value as it is or evaluated, anything else
// (a key) as it is.
template <class F, std::size_t I, class A>
decltype(auto) argumentFor(const A& a) {
  if constexpr (!isStored<A>) {
    return (a);
  } else if constexpr (takesStoredAt<F, I>()) {
    return (a.value);
  } else {
    return a.value.force();
  }
}

template <class F, std::size_t... I, class... A>
decltype(auto) callStoredAt(F& f, std::index_sequence<I...>, const A&... a) {
  // Braced initialisation evaluates the arguments left to right.
  std::tuple<decltype(argumentFor<F, I>(a))...> args{argumentFor<F, I>(a)...};
  return std::apply(f, args);
}

// f(a...), with each stored(v) argument passed as f's parameter asks.
template <class F, class... A>
decltype(auto) callStored(F& f, const A&... a) {
  return callStoredAt(f, std::index_sequence_for<A...>{}, a...);
}

// The result type of callStored(f, a...).
template <class F, class... A>
using CallStoredResult = decltype(callStored(std::declval<F&>(), std::declval<const A&>()...));

}  // namespace brelloc::internal
