#pragma once
// Deep evaluation of sets and their rendering as a source expression: the set's map
// handed to the map's walks, the unit values evaluated (a deferred unit runs once).
#include <functional>

#include "brelloc/internal/errors.hpp"
#include "brelloc/internal/set_type.hpp"
#include "brelloc/lift.hpp"
#include "brelloc/nfdata.hpp"
#include "orlith/text/expr.hpp"
#include "orlith/capability/nfdata.hpp"

namespace brelloc {

namespace internal {
struct EvaluateUnit {
  orlith::Unit operator()(const orlith::Unit&) const noexcept { return {}; }
};
inline orlith::Name hashSetConName() {
  return orlith::Name{"con", packageId, "Brelloc.HashSet.Internal", "HashSet"};
}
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

// The constructor HashSet applied to the map's rendering (the exact trie).
template <class T>
  requires orlith::LiftType<T>
struct orlith::Lift<brelloc::HashSet<T>> {
  static Expr lift(const brelloc::HashSet<T>& s) {
    static const std::shared_ptr<const Name> con = std::make_shared<const Name>(brelloc::internal::hashSetConName());
    return Expr::app(Expr::con(con), orlith::Lift<brelloc::HashMap<T, orlith::Unit>>::lift(s.asMap()));
  }
};
