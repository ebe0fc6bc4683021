#pragma once
#include "orlith/cxx20.hpp"
// Deep evaluation of maps and of their stored pairs (`orlith::NFData`).
//
// `liftRnf2(rk, rv, m)` walks the trie once, in entry order: for each entry the key
// evaluator rk runs first, then the value is forced (a deferred value runs at most
// once, also when several threads evaluate the map) and handed to rv. The first
// failure stops the walk. `liftRnf(rv, m)` uses the key type's `rnf` as rk, and
// `orlith::rnf(m)` both types' `rnf`. The empty map calls nothing.
#include <functional>

#include "brelloc/hash_map.hpp"
#include "orlith/capability/nfdata.hpp"
#include "orlith/value/unit.hpp"

namespace brelloc {


template <class K, class V, class RK, class RV>
orlith::Unit liftRnf2(RK rk, RV rv, const HashMap<K, V>& m) {
  auto entry = [&rk, &rv](const K& k, const Value<V>& v) {
    std::invoke(rk, k);
    std::invoke(rv, v.force());
  };
  if (!m.empty()) internal::forEachEntry(internal::rootOf(m), entry);
  return {};
}
template <class K, class V, class RV>
orlith::Unit liftRnf(RV rv, const HashMap<K, V>& m) {
  return liftRnf2(orlith::rnfOf<K>, std::move(rv), m);
}

// A stored pair: its key, then its value (forced first).
template <class K, class V, class RK, class RV>
orlith::Unit liftRnf2(RK rk, RV rv, const internal::Pair<K, V>& p) {
  std::invoke(rk, p.key);
  std::invoke(rv, p.value.force());
  return {};
}
template <class K, class V, class RV>
orlith::Unit liftRnf(RV rv, const internal::Pair<K, V>& p) {
  return liftRnf2(orlith::rnfOf<K>, std::move(rv), p);
}

}  // namespace brelloc

template <class K, class V>
  requires orlith::NFDataType<K> && orlith::NFDataType<V>
struct orlith::NFData<brelloc::HashMap<K, V>> {
  static Unit rnf(const brelloc::HashMap<K, V>& m) { return brelloc::liftRnf2(rnfOf<K>, rnfOf<V>, m); }
};

template <class K, class V>
  requires orlith::NFDataType<K> && orlith::NFDataType<V>
struct orlith::NFData<brelloc::internal::Pair<K, V>> {
  static Unit rnf(const brelloc::internal::Pair<K, V>& p) { return brelloc::liftRnf2(rnfOf<K>, rnfOf<V>, p); }
};

// ---- sets ----

#include "brelloc/hash_set.hpp"

namespace brelloc {

namespace internal {
// The set's unit values are evaluated, nothing more.
struct EvaluateUnit {
  orlith::Unit operator()(const orlith::Unit&) const noexcept { return {}; }
};
}  // namespace internal

// f of every element, each unit value evaluated, in the map's walk order.
template <class T, class F>
orlith::Unit liftRnf(F f, const HashSet<T>& s) {
  return liftRnf2(std::move(f), internal::EvaluateUnit{}, s.asMap());
}

}  // namespace brelloc

template <class T>
  requires orlith::NFDataType<T>
struct orlith::NFData<brelloc::HashSet<T>> {
  static Unit rnf(const brelloc::HashSet<T>& s) { return brelloc::liftRnf(rnfOf<T>, s); }
};
