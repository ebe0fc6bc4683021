#pragma once
// Generic reflection of sets (`orlith::Data<HashSet<T>>`, see orlith/generic/data.hpp);
// included by brelloc/hash_set.hpp after the set operations.
//
// To generic code a set is one constructor, "fromList", whose one child is the list
// of its elements in entry order, as a `orlith::List`. Rebuilding goes through
// setFromList, so equal elements follow its tie-breaks and the result shares no
// branch node with the old set. The queries never look at the set.
#include <optional>
#include <type_traits>
#include <utility>

#include "brelloc/internal/errors.hpp"
#include "brelloc/internal/set_type.hpp"
#include "orlith/generic/data.hpp"
#include "orlith/value/list.hpp"

namespace brelloc {

// The shared descriptors: the data type "Brelloc.HashSet.Internal.HashSet" and its one
// constructor "fromList" (index 1, prefix, no field names).
[[nodiscard]] const orlith::DataType& hashSetDataType();
[[nodiscard]] const orlith::Constr& hashSetFromListConstr();

// Kind tag for the one-parameter cast: HashSet itself.
struct HashSetK1 {
  template <class T>
  using type = HashSet<T>;
};

namespace internal {
inline orlith::TyCon hashSetTyCon() { return orlith::TyCon{"HashSet", "Brelloc.HashSet.Internal", packageId, 1}; }
// `gunfold` asked a set for a constructor other than "fromList".
orlith::ErrorCall setGunfoldError();
}  // namespace internal

}  // namespace brelloc

template <class T>
  requires orlith::DataT<T>
struct orlith::Data<brelloc::HashSet<T>> : orlith::DataDefaults<brelloc::HashSet<T>> {
  using S = brelloc::HashSet<T>;
  using Elems = orlith::List<T>;

  static TypeRep typeRep() { return mkTyConApp(brelloc::internal::hashSetTyCon(), {Data<T>::typeRep()}); }
  static Constr toConstr(const S&) { return brelloc::hashSetFromListConstr(); }
  static const DataType& dataTypeOf(const S&) { return brelloc::hashSetDataType(); }

  // The constructor function: the set of an element list.
  static auto ctor() {
    return [](const Elems& xs) { return brelloc::setFromList(xs); };
  }
  static Elems elems(const S& s) {
    typename Elems::Builder b;
    for (const T& x : s) b.push_back(x);
    return std::move(b).finish();
  }

  template <class Kf, class Zf>
  static auto gfoldl(Kf&& k, Zf&& z, const S& s) {
    return k(z(ctor()), elems(s));
  }
  template <class Kf, class Zf>
  static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    using R = decltype(k(z(ctor()), Tag<Elems>{}));
    if (constrIndex(c) != 1) throw brelloc::internal::setGunfoldError();
    return R(k(z(ctor()), Tag<Elems>{}));
  }

  template <class TK, class R, class F>
  static std::optional<R> dataCast1(F&& f) {
    if constexpr (std::is_same_v<Ap<TK, T>, S>) {
      return f(Tag<T>{});
    } else {
      return std::nullopt;
    }
  }
  // dataCast2 is the default: never a cast.
};
