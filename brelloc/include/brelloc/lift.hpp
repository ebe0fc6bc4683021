#pragma once
#include "orlith/cxx20.hpp"
// Source rendering of maps and stored pairs (`orlith::Lift`), and the table that
// turns such a rendering into C++ (`brelloc::cppNames()`, for orlith::toCpp).
//
// A map renders as its exact trie, one constructor per node applied to its fields:
//   Empty
//   BitmapIndexed W(bitmap) A(children)      Full A(children)
//   Leaf W(hash) (L k' $! x')               Collision W(hash) A(pairs)
// W is the unsigned literal of the whole word, A is `fromList'` applied to the
// count and the element list. Constructor names are in "Brelloc.HashMap.Internal",
// `fromList'` in "Brelloc.HashMap.Internal.Array" (package brelloc-<version>), and
// `$!` in the platform's "Platform.Base" (package "platform").
//
// Rendering is pure: the only order that shows is the order in which the key and
// value renderers are called, fields left to right, depth first (entry order, each
// key before its value).
//
// Compiled through the table, the rendering calls brelloc's raw constructors
// (brelloc/raw.hpp), which rebuild the very same trie or throw.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/array.hpp"
#include "brelloc/internal/inspect.hpp"
#include "orlith/text/expr.hpp"
#include "orlith/text/expr_cpp.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

namespace internal {

inline orlith::Name nodeName(std::string occ) {
  return orlith::Name{"con", packageId, "Brelloc.HashMap.Internal", std::move(occ)};
}
// The platform's strict application operator.
inline orlith::Name strictApplyName() { return orlith::Name{"var", "platform", "Platform.Base", "$!"}; }

// The names a rendering uses, made once and shared by every expression.
struct RenderNames {
  std::shared_ptr<const orlith::Name> leaf, pair, collision, bitmapIndexed, full, empty, strictApply;
  static const RenderNames& get() {
    static constinit orlith::BuiltOnce<RenderNames> names;
    return names.get([] {
      return RenderNames{share(nodeName("Leaf")),          share(nodeName("L")),    share(nodeName("Collision")),
                         share(nodeName("BitmapIndexed")), share(nodeName("Full")), share(nodeName("Empty")),
                         share(strictApplyName())};
    });
  }
  static std::shared_ptr<const orlith::Name> share(orlith::Name n) {
    return std::make_shared<const orlith::Name>(std::move(n));
  }
};

// L k' $! x'
template <class K, class V>
orlith::Expr liftPair(const K& k, const Value<V>& v) {
  const RenderNames& names = RenderNames::get();
  orlith::Expr l = orlith::Expr::app(orlith::Expr::con(names.pair), orlith::Lift<K>::lift(k));
  orlith::Expr op = orlith::Expr::var(names.strictApply);
  return orlith::Expr::infixApp(std::move(l), std::move(op), orlith::Lift<V>::lift(v.force()));
}

template <class K, class V>
orlith::Expr liftNode(NodeView<K, V> t) {
  using orlith::Expr;
  const RenderNames& names = RenderNames::get();
  switch (t.kind()) {
    case Kind::Empty:
      break;
    case Kind::Leaf: {
      Expr head = Expr::app(Expr::con(names.leaf), Expr::word(t.hash()));
      return Expr::app(std::move(head), liftPair<K, V>(t.key(), t.value()));
    }
    case Kind::Collision: {
      Expr head = Expr::app(Expr::con(names.collision), Expr::word(t.hash()));
      std::vector<Expr> items;
      items.reserve(static_cast<std::size_t>(t.pairCount()));
      for (int i = 0; i < t.pairCount(); ++i) items.push_back(liftPair<K, V>(t.key(i), t.value(i)));
      return Expr::app(std::move(head), array::fromListExpr(std::move(items)));
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      std::vector<Expr> items;
      items.reserve(static_cast<std::size_t>(t.childCount()));
      for (int i = 0; i < t.childCount(); ++i) items.push_back(liftNode(t.child(i)));
      Expr head = t.kind() == Kind::Full ? Expr::con(names.full)
                                         : Expr::app(Expr::con(names.bitmapIndexed), Expr::word(t.bitmap()));
      return Expr::app(std::move(head), array::fromListExpr(std::move(items)));
    }
  }
  return Expr::con(names.empty);
}

}  // namespace internal

// The C++ callees of every name a map's rendering uses (the platform's base names
// included); add the names of your own key and value types' renderings to it.
[[nodiscard]] inline orlith::CppNames cppNames() {
  orlith::CppNames t = orlith::baseCppNames();
  for (const char* occ : {"Empty", "BitmapIndexed", "Leaf", "Full", "Collision", "L"}) {
    t.add(internal::nodeName(occ), std::string("brelloc::raw::") + occ);
  }
  t.add(orlith::Name{"var", internal::packageId, "Brelloc.HashMap.Internal.Array", "fromList'"},
        "brelloc::raw::fromListStrict");
  t.add(internal::strictApplyName(), "brelloc::raw::strictApply");
  t.listCallee("brelloc::raw::list");
  return t;
}

}  // namespace brelloc

template <class K, class V>
  requires orlith::LiftType<K> && orlith::LiftType<V>
struct orlith::Lift<brelloc::HashMap<K, V>> {
  static Expr lift(const brelloc::HashMap<K, V>& m) { return brelloc::internal::liftNode(brelloc::internal::view(m)); }
};

template <class K, class V>
  requires orlith::LiftType<K> && orlith::LiftType<V>
struct orlith::Lift<brelloc::internal::Pair<K, V>> {
  static Expr lift(const brelloc::internal::Pair<K, V>& p) { return brelloc::internal::liftPair<K, V>(p.key, p.value); }
};

// ---- sets ----

#include "brelloc/hash_set.hpp"

namespace brelloc::internal {
inline orlith::Name hashSetConName() {
  return orlith::Name{"con", packageId, "Brelloc.HashSet.Internal", "HashSet"};
}
}  // namespace brelloc::internal

// The constructor HashSet applied to the map's rendering (the exact trie).
template <class T>
  requires orlith::LiftType<T>
struct orlith::Lift<brelloc::HashSet<T>> {
  static Expr lift(const brelloc::HashSet<T>& s) {
    static constinit orlith::BuiltOnce<std::shared_ptr<const Name>> con;
    const std::shared_ptr<const Name>& name =
        con.get([] { return std::make_shared<const Name>(brelloc::internal::hashSetConName()); });
    return Expr::app(Expr::con(name), orlith::Lift<brelloc::HashMap<T, orlith::Unit>>::lift(s.asMap()));
  }
};
