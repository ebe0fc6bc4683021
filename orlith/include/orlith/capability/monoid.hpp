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
[[nodiscard]] M mempty() {
  return Monoid<M>::mempty();
}
template <class M>
[[nodiscard]] M mappend(const M& a, const M& b) {
  return Monoid<M>::mappend(a, b);
}

template <>
struct Monoid<std::string> {
  [[nodiscard]] static std::string mempty() { return {}; }
  [[nodiscard]] static std::string mappend(const std::string& a, const std::string& b) { return a + b; }
};

template <class A>
struct Monoid<std::vector<A>> {
  [[nodiscard]] static std::vector<A> mempty() { return {}; }
  [[nodiscard]] static std::vector<A> mappend(const std::vector<A>& a, const std::vector<A>& b) {
    std::vector<A> r;
    r.reserve(a.size() + b.size());
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin(), b.end());
    return r;
  }
};

template <>
struct Monoid<Unit> {
  [[nodiscard]] static Unit mempty() { return {}; }
  [[nodiscard]] static Unit mappend(Unit, Unit) { return {}; }
};

template <class T>
struct Sum {
  T value{};
  [[nodiscard]] friend bool operator==(const Sum&, const Sum&) = default;
};
template <class T>
struct Monoid<Sum<T>> {
  [[nodiscard]] static Sum<T> mempty() { return {T(0)}; }
  [[nodiscard]] static Sum<T> mappend(const Sum<T>& a, const Sum<T>& b) { return {a.value + b.value}; }
};

template <class T>
struct Product {
  T value{1};
  [[nodiscard]] friend bool operator==(const Product&, const Product&) = default;
};
template <class T>
struct Monoid<Product<T>> {
  [[nodiscard]] static Product<T> mempty() { return {T(1)}; }
  [[nodiscard]] static Product<T> mappend(const Product<T>& a, const Product<T>& b) { return {a.value * b.value}; }
};

// The least element seen, if any; on ties the left one.
template <class T>
struct MinOf {
  std::optional<T> value;
  [[nodiscard]] friend bool operator==(const MinOf&, const MinOf&) = default;
};
template <class T>
struct Monoid<MinOf<T>> {
  [[nodiscard]] static MinOf<T> mempty() { return {}; }
  [[nodiscard]] static MinOf<T> mappend(const MinOf<T>& a, const MinOf<T>& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    return *b.value < *a.value ? b : a;
  }
};

// The greatest element seen, if any; on ties the right one.
template <class T>
struct MaxOf {
  std::optional<T> value;
  [[nodiscard]] friend bool operator==(const MaxOf&, const MaxOf&) = default;
};
template <class T>
struct Monoid<MaxOf<T>> {
  [[nodiscard]] static MaxOf<T> mempty() { return {}; }
  [[nodiscard]] static MaxOf<T> mappend(const MaxOf<T>& a, const MaxOf<T>& b) {
    if (!a.value) return b;
    if (!b.value) return a;
    return *b.value < *a.value ? a : b;
  }
};

}  // namespace orlith
