#pragma once
#include "orlith/cxx20.hpp"
// Generic reflection of maps (`orlith::Data<HashMap<K, V>>`, see orlith/generic/data.hpp).
//
// To generic code a map is one constructor, "fromList", whose one child is the
// list of its (key, value) pairs in entry order, as a `orlith::List` (so a
// traversal steps through it in constant time per cell). Rebuilding goes through
// `fromList`: a later pair wins over an earlier one with an equal key, and the
// result is the canonical trie of its keys, sharing no node with the old map.
// The pair list holds evaluated values (a deferred value is forced when the list
// is made).
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/errors.hpp"
#include "orlith/generic/data.hpp"
#include "orlith/value/list.hpp"

namespace brelloc {

// The shared descriptors: the data type "Brelloc.HashMap.Internal.HashMap" and its
// one constructor "fromList" (index 1, prefix, no field names).
[[nodiscard]] const orlith::DataType& hashMapDataType();
[[nodiscard]] const orlith::Constr& fromListConstr();

// Kind tags for the casts: `HashMapK1<K>` is HashMap<K, .>, `HashMapK2` is HashMap.
template <class K>
struct HashMapK1 {
  template <class V>
  using type = HashMap<K, V>;
};
struct HashMapK2 {
  template <class K, class V>
  using type = HashMap<K, V>;
};

namespace internal {
inline orlith::TyCon hashMapTyCon() { return orlith::TyCon{"HashMap", "Brelloc.HashMap.Internal", packageId, 2}; }
}  // namespace internal

}  // namespace brelloc

template <class K, class V>
  requires orlith::DataT<K> && orlith::DataT<V>
struct orlith::Data<brelloc::HashMap<K, V>> : orlith::DataDefaults<brelloc::HashMap<K, V>> {
  using T = brelloc::HashMap<K, V>;
  using Pairs = orlith::List<std::pair<K, V>>;

  static TypeRep typeRep() { return mkTyConApp(brelloc::internal::hashMapTyCon(), {Data<K>::typeRep(), Data<V>::typeRep()}); }
  static Constr toConstr(const T&) { return brelloc::fromListConstr(); }
  static const DataType& dataTypeOf(const T&) { return brelloc::hashMapDataType(); }

  // The constructor function: the map of a pair list.
  static auto ctor() {
    return [](const Pairs& ps) {
      return brelloc::internal::buildFrom<K, V>(ps, [](const K& k, const brelloc::Value<V>& v, T acc) {
        return brelloc::unsafeInsert<K, V>(k, v, std::move(acc));
      });
    };
  }
  static Pairs pairs(const T& m) {
    typename Pairs::Builder b;
    auto add = [&b](const K& k, const brelloc::Value<V>& v) { b.push_back(std::pair<K, V>(k, v.force())); };
    if (!m.empty()) brelloc::internal::forEachEntry(brelloc::internal::rootOf(m), add);
    return std::move(b).finish();
  }

  template <class Kf, class Zf>
  static auto gfoldl(Kf&& k, Zf&& z, const T& m) {
    return k(z(ctor()), pairs(m));
  }
  template <class Kf, class Zf>
  static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    using R = decltype(k(z(ctor()), Tag<Pairs>{}));
    if (constrIndex(c) != 1) throw brelloc::internal::gunfoldError();
    return R(k(z(ctor()), Tag<Pairs>{}));
  }

  template <class TK, class R, class F>
  static std::optional<R> dataCast1(F&& f) {
    if constexpr (std::is_same_v<Ap<TK, V>, T>) {
      return f(Tag<V>{});
    } else {
      return std::nullopt;
    }
  }
  template <class TK2, class R, class F>
  static std::optional<R> dataCast2(F&& f) {
    if constexpr (std::is_same_v<Ap2<TK2, K, V>, T>) {
      return f(Tag<K>{}, Tag<V>{});
    } else {
      return std::nullopt;
    }
  }
};

// The set's forms.
#include "brelloc/hash_set.hpp"
#include "brelloc/internal/set_data.hpp"
