#pragma once
// Filtering, partial mapping and composition: one pass over the map that rebuilds
// every branch and collision node from what survives.
#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/bulk_common.hpp"

namespace brelloc {

namespace internal {

// The rebuild: leafFn(leaf reference, borrowed) gives an owned node or null,
// pairFn(const Pair<K, V>&) an optional pair; both are called once per entry in
// entry order. Branches keep their surviving children in order (a lone leaf-like
// survivor is lifted, Full only with all 32), collisions their surviving pairs.
template <class W, class K, class V, class LeafFn, class PairFn>
Node<K, W>* filterMapNode(const Node<K, V>* t, LeafFn& leafFn, PairFn& pairFn) {
  switch (kindOf(t)) {
    case Kind::Leaf:
      return leafFn(t);
    case Kind::Collision: {
      const CollisionNode<K, V>* c = asCollision(t);
      std::vector<Pair<K, W>> kept;
      kept.reserve(static_cast<std::size_t>(c->count()));
      for (int i = 0, n = c->count(); i < n; ++i) {
        std::optional<Pair<K, W>> r = pairFn(c->pairs()[i]);
        if (r) kept.push_back(std::move(*r));
      }
      if (kept.empty()) return nullptr;
      if (kept.size() == 1) return newLeaf<K, W>(c->hash, kept[0].key, kept[0].value);
      return makeCollision<K, W>(c->hash, kept);
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const BranchNode<K, V>* b = asBranch(t);
      Bitmap bitmap = b->bitmap;
      Bitmap rest = bitmap;
      ChildBuffer<K, W> out;
      Node<K, V>* kids[maxChildren];
      b->gather(kids);
      for (int i = 0, n = b->count(); i < n; ++i) {
        const Bitmap bit = rest & (~rest + 1);
        rest &= rest - 1;
        Node<K, W>* r = filterMapNode<W>(kids[i], leafFn, pairFn);
        if (r) {
          out.push(r);
        } else {
          bitmap &= ~bit;
        }
      }
      return out.finishRebuilt(bitmap);
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

template <class W, class K, class V, class LeafFn, class PairFn>
HashMap<K, W> filterMapWith(const HashMap<K, V>& m, LeafFn leafFn, PairFn pairFn) {
  const Node<K, V>* root = rootOf(m);
  if (!root) return HashMap<K, W>();
  return adoptRoot(filterMapNode<W>(root, leafFn, pairFn));
}

// What a partial mapping function returned, as an optional stored value.
template <class W, class R>
std::optional<Value<W>> asStoredOptional(R&& r) {
  if (!r) return std::nullopt;
  return asStored<W>(std::move(*r));
}

template <class W, class K, class V, class F>
HashMap<K, W> mapMaybeEntries(const HashMap<K, V>& m, F& f) {
  return filterMapWith<W>(
      m,
      [&f](const Node<K, V>* t) -> Node<K, W>* {
        const Entry<K, V>* l = asLeaf(t);
        std::optional<Value<W>> r = f(l->key, l->value);
        return r ? newLeaf<K, W>(l->hash(), l->key, std::move(*r)) : nullptr;
      },
      [&f](const Pair<K, V>& p) -> std::optional<Pair<K, W>> {
        std::optional<Value<W>> r = f(p.key, p.value);
        if (!r) return std::nullopt;
        return Pair<K, W>{p.key, std::move(*r)};
      });
}

template <class K, class V, class P>
HashMap<K, V> filterEntries(const HashMap<K, V>& m, P& pred) {
  return filterMapWith<V>(
      m,
      [&pred](const Node<K, V>* t) -> Node<K, V>* {
        const Entry<K, V>* l = asLeaf(t);
        return pred(l->key, l->value) ? retain(const_cast<Node<K, V>*>(t)) : nullptr;
      },
      [&pred](const Pair<K, V>& p) -> std::optional<Pair<K, V>> {
        if (!pred(p.key, p.value)) return std::nullopt;
        return p;
      });
}

}  // namespace internal

// filterMapAux: the rebuild with node-level functions. leafFn(const Entry<K, V>*)
// returns an owned node or null, pairFn(const Pair<K, V>&) an optional pair.
// Contract: a returned leaf or pair keeps the entry's hash and key (debug builds
// check the hash).
template <class W, class K, class V, class LeafFn, class PairFn>
[[nodiscard]] HashMap<K, W> filterMapAux(LeafFn leafFn, PairFn pairFn, const HashMap<K, V>& m) {
  auto leaf = [&leafFn](const internal::Node<K, V>* t) -> internal::Node<K, W>* {
    const internal::Entry<K, V>* l = internal::asLeaf(t);
    internal::Node<K, W>* r = leafFn(l);
    assert(!r || (kindOf(r) == internal::Kind::Leaf && internal::asLeaf(r)->hash() == l->hash()));
    return r;
  };
  auto pair = [&pairFn](const internal::Pair<K, V>& p) -> std::optional<internal::Pair<K, W>> {
    std::optional<internal::Pair<K, W>> r = pairFn(p);
    assert(!r || internal::hash(r->key) == internal::hash(p.key));
    return r;
  };
  return internal::filterMapWith<W>(m, leaf, pair);
}

// filter: the entries whose value satisfies pred; surviving leaves and collision
// pairs are kept as they are, every branch and collision node is new.
template <class K, class V, class P>
[[nodiscard]] HashMap<K, V> filter(P pred, const HashMap<K, V>& m) {
  auto p = [&pred](const K&, const Value<V>& v) -> bool { return pred(v.force()); };
  return internal::filterEntries(m, p);
}

template <class K, class V, class P>
[[nodiscard]] HashMap<K, V> filterWithKey(P pred, const HashMap<K, V>& m) {
  auto p = [&pred](const K& k, const Value<V>& v) -> bool { return pred(k, v.force()); };
  return internal::filterEntries(m, p);
}

// mapMaybe: f(value) returns std::optional of the new value (a plain W, a
// orlith::Lazy<W> or a Value<W>, stored as returned); nothing drops the entry.
template <class K, class V, class F>
[[nodiscard]] auto mapMaybe(F f, const HashMap<K, V>& m) {
  using W = internal::StoredTypeOf<typename std::decay_t<std::invoke_result_t<F&, const V&>>::value_type>;
  auto g = [&f](const K&, const Value<V>& v) { return internal::asStoredOptional<W>(f(v.force())); };
  return internal::mapMaybeEntries<W>(m, g);
}

template <class K, class V, class F>
[[nodiscard]] auto mapMaybeWithKey(F f, const HashMap<K, V>& m) {
  using W = internal::StoredTypeOf<typename std::decay_t<std::invoke_result_t<F&, const K&, const V&>>::value_type>;
  auto g = [&f](const K& k, const Value<V>& v) { return internal::asStoredOptional<W>(f(k, v.force())); };
  return internal::mapMaybeEntries<W>(m, g);
}

// compose bc ab: for each entry (a, b) of ab whose b is a key of bc, the entry
// (a, c) with c the very value stored in bc. No lookup when bc is empty.
template <class A, class B, class C>
[[nodiscard]] HashMap<A, C> compose(const HashMap<B, C>& bc, const HashMap<A, B>& ab) {
  if (bc.empty()) return HashMap<A, C>();
  const internal::Node<B, C>* root = internal::rootOf(bc);
  auto g = [root](const A&, const Value<B>& v) -> std::optional<Value<C>> {
    const B& b = v.force();
    std::int64_t pos = 0;
    const Value<C>* c = internal::lookupNode(internal::hash(b), b, root, &pos);
    if (!c) return std::nullopt;
    return *c;
  };
  return internal::mapMaybeEntries<C>(ab, g);
}

}  // namespace brelloc
