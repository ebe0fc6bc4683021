#pragma once
// Equality, ordering and hashing of sets: the set's map handed to the map's walks,
// with the element type's operation for keys and the unit type's for values.
#include <cstdint>
#include <cstddef>
#include <optional>  // declares std::hash, specialised below
#include <utility>

#include "brelloc/internal/set_type.hpp"
#include "orlith/capability/hashable.hpp"
#include "orlith/value/ordering.hpp"

namespace brelloc {

namespace internal {
// The unit values' order: every two units are equal.
struct CompareUnits {
  orlith::Ordering operator()(const orlith::Unit&, const orlith::Unit&) const noexcept {
    return orlith::Ordering::EQ;
  }
};
// The unit values' salted hash.
struct HashUnit {
  std::int64_t operator()(std::int64_t s, const orlith::Unit& u) const {
    return orlith::Hashable<orlith::Unit>::hashWithSalt(s, u);
  }
};
}  // namespace internal

// ---- equality ----

// The same elements, whatever the insertion history; no value is read.
template <class T>
[[nodiscard]] bool operator==(const HashSet<T>& a, const HashSet<T>& b) {
  return equalKeys(a.asMap(), b.asMap());
}
template <class T>
[[nodiscard]] bool operator!=(const HashSet<T>& a, const HashSet<T>& b) {
  return !equalKeys(a.asMap(), b.asMap());
}

// The elements related by eq(element of a, element of b), over both sets' leaf and
// collision nodes in entry order.
template <class T1, class T2, class Eq>
[[nodiscard]] bool liftEq(Eq&& eq, const HashSet<T1>& a, const HashSet<T2>& b) {
  return equalKeys1(std::forward<Eq>(eq), a.asMap(), b.asMap());
}

// ---- ordering: each operation is one cmp call ----

template <class T>
[[nodiscard]] orlith::Ordering compare(const HashSet<T>& x, const HashSet<T>& y) {
  return cmp(internal::CompareWith{}, internal::CompareUnits{}, x.asMap(), y.asMap());
}
template <class T>
[[nodiscard]] bool operator<(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(y, x) == orlith::Ordering::GT;
}
template <class T>
[[nodiscard]] bool operator<=(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(x, y) != orlith::Ordering::GT;
}
template <class T>
[[nodiscard]] bool operator>(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT;
}
template <class T>
[[nodiscard]] bool operator>=(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(y, x) != orlith::Ordering::GT;
}
// The greater set, y when they are equal; the lesser set, x when they are equal.
template <class T>
[[nodiscard]] const HashSet<T>& max(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT ? x : y;
}
template <class T>
[[nodiscard]] const HashSet<T>& min(const HashSet<T>& x, const HashSet<T>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT ? y : x;
}

// cmp with f(element of x, element of y) for the elements.
template <class T1, class T2, class F>
[[nodiscard]] orlith::Ordering liftCompare(F&& f, const HashSet<T1>& x, const HashSet<T2>& y) {
  return cmp(std::forward<F>(f), internal::CompareUnits{}, x.asMap(), y.asMap());
}

// ---- hashing ----

// Leaves mix their stored hash word; collision elements are hashed with the salt.
template <class T>
[[nodiscard]] std::int64_t hashWithSalt(std::int64_t s, const HashSet<T>& x) {
  return orlith::Hashable<HashMap<T, orlith::Unit>>::hashWithSalt(s, x.asMap());
}

// Every element hashed by h(salt, element), in entry order.
template <class T, class H>
[[nodiscard]] std::int64_t liftHashWithSalt(H&& h, std::int64_t s, const HashSet<T>& x) {
  return liftHashWithSalt2(std::forward<H>(h), internal::HashUnit{}, s, x.asMap());
}

}  // namespace brelloc

template <class T>
struct orlith::Hashable<brelloc::HashSet<T>> {
  static std::int64_t hashWithSalt(std::int64_t s, const brelloc::HashSet<T>& x) { return brelloc::hashWithSalt(s, x); }
  static std::int64_t hash(const brelloc::HashSet<T>& x) { return brelloc::hashWithSalt(defaultSalt, x); }
};

template <class T>
struct std::hash<brelloc::HashSet<T>> {
  [[nodiscard]] std::size_t operator()(const brelloc::HashSet<T>& x) const {
    return static_cast<std::size_t>(orlith::Hashable<brelloc::HashSet<T>>::hash(x));
  }
};
