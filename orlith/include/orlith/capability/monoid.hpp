#pragma once
#include "orlith/cxx20.hpp"
// The monoid capability (an associative combination with an identity element) and
// the ready-made monoids for sums, products and the least and greatest element.
#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "orlith/value/unit.hpp"

namespace orlith {

template <class M>
struct Monoid;  // specialise with static M mempty() and static M mappend(const M&, const M&)

template <class M>
concept MonoidType = requires(const M& a) {
  { Monoid<M>::mempty() } -> std::convertible_to<M>;
  { Monoid<M>::mappend(a, a) } -> std::convertible_to<M>;
};

template <class M>
M mempty() {
  return Monoid<M>::mempty();
}
template <class M>
M mappend(const M& a, const M& b) {
  return Monoid<M>::mappend(a, b);
}

template <>
struct Monoid<std::string> {
  static std::string mempty() { return {}; }
  static std::string mappend(const std::string& a, const std::string& b) { return a + b; }
};

template <class A>
struct Monoid<std::vector<A>> {
  static std::vector<A> mempty() { return {}; }
  static std::vector<A> mappend(const std::vector<A>& a, const std::vector<A>& b) {
    std::vector<A> r;
    r.reserve(a.size() + b.size());
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin(), b.end());
    return r;
  }
};

template <>
struct Monoid<Unit> {
  static Unit mempty() { return {}; }
  static Unit mappend(Unit, Unit) { return {}; }
};

template <class T>
struct Sum {
  T value{};
  friend bool operator==(const Sum&, const Sum&) = default;
};
template <class T>
struct Monoid<Sum<T>> {
  static Sum<T> mempty() { return {T(0)}; }
  static Sum<T> mappend(const Sum<T>& a, const Sum<T>& b) { return {a.value + b.value}; }
};

template <class T>
struct Product {
  T value{1};
  friend bool operator==(const Product&, const Product&) = default;
};
template <class T>
struct Monoid<Product<T>> {
  static Product<T> mempty() { return {T(1)}; }
  static Product<T> mappend(const Product<T>& a, const Product<T>& b) { return {a.value * b.value}; }
};

// The least element seen, if any; on ties the left one.
template <class T>
struct MinOf {
  std::optional<T> value;
  friend bool operator==(const MinOf&, const MinOf&) = default;
};
template <class T>
struct Monoid<MinOf<T>> {
  static MinOf<T> mempty() { return {}; }
  static MinOf<T> mappend(const MinOf<T>& a, const MinOf<T>& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    return *b.value < *a.value ? b : a;
  }
};

// The greatest element seen, if any; on ties the right one.
template <class T>
struct MaxOf {
  std::optional<T> value;
  friend bool operator==(const MaxOf&, const MaxOf&) = default;
};
template <class T>
struct Monoid<MaxOf<T>> {
  static MaxOf<T> mempty() { return {}; }
  static MaxOf<T> mappend(const MaxOf<T>& a, const MaxOf<T>& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    return *b.value < *a.value ? a : b;
  }
};

}  // namespace orlith
