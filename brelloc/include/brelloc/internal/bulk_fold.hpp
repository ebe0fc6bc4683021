#pragma once
// Folds of a whole map and its list views, all in entry order (depth first,
// children in array order, collision pairs in array order).
//
// Strict folds are loops over the trie. Lazy folds hand the caller's function the
// rest of the fold as a orlith::Lazy<A> that is computed only when forced, so a
// function that ignores it stops the fold; a function may also take the rest as a
// plain `const A&`, which forces it. The list views produce entries on demand and
// never evaluate values on their own.
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/bulk_common.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/value/error.hpp"
#include "orlith/capability/monoid.hpp"
#include "orlith/value/need.hpp"

namespace brelloc {

namespace internal {

// Calls op with the deferred accumulator when it takes one, else with its value.
template <class A, class Op, class... Before>
A callWithRest(Op& op, const orlith::Lazy<A>& rest, const Before&... before) {
  if constexpr (std::is_invocable_v<Op&, const Before&..., const orlith::Lazy<A>&>) {
    return orlith::invoke(op, before..., rest);
  } else {
    return orlith::invoke(op, before..., rest.force());
  }
}
template <class A, class Op, class... After>
A callWithAcc(Op& op, const orlith::Lazy<A>& acc, const After&... after) {
  if constexpr (std::is_invocable_v<Op&, const orlith::Lazy<A>&, const After&...>) {
    return orlith::invoke(op, acc, after...);
  } else {
    return orlith::invoke(op, acc.force(), after...);
  }
}

// Lazy folds. Right (Forward): step(c) = op(key, value, deferred step(c + 1)),
// op: (const K&, const Value<V>&, const Lazy<A>&) -> A, starting at the first
// entry. Left: step(c) = op(deferred step(c - 1), key, value),
// op: (const Lazy<A>&, const K&, const Value<V>&) -> A, starting at the last entry.
// The start value stands beyond the end.
template <bool Forward, class A, class K, class V, class Op>
struct LazyFold : std::enable_shared_from_this<LazyFold<Forward, A, K, V, Op>> {
  HashMap<K, V> map;  // keeps the walked nodes alive
  Op op;
  orlith::Lazy<A> start;

  LazyFold(HashMap<K, V> m, Op o, orlith::Lazy<A> z) : map(std::move(m)), op(std::move(o)), start(std::move(z)) {}

  A step(const EntryCursor<K, V>& at) {
    EntryCursor<K, V> c = at;
    const K& k = c.key();
    const Value<V>& v = c.value();
    if constexpr (Forward) {
      c.next();
      return op(k, v, rest(c));
    } else {
      c.prev();
      return op(rest(c), k, v);
    }
  }
  orlith::Lazy<A> rest(const EntryCursor<K, V>& c) {
    if (c.done()) return start;
    return orlith::Lazy<A>::defer([self = this->shared_from_this(), m = c.mark()]() -> A {
      // A caller's function may force the rest from inside a step, to any depth:
      // each step moves to a large stack when this one runs short.
      return orlith::withStackRoom([&] { return self->step(EntryCursor<K, V>::at(rootOf(self->map), m)); });
    });
  }
};

template <bool Forward, class A, class K, class V, class Op>
A lazyFold(Op op, A z, const HashMap<K, V>& m) {
  if (m.empty()) return z;
  auto st = std::make_shared<LazyFold<Forward, A, K, V, Op>>(m, std::move(op), orlith::Lazy<A>::value(std::move(z)));
  const Node<K, V>* root = rootOf(m);
  return st->step(Forward ? EntryCursor<K, V>::first(root) : EntryCursor<K, V>::last(root));
}

template <class A, class K, class V, class Op>
A lazyFoldr(Op op, A z, const HashMap<K, V>& m) {
  return lazyFold<true>(std::move(op), std::move(z), m);
}
template <class A, class K, class V, class Op>
A lazyFoldl(Op op, A z, const HashMap<K, V>& m) {
  return lazyFold<false>(std::move(op), std::move(z), m);
}

template <class M, class K, class V, class Contrib>
M foldMapChildren(Node<K, V>* const* c, int i, int n, Contrib& contrib);
template <class M, class K, class V, class Contrib>
M foldMapPairs(const Pair<K, V>* p, int i, int n, Contrib& contrib);

// The monoidal fold: each array combined right-nested, a child branch entering its
// parent's combination as one operand; mempty only for the empty map.
// contrib: (const K&, const Value<V>&) -> M.
template <class M, class K, class V, class Contrib>
M foldMapNode(const Node<K, V>* t, Contrib& contrib) {
  switch (kindOf(t)) {
    case Kind::Leaf:
      return contrib(asLeaf(t)->key, asLeaf(t)->value);
    case Kind::Collision: {
      const CollisionNode<K, V>* c = asCollision(t);
      return foldMapPairs<M>(c->pairs(), 0, c->count(), contrib);
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const BranchNode<K, V>* b = asBranch(t);
      Node<K, V>* c[maxChildren];
      b->gather(c);
      return foldMapChildren<M>(c, 0, b->count(), contrib);
    }
    case Kind::Empty:
      break;
  }
  return orlith::Monoid<M>::mempty();
}
// C(i) = contribution(i) <> C(i + 1), the last element alone. Both operands go to
// the monoid's by-need combination unevaluated, so a monoid that leaves its right
// operand alone never walks the rest of the array; by default the contribution of
// element i is computed before the elements after it.
template <class M, class K, class V, class Contrib>
M foldMapChildren(Node<K, V>* const* c, int i, int n, Contrib& contrib) {
  if (i + 1 == n) return foldMapNode<M>(c[i], contrib);
  auto here = [&]() -> M { return foldMapNode<M>(c[i], contrib); };
  auto rest = [&]() -> M { return foldMapChildren<M>(c, i + 1, n, contrib); };
  orlith::Thunk<M, decltype(here)> h(here);
  orlith::Thunk<M, decltype(rest)> r(rest);
  return orlith::mappendNeed<M>(h.need(), r.need());
}
template <class M, class K, class V, class Contrib>
M foldMapPairs(const Pair<K, V>* p, int i, int n, Contrib& contrib) {
  if (i + 1 == n) return contrib(p[i].key, p[i].value);
  auto here = [&]() -> M { return contrib(p[i].key, p[i].value); };
  auto rest = [&]() -> M { return foldMapPairs<M>(p, i + 1, n, contrib); };
  orlith::Thunk<M, decltype(here)> h(here);
  orlith::Thunk<M, decltype(rest)> r(rest);
  return orlith::mappendNeed<M>(h.need(), r.need());
}

template <class M, class K, class V, class Contrib>
M foldMapWith(const HashMap<K, V>& m, Contrib contrib) {
  const Node<K, V>* root = rootOf(m);
  if (!root) return orlith::Monoid<M>::mempty();
  return foldMapNode<M>(root, contrib);
}

inline orlith::ErrorCall emptyStructure(const char* op) { return orlith::ErrorCall(std::string(op) + ": empty structure"); }

// Whether f takes the deferred side of foldr1 (Right) or foldl1 (left) as a Lazy:
// only a function that cannot take both operands evaluated is handed one.
template <class A, class F, bool Right>
constexpr bool takesDeferredOperand() {
  if constexpr (std::is_invocable_v<F&, const A&, const A&>) {
    return false;
  } else if constexpr (Right) {
    return std::is_invocable_v<F&, const A&, const orlith::Lazy<A>&>;
  } else {
    return std::is_invocable_v<F&, const orlith::Lazy<A>&, const A&>;
  }
}

// foldr1 and foldl1 over the elements elem(key, stored value) of m. With a function
// that takes the deferred side, the lazy fold of that direction with an optional
// accumulator: each step is present at once with a deferred combination, which
// forces the neighbouring step only when it runs. Otherwise a loop.
template <class A, class K, class V, class F, class Elem>
A foldr1Entries(F f, const HashMap<K, V>& m, Elem elem, const char* name) {
  if (m.empty()) throw emptyStructure(name);
  if constexpr (takesDeferredOperand<A, F, true>()) {
    using Acc = std::optional<orlith::Lazy<A>>;
    auto fp = std::make_shared<F>(std::move(f));
    auto step = [fp](const K& k, const Value<V>& v, const orlith::Lazy<Acc>& rest) -> Acc {
      return orlith::Lazy<A>::defer([fp, k, v, rest]() -> A {
        return orlith::withStackRoom([&]() -> A {
          const Acc& r = rest.force();
          if (!r) return A(Elem{}(k, v));
          return orlith::invoke(*fp, Elem{}(k, v), *r);
        });
      });
    };
    return lazyFoldr<Acc>(std::move(step), Acc(), m)->force();
  } else {
    std::optional<A> acc;
    auto fn = [&](const K& k, const Value<V>& v) {
      if (acc) {
        acc = orlith::invoke(f, elem(k, v), std::move(*acc));
      } else {
        acc.emplace(elem(k, v));
      }
    };
    forEachEntryReverse(rootOf(m), fn);
    return std::move(*acc);
  }
}

template <class A, class K, class V, class F, class Elem>
A foldl1Entries(F f, const HashMap<K, V>& m, Elem elem, const char* name) {
  if (m.empty()) throw emptyStructure(name);
  if constexpr (takesDeferredOperand<A, F, false>()) {
    using Acc = std::optional<orlith::Lazy<A>>;
    auto fp = std::make_shared<F>(std::move(f));
    auto step = [fp](const orlith::Lazy<Acc>& before, const K& k, const Value<V>& v) -> Acc {
      return orlith::Lazy<A>::defer([fp, k, v, before]() -> A {
        return orlith::withStackRoom([&]() -> A {
          const Acc& b = before.force();
          if (!b) return A(Elem{}(k, v));
          return orlith::invoke(*fp, *b, Elem{}(k, v));
        });
      });
    };
    return lazyFoldl<Acc>(std::move(step), Acc(), m)->force();
  } else {
    std::optional<A> acc;
    auto fn = [&](const K& k, const Value<V>& v) {
      if (acc) {
        acc = orlith::invoke(f, std::move(*acc), elem(k, v));
      } else {
        acc.emplace(elem(k, v));
      }
    };
    forEachEntry(rootOf(m), fn);
    return std::move(*acc);
  }
}

// The iterator of the list views: entries on demand, in entry order.
template <class K, class V, class Proj>
class ViewIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using value_type = std::decay_t<std::invoke_result_t<Proj, const K&, const Value<V>&>>;
  using reference = std::invoke_result_t<Proj, const K&, const Value<V>&>;

  ViewIterator() = default;
  explicit ViewIterator(const Node<K, V>* root) : c_(EntryCursor<K, V>::first(root)) {}

  reference operator*() const { return Proj{}(c_.key(), c_.value()); }
  // The entry's key and its stored value, not evaluated.
  const K& key() const noexcept { return c_.key(); }
  const Value<V>& stored() const noexcept { return c_.value(); }

  ViewIterator& operator++() {
    c_.next();
    return *this;
  }
  ViewIterator operator++(int) {
    ViewIterator old = *this;
    c_.next();
    return old;
  }
  friend bool operator==(const ViewIterator& a, const ViewIterator& b) noexcept {
    if (a.c_.done() || b.c_.done()) return a.c_.done() == b.c_.done();
    return &a.c_.value() == &b.c_.value();
  }

 private:
  EntryCursor<K, V> c_;
};

// A view of a map's entries; it holds the map, so it stays valid on its own.
template <class K, class V, class Proj>
class MapView {
 public:
  using iterator = ViewIterator<K, V, Proj>;
  using const_iterator = iterator;
  explicit MapView(HashMap<K, V> m) : m_(std::move(m)) {}
  iterator begin() const { return iterator(rootOf(m_)); }
  iterator end() const { return iterator(); }
  bool empty() const noexcept { return m_.empty(); }
  // Every element, evaluated, in entry order.
  std::vector<typename iterator::value_type> toVector() const { return {begin(), end()}; }

 private:
  HashMap<K, V> m_;
};

struct KeyProj {
  template <class K, class V>
  const K& operator()(const K& k, const Value<V>&) const noexcept {
    return k;
  }
};
struct ValueProj {
  template <class K, class V>
  const V& operator()(const K&, const Value<V>& v) const {
    return v.force();
  }
};
struct EntryProj {
  template <class K, class V>
  std::pair<K, V> operator()(const K& k, const Value<V>& v) const {
    return {k, v.force()};
  }
};

}  // namespace internal

// ---- strict folds ----

// foldl': op(acc, value) in entry order. The start value is a plain value, so it
// is evaluated before the map is looked at.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldlStrict(Op op, A z, const HashMap<K, V>& m) {
  if (m.empty()) return z;
  auto fn = [&](const K&, const Value<V>& v) { z = op(std::move(z), v.force()); };
  internal::forEachEntry(internal::rootOf(m), fn);
  return z;
}

// foldlWithKey': op(acc, key, value) in entry order.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldlWithKeyStrict(Op op, A z, const HashMap<K, V>& m) {
  if (m.empty()) return z;
  auto fn = [&](const K& k, const Value<V>& v) { z = op(std::move(z), k, v.force()); };
  internal::forEachEntry(internal::rootOf(m), fn);
  return z;
}

// foldr': op(value, acc) in reverse entry order, the last entry first.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldrStrict(Op op, A z, const HashMap<K, V>& m) {
  if (m.empty()) return z;
  auto fn = [&](const K&, const Value<V>& v) { z = op(v.force(), std::move(z)); };
  internal::forEachEntryReverse(internal::rootOf(m), fn);
  return z;
}

// foldrWithKey': op(key, value, acc) in reverse entry order.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldrWithKeyStrict(Op op, A z, const HashMap<K, V>& m) {
  if (m.empty()) return z;
  auto fn = [&](const K& k, const Value<V>& v) { z = op(k, v.force(), std::move(z)); };
  internal::forEachEntryReverse(internal::rootOf(m), fn);
  return z;
}

// ---- lazy folds ----

// foldr: op(e0, op(e1, ... op(e_last, z))). op receives (value, rest) or, with
// keys, (key, value, rest); rest is a orlith::Lazy<A> computed only when forced
// (or a const A&, which forces it). Only the first entry is visited up front.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldr(Op op, A z, const HashMap<K, V>& m) {
  auto step = [op = std::move(op)](const K&, const Value<V>& v, const orlith::Lazy<A>& rest) mutable -> A {
    return internal::callWithRest<A>(op, rest, v.force());
  };
  return internal::lazyFoldr<A>(std::move(step), std::move(z), m);
}

template <class K, class V, class A, class Op>
[[nodiscard]] A foldrWithKey(Op op, A z, const HashMap<K, V>& m) {
  auto step = [op = std::move(op)](const K& k, const Value<V>& v, const orlith::Lazy<A>& rest) mutable -> A {
    return internal::callWithRest<A>(op, rest, k, v.force());
  };
  return internal::lazyFoldr<A>(std::move(step), std::move(z), m);
}

// foldl: op(... op(op(z, e0), e1) ..., e_last). op receives (acc, value) or, with
// keys, (acc, key, value); acc is a orlith::Lazy<A> (or a const A&, which forces
// it). Only the last entry is visited up front.
template <class K, class V, class A, class Op>
[[nodiscard]] A foldl(Op op, A z, const HashMap<K, V>& m) {
  auto step = [op = std::move(op)](const orlith::Lazy<A>& acc, const K&, const Value<V>& v) mutable -> A {
    return internal::callWithAcc<A>(op, acc, v.force());
  };
  return internal::lazyFoldl<A>(std::move(step), std::move(z), m);
}

template <class K, class V, class A, class Op>
[[nodiscard]] A foldlWithKey(Op op, A z, const HashMap<K, V>& m) {
  auto step = [op = std::move(op)](const orlith::Lazy<A>& acc, const K& k, const Value<V>& v) mutable -> A {
    return internal::callWithAcc<A>(op, acc, k, v.force());
  };
  return internal::lazyFoldl<A>(std::move(step), std::move(z), m);
}

// ---- monoidal folds ----

// foldMapWithKey: f(key, value) of each entry, each node's array combined
// right-nested (a <> (b <> c)); mempty only for the empty map.
template <class K, class V, class F>
[[nodiscard]] auto foldMapWithKey(F f, const HashMap<K, V>& m) {
  using M = std::decay_t<std::invoke_result_t<F&, const K&, const V&>>;
  return internal::foldMapWith<M>(m, [&f](const K& k, const Value<V>& v) -> M { return f(k, v.force()); });
}

template <class K, class V, class F>
[[nodiscard]] auto foldMap(F f, const HashMap<K, V>& m) {
  using M = std::decay_t<std::invoke_result_t<F&, const V&>>;
  return internal::foldMapWith<M>(m, [&f](const K&, const Value<V>& v) -> M { return f(v.force()); });
}

// fold: the values themselves, combined as foldMap does.
template <class K, class V>
[[nodiscard]] V fold(const HashMap<K, V>& m) {
  return internal::foldMapWith<V>(m, [](const K&, const Value<V>& v) -> V { return v.force(); });
}

// foldMap': ((mempty <> f(v0)) <> f(v1)) <> ... in entry order.
template <class K, class V, class F>
[[nodiscard]] auto foldMapStrict(F f, const HashMap<K, V>& m) {
  using M = std::decay_t<std::invoke_result_t<F&, const V&>>;
  M acc = orlith::Monoid<M>::mempty();
  if (m.empty()) return acc;
  auto fn = [&](const K&, const Value<V>& v) { acc = orlith::Monoid<M>::mappend(acc, f(v.force())); };
  internal::forEachEntry(internal::rootOf(m), fn);
  return acc;
}

// ---- folds without a start value ----

// foldr1: f(v0, f(v1, ... f(v_{n-2}, v_{n-1}))); f is not called for one entry.
// f may take its right operand as a orlith::Lazy<V>, computed only when forced,
// so a function that ignores it stops the walk; with a const V& it is a loop from
// the last entry. The empty map raises ErrorCall "foldr1: empty structure".
template <class K, class V, class F>
[[nodiscard]] V foldr1(F f, const HashMap<K, V>& m) {
  return internal::foldr1Entries<V>(std::move(f), m, internal::ValueProj{}, "foldr1");
}

// foldl1: f(... f(f(v0, v1), v2) ..., v_{n-1}); f may take its left operand as a
// orlith::Lazy<V>, computed only when forced (a function that ignores it visits
// the last entry only). "foldl1: empty structure" when empty.
template <class K, class V, class F>
[[nodiscard]] V foldl1(F f, const HashMap<K, V>& m) {
  return internal::foldl1Entries<V>(std::move(f), m, internal::ValueProj{}, "foldl1");
}

// ---- the rest of the folding capability ----

template <class K, class V>
[[nodiscard]] std::int64_t length(const HashMap<K, V>& m) {
  return m.size();
}

// Whether some value equals x (x == stored); stops at the first match.
template <class K, class V>
[[nodiscard]] bool elem(const internal::Id<V>& x, const HashMap<K, V>& m) {
  if (m.empty()) return false;
  auto fn = [&](const K&, const Value<V>& v) { return x == v.force(); };
  return internal::visitEntries<false>(internal::rootOf(m), fn);
}

template <class K, class V>
[[nodiscard]] V sum(const HashMap<K, V>& m) {
  return foldMapStrict([](const V& v) { return orlith::Sum<V>{v}; }, m).value;
}

template <class K, class V>
[[nodiscard]] V product(const HashMap<K, V>& m) {
  return foldMapStrict([](const V& v) { return orlith::Product<V>{v}; }, m).value;
}

// The least value (the first of equal ones); "minimum: empty structure" when empty.
template <class K, class V>
[[nodiscard]] V minimum(const HashMap<K, V>& m) {
  auto r = foldMapStrict([](const V& v) { return orlith::MinOf<V>{v}; }, m).value;
  if (!r) throw internal::emptyStructure("minimum");
  return std::move(*r);
}

// The greatest value (the last of equal ones); "maximum: empty structure" when empty.
template <class K, class V>
[[nodiscard]] V maximum(const HashMap<K, V>& m) {
  auto r = foldMapStrict([](const V& v) { return orlith::MaxOf<V>{v}; }, m).value;
  if (!r) throw internal::emptyStructure("maximum");
  return std::move(*r);
}

// ---- folds over keys and values ----

// bifold: k <> v for each entry, combined as foldMap does.
template <class K, class V>
  requires std::is_same_v<K, V>
[[nodiscard]] K bifold(const HashMap<K, V>& m) {
  return internal::foldMapWith<K>(m, [](const K& k, const Value<V>& v) -> K {
    const orlith::Lazy<V>* cell = v.cell();
    return orlith::mappendNeed<K>(orlith::Need<K>(k), cell ? orlith::Need<V>(*cell) : orlith::Need<V>(v.force()));
  });
}

// bifoldMap: f(k) <> g(v) for each entry, both operands by need; by default f(k)
// is computed before g(v).
template <class K, class V, class F, class G>
[[nodiscard]] auto bifoldMap(F f, G g, const HashMap<K, V>& m) {
  using M = std::decay_t<std::invoke_result_t<F&, const K&>>;
  return internal::foldMapWith<M>(m, [&](const K& k, const Value<V>& v) -> M {
    auto left = [&]() -> M { return f(k); };
    auto right = [&]() -> M { return g(v.force()); };
    orlith::Thunk<M, decltype(left)> l(left);
    orlith::Thunk<M, decltype(right)> r(right);
    return orlith::mappendNeed<M>(l.need(), r.need());
  });
}

// bifoldr: f(k0, g(v0, f(k1, g(v1, ... z)))); f and g receive the rest as a
// orlith::Lazy<A> (or a const A&).
template <class K, class V, class A, class F, class G>
[[nodiscard]] A bifoldr(F f, G g, A z, const HashMap<K, V>& m) {
  auto step = [f = std::move(f), g = std::make_shared<G>(std::move(g))](const K& k, const Value<V>& v,
                                                                          const orlith::Lazy<A>& rest) mutable -> A {
    orlith::Lazy<A> inner = orlith::Lazy<A>::defer([g, v, rest]() -> A {
      return internal::callWithRest<A>(*g, rest, v.force());
    });
    return internal::callWithRest<A>(f, inner, k);
  };
  return internal::lazyFoldr<A>(std::move(step), std::move(z), m);
}

// bifoldl: g(f(... g(f(z, k0), v0) ..., k_last), v_last); f and g receive the
// accumulator as a orlith::Lazy<A> (or a const A&).
template <class K, class V, class A, class F, class G>
[[nodiscard]] A bifoldl(F f, G g, A z, const HashMap<K, V>& m) {
  auto step = [f = std::make_shared<F>(std::move(f)), g = std::move(g)](const orlith::Lazy<A>& acc, const K& k,
                                                                          const Value<V>& v) mutable -> A {
    orlith::Lazy<A> inner = orlith::Lazy<A>::defer([f, acc, k]() -> A {
      return internal::callWithAcc<A>(*f, acc, k);
    });
    return internal::callWithAcc<A>(g, inner, v.force());
  };
  return internal::lazyFoldl<A>(std::move(step), std::move(z), m);
}

// ---- list views ----

// The keys in entry order, produced on demand; values are never evaluated.
template <class K, class V>
[[nodiscard]] internal::MapView<K, V, internal::KeyProj> keys(const HashMap<K, V>& m) {
  return internal::MapView<K, V, internal::KeyProj>(m);
}

// The values in entry order, produced on demand; each is evaluated only when its
// element is read (iterator's stored() gives it unevaluated).
template <class K, class V>
[[nodiscard]] internal::MapView<K, V, internal::ValueProj> elems(const HashMap<K, V>& m) {
  return internal::MapView<K, V, internal::ValueProj>(m);
}

// The (key, value) pairs in entry order, produced on demand; a value is evaluated
// when its element is read.
template <class K, class V>
[[nodiscard]] internal::MapView<K, V, internal::EntryProj> entries(const HashMap<K, V>& m) {
  return internal::MapView<K, V, internal::EntryProj>(m);
}

// The (key, value) pairs in entry order, every value evaluated.
template <class K, class V>
[[nodiscard]] std::vector<std::pair<K, V>> toList(const HashMap<K, V>& m) {
  std::vector<std::pair<K, V>> out;
  if (m.empty()) return out;
  auto fn = [&](const K& k, const Value<V>& v) { out.emplace_back(k, v.force()); };
  internal::forEachEntry(internal::rootOf(m), fn);
  return out;
}

}  // namespace brelloc
