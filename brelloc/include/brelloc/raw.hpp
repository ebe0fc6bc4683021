#pragma once
#include "orlith/cxx20.hpp"
// Raw constructors: build a map node by node, exactly as a source rendering of it
// (brelloc/lift.hpp) describes, keeping its shape, bitmaps, hashes and collision
// order. Rendered C++ calls these:
//
//   brelloc::raw::Empty
//   brelloc::raw::Leaf(h, strictApply(L(k), x))
//   brelloc::raw::BitmapIndexed(b, fromListStrict(n, list(child, ...)))
//   brelloc::raw::Full(fromListStrict(32, list(child, ...)))
//   brelloc::raw::Collision(h, fromListStrict(n, list(strictApply(L(k), x), ...)))
//
// Each call only records its fields; the map is built when the description is
// converted to a `HashMap<K, V>` (implicitly, or with `raw::build<K, V>(d)`), which
// converts keys and values to K and V (a value may itself be a description of a
// map) and validates everything before any map holds the result: each array's
// count equals its list's length; a BitmapIndexed node has 1-31 children and a
// bitmap of as many low bits; a Full node has 32; a lone child of a BitmapIndexed
// node is a branch; every entry sits on its hash's path; branches only at shifts 0
// to 60; a collision node holds two or more pairwise unequal keys of its hash; each
// stored hash is its key's hash. Anything else throws std::invalid_argument, and
// whatever was built so far is released. No corrupt trie can be built this way.
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"

namespace brelloc::raw {

namespace detail {

struct Desc {};  // marks the descriptions below
template <class T>
inline constexpr bool isDesc = std::is_base_of_v<Desc, T>;

[[noreturn]] inline void reject(const std::string& why) { throw std::invalid_argument("brelloc::raw: " + why); }

// A key or value literal converted to T; integers must keep their value.
template <class T, class E>
T convert(const E& e) {
  if constexpr (isDesc<E>) {
    return T(e);
  } else if constexpr (std::is_integral_v<T> && std::is_integral_v<E> && !std::is_same_v<T, bool> &&
                       !std::is_same_v<E, bool>) {
    if (!std::in_range<T>(e)) reject("a literal outside its type's range");
    return static_cast<T>(e);
  } else {
    return static_cast<T>(e);
  }
}

}  // namespace detail

template <class KE>
struct KeyDesc : detail::Desc {
  KE key;
};
template <class KE, class XE>
struct PairDesc : detail::Desc {
  KE key;
  XE value;
};
template <class... Ts>
struct ListDesc : detail::Desc {
  std::tuple<Ts...> items;
};
template <class... Ts>
struct ArrayDesc : detail::Desc {
  std::int64_t count;
  std::tuple<Ts...> items;

  void checkCount() const {
    if (count != static_cast<std::int64_t>(sizeof...(Ts))) {
      detail::reject("array count " + std::to_string(count) + " for a list of " + std::to_string(sizeof...(Ts)));
    }
  }
};

// Every description of a node converts to any map type.
template <class Self>
struct NodeDesc : detail::Desc {
  template <class K, class V>
  operator HashMap<K, V>() const;
};

struct EmptyDesc : NodeDesc<EmptyDesc> {
  template <class K, class V>
  [[nodiscard]] internal::Node<K, V>* node() const {
    return nullptr;
  }
};
inline constexpr EmptyDesc Empty{};

template <class KE, class XE>
struct LeafDesc : NodeDesc<LeafDesc<KE, XE>> {
  std::uint64_t hash;
  PairDesc<KE, XE> pair;

  template <class K, class V>
  [[nodiscard]] internal::Node<K, V>* node() const {
    K k = detail::convert<K>(pair.key);
    if (internal::hash(k) != hash) detail::reject("a leaf whose hash is not its key's hash");
    return internal::newLeaf<K, V>(hash, std::move(k), Value<V>(detail::convert<V>(pair.value)));
  }
};

namespace detail {
template <class K, class V, class... Ts>
std::vector<internal::NodeRef<K, V>> children(const ArrayDesc<Ts...>& a) {
  a.checkCount();
  std::vector<internal::NodeRef<K, V>> out;
  out.reserve(sizeof...(Ts));
  std::apply(
      [&](const auto&... c) {
        ((out.push_back(internal::NodeRef<K, V>::adopt(c.template node<K, V>())),
          out.back().get() ? void() : reject("an empty map as a child")),
         ...);
      },
      a.items);
  return out;
}
template <class K, class V>
[[nodiscard]] internal::Node<K, V>* branch(internal::Kind kind, internal::Bitmap bitmap, std::vector<internal::NodeRef<K, V>> kids) {
  std::vector<internal::Node<K, V>*> owned;
  owned.reserve(kids.size());
  for (internal::NodeRef<K, V>& k : kids) owned.push_back(k.releaseOwnership());
  return internal::assemble<K, V>(kind, bitmap, owned.data());  // takes the references over, also on failure
}
}  // namespace detail

template <class... Ts>
struct BitmapIndexedDesc : NodeDesc<BitmapIndexedDesc<Ts...>> {
  std::uint64_t bitmap;
  ArrayDesc<Ts...> children;

  template <class K, class V>
  [[nodiscard]] internal::Node<K, V>* node() const {
    const int n = static_cast<int>(sizeof...(Ts));
    if (n < 1 || n > 31) detail::reject("a BitmapIndexed node with " + std::to_string(n) + " children");
    if ((bitmap >> 32) != 0 || std::popcount(bitmap) != n) detail::reject("a bitmap that does not match its children");
    return detail::branch<K, V>(internal::Kind::BitmapIndexed, bitmap, detail::children<K, V>(children));
  }
};

template <class... Ts>
struct FullDesc : NodeDesc<FullDesc<Ts...>> {
  ArrayDesc<Ts...> children;

  template <class K, class V>
  [[nodiscard]] internal::Node<K, V>* node() const {
    if (sizeof...(Ts) != 32) detail::reject("a Full node with " + std::to_string(sizeof...(Ts)) + " children");
    return detail::branch<K, V>(internal::Kind::Full, internal::fullNodeMask, detail::children<K, V>(children));
  }
};

template <class... Ts>
struct CollisionDesc : NodeDesc<CollisionDesc<Ts...>> {
  std::uint64_t hash;
  ArrayDesc<Ts...> pairs;

  template <class K, class V>
  [[nodiscard]] internal::Node<K, V>* node() const {
    pairs.checkCount();
    const int n = static_cast<int>(sizeof...(Ts));
    if (n < 2) detail::reject("a collision node of fewer than two pairs");
    std::vector<internal::Pair<K, V>> ps;
    ps.reserve(sizeof...(Ts));
    std::apply(
        [&](const auto&... p) {
          (ps.push_back(internal::Pair<K, V>{detail::convert<K>(p.key), Value<V>(detail::convert<V>(p.value))}), ...);
        },
        pairs.items);
    for (std::size_t i = 0; i < ps.size(); ++i) {
      if (internal::hash(ps[i].key) != hash) detail::reject("a collision key whose hash is not the node's");
      for (std::size_t j = 0; j < i; ++j) {
        if (ps[i].key == ps[j].key || ps[j].key == ps[i].key) detail::reject("equal keys in a collision node");
      }
    }
    return internal::buildCollision<K, V>(hash, n, [&](void* at, int i) {
      ::new (at) internal::Pair<K, V>(std::move(ps[static_cast<std::size_t>(i)]));
    });
  }
};

// ---- the calls rendered source makes ----

template <class KE>
[[nodiscard]] KeyDesc<std::decay_t<KE>> L(KE&& k) {
  return {{}, std::forward<KE>(k)};
}
template <class KE, class XE>
[[nodiscard]] PairDesc<KE, std::decay_t<XE>> strictApply(KeyDesc<KE> l, XE&& x) {
  return {{}, std::move(l.key), std::forward<XE>(x)};
}
template <class... Ts>
[[nodiscard]] ListDesc<std::decay_t<Ts>...> list(Ts&&... xs) {
  return {{}, std::tuple<std::decay_t<Ts>...>(std::forward<Ts>(xs)...)};
}
template <class... Ts>
[[nodiscard]] ArrayDesc<Ts...> fromListStrict(std::int64_t count, ListDesc<Ts...> xs) {
  return {{}, count, std::move(xs.items)};
}
template <class KE, class XE>
[[nodiscard]] LeafDesc<KE, XE> Leaf(std::uint64_t hash, PairDesc<KE, XE> p) {
  LeafDesc<KE, XE> d;
  d.hash = hash;
  d.pair = std::move(p);
  return d;
}
template <class... Ts>
[[nodiscard]] BitmapIndexedDesc<Ts...> BitmapIndexed(std::uint64_t bitmap, ArrayDesc<Ts...> a) {
  BitmapIndexedDesc<Ts...> d;
  d.bitmap = bitmap;
  d.children = std::move(a);
  return d;
}
template <class... Ts>
[[nodiscard]] FullDesc<Ts...> Full(ArrayDesc<Ts...> a) {
  FullDesc<Ts...> d;
  d.children = std::move(a);
  return d;
}
template <class... Ts>
[[nodiscard]] CollisionDesc<Ts...> Collision(std::uint64_t hash, ArrayDesc<Ts...> a) {
  CollisionDesc<Ts...> d;
  d.hash = hash;
  d.pairs = std::move(a);
  return d;
}

// The map a description builds, validated (see the top of this file).
template <class K, class V, class D>
[[nodiscard]] HashMap<K, V> build(const D& d) {
  internal::NodeRef<K, V> root = internal::NodeRef<K, V>::adopt(d.template node<K, V>());
  if (root.get()) {
    if (auto why = internal::detail::check<K, V>(root.get(), 0, 0, "root")) detail::reject(*why);
  }
  return internal::adoptRoot<K, V>(root.releaseOwnership());
}

template <class Self>
template <class K, class V>
NodeDesc<Self>::operator HashMap<K, V>() const {
  return build<K, V>(static_cast<const Self&>(*this));
}

}  // namespace brelloc::raw
