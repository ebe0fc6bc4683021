#pragma once
// Mapping over values and effectful traversal. Both keep the input's exact shape:
// node kinds, bitmaps, hashes, key objects and the order inside collision nodes.
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/bulk_common.hpp"
#include "brelloc/internal/stored_call.hpp"
#include "orlith/capability/functor.hpp"

namespace brelloc {

namespace internal {

// A copy of t's shape whose values are value(key, stored value).
// value: (const K&, const Value<V>&) -> Value<W>.
template <class W, class K, class V, class ValueFn>
Node<K, W>* mapNode(const Node<K, V>* t, ValueFn& value) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      const Entry<K, V>* l = asLeaf(t);
      return newLeaf<K, W>(l->hash(), l->key, value(l->key, l->value));
    }
    case Kind::Collision: {
      const CollisionNode<K, V>* c = asCollision(t);
      const Pair<K, V>* p = c->pairs();
      return buildCollision<K, W>(c->hash, c->count(),
                                  [&](void* at, int i) { ::new (at) Pair<K, W>{p[i].key, value(p[i].key, p[i].value)}; });
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const BranchNode<K, V>* b = asBranch(t);
      ChildBuffer<K, W> out;
      Node<K, V>* kids[maxChildren];
      b->gather(kids);
      for (int i = 0, n = b->count(); i < n; ++i) out.push(mapNode<W>(kids[i], value));
      return out.finish(kindOf(t), Bitmap{b->bitmap});
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

template <class W, class K, class V, class ValueFn>
HashMap<K, W> mapValues(const HashMap<K, V>& m, ValueFn value) {
  const Node<K, V>* root = rootOf(m);
  if (!root) return HashMap<K, W>();
  return adoptRoot(mapNode<W>(root, value));
}

template <class W, class K, class V>
HashMap<K, W> fillValues(const Value<W>& x, const HashMap<K, V>& m) {
  return mapValues<W>(m, [&x](const K&, const Value<V>&) -> const Value<W>& { return x; });
}

// ---- traversal ----

// The value type an effect carries: the argument of `Ap<T, _>` that R has in the
// place where Ap<T, Probe> has Probe (works for effect templates over types).
struct Probe {};
template <class P, class R>
struct ArgInPlaceOfProbe {};
template <template <class...> class TT, class... Ps, class... Rs>
  requires(sizeof...(Ps) == sizeof...(Rs))
struct ArgInPlaceOfProbe<TT<Ps...>, TT<Rs...>> {
  static constexpr std::size_t at() {
    constexpr bool isProbe[] = {std::is_same_v<Ps, Probe>...};
    for (std::size_t i = 0; i < sizeof...(Ps); ++i) {
      if (isProbe[i]) return i;
    }
    return sizeof...(Ps);
  }
  using type = std::tuple_element_t<at(), std::tuple<Rs...>>;
};
struct DeduceFromEffect {};
template <class T, class W, class R>
using EffectValue =
    std::conditional_t<std::is_same_v<W, DeduceFromEffect>,
                       typename ArgInPlaceOfProbe<orlith::Ap<T, Probe>, std::decay_t<R>>::type, W>;

// An immutable list built by the applicative chain of one array.
template <class X>
struct Cons {
  X head;
  std::shared_ptr<const Cons> tail;
};
template <class X>
using ConsList = std::shared_ptr<const Cons<X>>;

// Combines per-element effects in array order: e(0) `liftA2` (e(1) `liftA2` (...
// pure)), the effects of earlier elements first. The rest of the chain is handed to
// liftA2 unevaluated, so an effect type that stops early (an empty std::optional)
// never produces the later elements' effects. elem(i) -> Ap<T, X>.
template <class T, class X, class Elem>
orlith::Ap<T, ConsList<X>> sequenceArray(int i, int n, Elem& elem) {
  if (i == n) return orlith::Applicative<T>::pure(ConsList<X>());
  return orlith::liftA2Deferred<T>(
      [](const X& x, const ConsList<X>& rest) { return std::make_shared<const Cons<X>>(Cons<X>{x, rest}); }, elem(i),
      [&elem, i, n] { return sequenceArray<T, X>(i + 1, n, elem); });
}

// f: (const K&, const V&) -> Ap<T, W>, called at most once per entry, in entry
// order, and only while the effect still needs the entries after it. A value
// parameter declared as Value<V> receives the stored value unevaluated.
template <class T, class W, class K, class V, class F>
struct Traversal {
  F& f;
  using Ref = NodeRef<K, W>;

  orlith::Ap<T, Ref> go(const Node<K, V>* t) {
    switch (kindOf(t)) {
      case Kind::Leaf: {
        const Entry<K, V>* l = asLeaf(t);
        return orlith::Functor<T>::fmap(
            [h = l->hash(), k = l->key](const W& w) { return Ref::adopt(newLeaf<K, W>(h, k, Value<W>(w))); },
            callStored(f, l->key, stored(l->value)));
      }
      case Kind::Collision: {
        const CollisionNode<K, V>* c = asCollision(t);
        using P = Pair<K, W>;
        auto pair = [this, c](int i) {
          const Pair<K, V>& p = c->pairs()[i];
          return orlith::Functor<T>::fmap([k = p.key](const W& w) { return P{k, Value<W>(w)}; },
                                            callStored(f, p.key, stored(p.value)));
        };
        return orlith::Functor<T>::fmap(
            [h = c->hash, n = c->count()](const ConsList<P>& list) {
              const Cons<P>* cell = list.get();
              return Ref::adopt(buildCollision<K, W>(h, n, [&](void* at, int) {
                ::new (at) P(cell->head);
                cell = cell->tail.get();
              }));
            },
            sequenceArray<T, P>(0, c->count(), pair));
      }
      case Kind::BitmapIndexed:
      case Kind::Full: {
        const BranchNode<K, V>* b = asBranch(t);
        Node<K, V>* children[maxChildren];
        b->gather(children);
        auto child = [this, &children](int i) { return go(children[i]); };
        return orlith::Functor<T>::fmap(
            [kind = kindOf(t), bitmap = Bitmap{b->bitmap}](const ConsList<Ref>& list) {
              ChildBuffer<K, W> out;
              for (const Cons<Ref>* cell = list.get(); cell; cell = cell->tail.get()) {
                out.push(retain(cell->head.get()));
              }
              return Ref::adopt(out.finish(kind, bitmap));
            },
            sequenceArray<T, Ref>(0, b->count(), child));
      }
      case Kind::Empty:
        break;
    }
    return orlith::Applicative<T>::pure(Ref());
  }
};

template <class T, class W, class K, class V, class F>
orlith::Ap<T, HashMap<K, W>> traverseEntries(F& f, const HashMap<K, V>& m) {
  const Node<K, V>* root = rootOf(m);
  if (!root) return orlith::Applicative<T>::pure(HashMap<K, W>());
  return orlith::Functor<T>::fmap([](const NodeRef<K, W>& r) { return adoptRoot(retain(r.get())); },
                                    Traversal<T, W, K, V, F>{f}.go(root));
}

}  // namespace internal

// map (fmap): the same shape, every value a deferred f(old value). f runs when a
// value is first read, at most once, never while the map is built.
template <class K, class V, class F>
[[nodiscard]] auto map(F f, const HashMap<K, V>& m) {
  using W = std::decay_t<std::invoke_result_t<F&, const V&>>;
  auto fp = std::make_shared<F>(std::move(f));
  return internal::mapValues<W>(m, [&fp](const K&, const Value<V>& v) { return internal::deferMapValue<W>(fp, v); });
}

// mapWithKey: every value a deferred f(stored key, old value).
template <class K, class V, class F>
[[nodiscard]] auto mapWithKey(F f, const HashMap<K, V>& m) {
  using W = std::decay_t<std::invoke_result_t<F&, const K&, const V&>>;
  auto fp = std::make_shared<F>(std::move(f));
  return internal::mapValues<W>(
      m, [&fp](const K& k, const Value<V>& v) { return internal::deferMapValueWithKey<W>(fp, k, v); });
}

// <$: the same shape with x itself as every value.
template <class K, class V, class W>
[[nodiscard]] HashMap<K, W> mapConst(const W& x, const HashMap<K, V>& m) {
  return internal::fillValues(Value<W>(x), m);
}
template <class K, class V, class W>
[[nodiscard]] HashMap<K, W> mapConst(const orlith::Lazy<W>& x, const HashMap<K, V>& m) {
  return internal::fillValues(Value<W>(x), m);
}

// traverseWithKey: f(key, value) returns an effect of kind tag T (Ap<T, W>); the
// effects run in entry order, combined per node array with Applicative<T>::liftA2,
// and the map of the same shape comes back inside the effect. W is found from f's
// result type, or given as the second template argument. f receives the value
// evaluated, or as it is stored when its parameter is declared as Value<V>.
template <class T, class W = internal::DeduceFromEffect, class K, class V, class F>
[[nodiscard]] auto traverseWithKey(F f, const HashMap<K, V>& m) {
  using R = internal::EffectValue<T, W, internal::CallStoredResult<F, K, internal::Stored<V>>>;
  return internal::traverseEntries<T, R>(f, m);
}

// traverse: as traverseWithKey, f receives the value only.
template <class T, class W = internal::DeduceFromEffect, class K, class V, class F>
[[nodiscard]] auto traverse(F f, const HashMap<K, V>& m) {
  using R = internal::EffectValue<T, W, internal::CallStoredResult<F, internal::Stored<V>>>;
  auto g = [&f](const K&, const Value<V>& v) { return internal::callStored(f, internal::stored(v)); };
  return internal::traverseEntries<T, R>(g, m);
}

// sequenceA: the effects stored as values, run in entry order.
template <class T, class K, class E>
[[nodiscard]] auto sequenceA(const HashMap<K, E>& m) {
  return traverse<T>([](const E& e) -> const E& { return e; }, m);
}

// mapM and sequence: traverse and sequenceA for effects whose applicative part is
// Applicative<T>.
template <class T, class W = internal::DeduceFromEffect, class K, class V, class F>
[[nodiscard]] auto mapM(F f, const HashMap<K, V>& m) {
  return traverse<T, W>(std::move(f), m);
}
template <class T, class K, class E>
[[nodiscard]] auto sequence(const HashMap<K, E>& m) {
  return sequenceA<T>(m);
}

}  // namespace brelloc
