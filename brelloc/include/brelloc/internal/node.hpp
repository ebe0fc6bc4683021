#pragma once
// Trie nodes of the hash map and the arithmetic every walk is built from.
//
// Layout: every node starts with an atomic reference count and its kind. Branch
// nodes keep their children inline after a 32-bit bitmap (a Full node is a branch
// whose bitmap is all ones, so both kinds share one layout); a Leaf keeps its hash,
// key and value inline; a Collision node keeps its hash, count and pairs inline.
// The empty map is the null root. A node pointer is the node's identity.
//
// Ownership convention inside the walks: a `Node*` argument is borrowed; a `Node*`
// result is owned (one reference handed to the caller).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "brelloc/internal/value.hpp"
#include "platform/hashable.hpp"

namespace brelloc::internal {

using Hash = std::uint64_t;
using Bitmap = std::uint64_t;
using Shift = int;

inline constexpr int bitsPerSubkey = 5;
inline constexpr int maxChildren = 32;
inline constexpr Bitmap fullNodeMask = 0xFFFFFFFFULL;
inline constexpr Hash childIndexMask = 0x1f;
// Deepest shift at which a branch can sit.
inline constexpr Shift maxShift = 60;

// The key's hash word, taken bit for bit from the hashing capability.
template <class K>
Hash hash(const K& k) {
  return static_cast<Hash>(platform::Hashable<K>::hash(k));
}

constexpr int index(Hash h, Shift s) noexcept { return static_cast<int>((h >> s) & childIndexMask); }
constexpr Bitmap mask(Hash h, Shift s) noexcept { return Bitmap{1} << index(h, s); }
constexpr int sparseIndex(Bitmap b, Bitmap m) noexcept { return std::popcount(b & (m - 1)); }

enum class Kind : std::uint8_t { Empty, BitmapIndexed, Leaf, Full, Collision };

// A key/value pair (`L`): the key is evaluated, the value is stored as passed.
template <class K, class V>
struct Pair {
  K key;
  Value<V> value;
};

template <class K, class V>
struct Node {
  mutable std::atomic<std::uint32_t> rc{1};
  Kind kind;
  explicit Node(Kind k) noexcept : kind(k) {}
};

template <class K, class V>
struct LeafNode : Node<K, V> {
  Hash hash;
  K key;
  Value<V> value;
  LeafNode(Hash h, K k, Value<V> v) : Node<K, V>(Kind::Leaf), hash(h), key(std::move(k)), value(std::move(v)) {}
};

// BitmapIndexed and Full: the children follow the header.
template <class K, class V>
struct BranchNode : Node<K, V> {
  std::uint32_t bitmap;
  BranchNode(Kind k, std::uint32_t b) noexcept : Node<K, V>(k), bitmap(b) {}

  static constexpr std::size_t childrenOffset() {
    return (sizeof(BranchNode) + alignof(Node<K, V>*) - 1) / alignof(Node<K, V>*) * alignof(Node<K, V>*);
  }
  int count() const noexcept { return std::popcount(bitmap); }
  Node<K, V>** children() noexcept {
    return reinterpret_cast<Node<K, V>**>(reinterpret_cast<char*>(this) + childrenOffset());
  }
  Node<K, V>* const* children() const noexcept {
    return reinterpret_cast<Node<K, V>* const*>(reinterpret_cast<const char*>(this) + childrenOffset());
  }
};

template <class K, class V>
struct CollisionNode : Node<K, V> {
  std::uint32_t n;
  Hash hash;
  CollisionNode(Hash h, std::uint32_t count) noexcept : Node<K, V>(Kind::Collision), n(count), hash(h) {}

  static constexpr std::size_t pairsOffset() {
    return (sizeof(CollisionNode) + alignof(Pair<K, V>) - 1) / alignof(Pair<K, V>) * alignof(Pair<K, V>);
  }
  int count() const noexcept { return static_cast<int>(n); }
  Pair<K, V>* pairs() noexcept {
    return std::launder(reinterpret_cast<Pair<K, V>*>(reinterpret_cast<char*>(this) + pairsOffset()));
  }
  const Pair<K, V>* pairs() const noexcept {
    return std::launder(reinterpret_cast<const Pair<K, V>*>(reinterpret_cast<const char*>(this) + pairsOffset()));
  }
};

template <class K, class V>
inline LeafNode<K, V>* asLeaf(Node<K, V>* t) noexcept {
  return static_cast<LeafNode<K, V>*>(t);
}
template <class K, class V>
inline BranchNode<K, V>* asBranch(Node<K, V>* t) noexcept {
  return static_cast<BranchNode<K, V>*>(t);
}
template <class K, class V>
inline CollisionNode<K, V>* asCollision(Node<K, V>* t) noexcept {
  return static_cast<CollisionNode<K, V>*>(t);
}
template <class K, class V>
inline const LeafNode<K, V>* asLeaf(const Node<K, V>* t) noexcept {
  return static_cast<const LeafNode<K, V>*>(t);
}
template <class K, class V>
inline const BranchNode<K, V>* asBranch(const Node<K, V>* t) noexcept {
  return static_cast<const BranchNode<K, V>*>(t);
}
template <class K, class V>
inline const CollisionNode<K, V>* asCollision(const Node<K, V>* t) noexcept {
  return static_cast<const CollisionNode<K, V>*>(t);
}

inline bool isBranch(Kind k) noexcept { return k == Kind::BitmapIndexed || k == Kind::Full; }

// ---- reference counting ----

template <class K, class V>
inline Node<K, V>* retain(Node<K, V>* t) noexcept {
  if (t) t->rc.fetch_add(1, std::memory_order_relaxed);
  return t;
}

template <class K, class V>
void destroyNode(Node<K, V>* t) noexcept;

template <class K, class V>
inline void release(Node<K, V>* t) noexcept {
  if (t && t->rc.fetch_sub(1, std::memory_order_acq_rel) == 1) destroyNode(t);
}

// Held by nothing but the caller's one reference.
template <class K, class V>
inline bool isUnique(const Node<K, V>* t) noexcept {
  return t->rc.load(std::memory_order_acquire) == 1;
}

// Node storage, aligned for the keys and values held inline (over-aligned key or
// value types need more than the default alignment of operator new).
template <class K, class V>
inline constexpr std::size_t nodeAlignment =
    std::max({alignof(LeafNode<K, V>), alignof(CollisionNode<K, V>), alignof(Pair<K, V>), alignof(BranchNode<K, V>)});

template <class K, class V>
void* allocateNode(std::size_t bytes) {
  if constexpr (nodeAlignment<K, V> > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(bytes, std::align_val_t{nodeAlignment<K, V>});
  } else {
    return ::operator new(bytes);
  }
}

template <class K, class V>
void deallocateNode(void* p) noexcept {
  if constexpr (nodeAlignment<K, V> > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(p, std::align_val_t{nodeAlignment<K, V>});
  } else {
    ::operator delete(p);
  }
}

// The depth of a trie is bounded (at most 13 branch levels), so this recursion is too.
template <class K, class V>
void destroyNode(Node<K, V>* t) noexcept {
  switch (t->kind) {
    case Kind::Leaf: {
      LeafNode<K, V>* l = asLeaf(t);
      l->~LeafNode();
      deallocateNode<K, V>(l);
      return;
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      BranchNode<K, V>* b = asBranch(t);
      Node<K, V>** c = b->children();
      for (int i = 0, n = b->count(); i < n; ++i) release(c[i]);
      b->~BranchNode();
      deallocateNode<K, V>(b);
      return;
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      Pair<K, V>* p = c->pairs();
      for (int i = 0, n = c->count(); i < n; ++i) p[i].~Pair();
      c->~CollisionNode();
      deallocateNode<K, V>(c);
      return;
    }
    case Kind::Empty:
      return;
  }
}

// An owning handle to a node (null is the empty map).
template <class K, class V>
class NodeRef {
 public:
  NodeRef() noexcept = default;
  // Takes over one reference.
  static NodeRef adopt(Node<K, V>* t) noexcept {
    NodeRef r;
    r.p_ = t;
    return r;
  }
  static NodeRef share(Node<K, V>* t) noexcept { return adopt(retain(t)); }
  NodeRef(const NodeRef& o) noexcept : p_(retain(o.p_)) {}
  NodeRef(NodeRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  NodeRef& operator=(const NodeRef& o) noexcept {
    NodeRef(o).swap(*this);
    return *this;
  }
  NodeRef& operator=(NodeRef&& o) noexcept {
    NodeRef(std::move(o)).swap(*this);
    return *this;
  }
  ~NodeRef() { release(p_); }
  void swap(NodeRef& o) noexcept { std::swap(p_, o.p_); }
  Node<K, V>* get() const noexcept { return p_; }
  Node<K, V>* releaseOwnership() noexcept { return std::exchange(p_, nullptr); }

 private:
  Node<K, V>* p_ = nullptr;
};

// ---- construction ----

template <class K, class V>
Node<K, V>* newLeaf(Hash h, K k, Value<V> v) {
  void* mem = allocateNode<K, V>(sizeof(LeafNode<K, V>));
  try {
    return ::new (mem) LeafNode<K, V>(h, std::move(k), std::move(v));
  } catch (...) {
    deallocateNode<K, V>(mem);
    throw;
  }
}

// A branch of the given kind and bitmap whose children slots are uninitialised;
// the caller writes every slot before the node is used.
template <class K, class V>
BranchNode<K, V>* allocBranch(Kind kind, Bitmap bitmap) {
  const int n = std::popcount(bitmap);
  void* mem = allocateNode<K, V>(BranchNode<K, V>::childrenOffset() + sizeof(Node<K, V>*) * static_cast<std::size_t>(n));
  return ::new (mem) BranchNode<K, V>(kind, static_cast<std::uint32_t>(bitmap));
}

// `bitmapIndexedOrFull` for a fresh branch: Full exactly when the bitmap is all ones.
template <class K, class V>
BranchNode<K, V>* allocBitmapIndexedOrFull(Bitmap bitmap) {
  return allocBranch<K, V>(bitmap == fullNodeMask ? Kind::Full : Kind::BitmapIndexed, bitmap);
}

// `bitmapIndexedOrFull`: a branch over the given children (owned references, in
// ascending bit order, one per set bit): Full when b is all ones.
template <class K, class V>
Node<K, V>* bitmapIndexedOrFull(Bitmap b, const std::vector<Node<K, V>*>& children) {
  assert(static_cast<int>(children.size()) == std::popcount(b));
  BranchNode<K, V>* n = allocBitmapIndexedOrFull<K, V>(b);
  for (std::size_t i = 0; i < children.size(); ++i) n->children()[i] = children[i];
  return n;
}

// `$WFull`: a Full node over exactly 32 children (owned references); nothing is checked
// beyond a debug assertion.
template <class K, class V>
Node<K, V>* fullNode(const std::vector<Node<K, V>*>& children) {
  return bitmapIndexedOrFull<K, V>(fullNodeMask, children);
}

// A collision node of n pairs, built from a callable that placement-constructs pair i.
template <class K, class V, class Fill>
Node<K, V>* buildCollision(Hash h, int n, Fill&& fill) {
  void* mem = allocateNode<K, V>(CollisionNode<K, V>::pairsOffset() + sizeof(Pair<K, V>) * static_cast<std::size_t>(n));
  CollisionNode<K, V>* c = ::new (mem) CollisionNode<K, V>(h, static_cast<std::uint32_t>(n));
  Pair<K, V>* p = c->pairs();
  int built = 0;
  try {
    for (; built < n; ++built) fill(static_cast<void*>(p + built), built);
  } catch (...) {
    for (int i = 0; i < built; ++i) p[i].~Pair();
    c->~CollisionNode();
    deallocateNode<K, V>(mem);
    throw;
  }
  return c;
}

// `collision`: a collision node of hash h holding p1, then p2.
template <class K, class V>
Node<K, V>* collision(Hash h, Pair<K, V> p1, Pair<K, V> p2) {
  return buildCollision<K, V>(h, 2, [&](void* at, int i) { ::new (at) Pair<K, V>(std::move(i == 0 ? p1 : p2)); });
}

// A copy of branch t (same kind and bitmap) with slot i replaced by r (owned).
template <class K, class V>
Node<K, V>* copyBranchWith(const BranchNode<K, V>* t, int i, Node<K, V>* r) {
  BranchNode<K, V>* b = allocBranch<K, V>(t->kind, t->bitmap);
  Node<K, V>* const* src = t->children();
  Node<K, V>** dst = b->children();
  for (int j = 0, n = t->count(); j < n; ++j) dst[j] = j == i ? r : retain(src[j]);
  return b;
}

// Branch t with a new child r (owned) at position i under bit `bit`: Full when the
// bitmap becomes all ones.
template <class K, class V>
Node<K, V>* insertChild(const BranchNode<K, V>* t, int i, Bitmap bit, Node<K, V>* r) {
  BranchNode<K, V>* b = allocBitmapIndexedOrFull<K, V>(Bitmap{t->bitmap} | bit);
  Node<K, V>* const* src = t->children();
  Node<K, V>** dst = b->children();
  const int n = t->count();
  for (int j = 0; j < i; ++j) dst[j] = retain(src[j]);
  dst[i] = r;
  for (int j = i; j < n; ++j) dst[j + 1] = retain(src[j]);
  return b;
}

// A BitmapIndexed node of t's children without slot i, under `bitmap`.
template <class K, class V>
Node<K, V>* removeChild(const BranchNode<K, V>* t, int i, Bitmap bitmap) {
  BranchNode<K, V>* b = allocBranch<K, V>(Kind::BitmapIndexed, bitmap);
  Node<K, V>* const* src = t->children();
  Node<K, V>** dst = b->children();
  for (int j = 0, o = 0, n = t->count(); j < n; ++j) {
    if (j != i) dst[o++] = retain(src[j]);
  }
  return b;
}

template <class K, class V>
Node<K, V>* oneChild(Bitmap bit, Node<K, V>* child) {
  BranchNode<K, V>* b = allocBranch<K, V>(Kind::BitmapIndexed, bit);
  b->children()[0] = child;
  return b;
}

// Two children under bits m1 (of a) and m2 (of b), m1 != m2, in index order.
template <class K, class V>
Node<K, V>* twoChildren(Bitmap m1, Node<K, V>* a, Bitmap m2, Node<K, V>* b) {
  BranchNode<K, V>* r = allocBranch<K, V>(Kind::BitmapIndexed, m1 | m2);
  Node<K, V>** c = r->children();
  if (m1 < m2) {
    c[0] = a;
    c[1] = b;
  } else {
    c[0] = b;
    c[1] = a;
  }
  return r;
}

// `two`: the smallest sub-trie rooted at shift s holding the new leaf (h, k, x) and
// the existing Leaf or Collision node t (borrowed; kept as the same node) of hash hy.
// The hashes must differ: with equal hashes no level separates them.
template <class K, class V>
Node<K, V>* two(Shift s, Hash h, K k, Value<V> x, Hash hy, Node<K, V>* t) {
  if (h == hy) throw std::invalid_argument("brelloc: two needs two different hashes");
  Shift bottom = s;
  while (index(h, bottom) == index(hy, bottom)) bottom += bitsPerSubkey;
  Node<K, V>* leaf = newLeaf<K, V>(h, std::move(k), std::move(x));
  Node<K, V>* r = twoChildren<K, V>(mask(h, bottom), leaf, mask(hy, bottom), retain(t));
  for (Shift lvl = bottom - bitsPerSubkey; lvl >= s; lvl -= bitsPerSubkey) r = oneChild<K, V>(mask(h, lvl), r);
  return r;
}

// The child of branch t on the path of h at shift s, or null when there is none;
// *pos receives its position in the children array.
template <class K, class V>
inline Node<K, V>* childOnPath(const Node<K, V>* t, Hash h, Shift s, int* pos) noexcept {
  const BranchNode<K, V>* b = asBranch(t);
  if (t->kind == Kind::Full) {
    *pos = index(h, s);
    return b->children()[*pos];
  }
  const Bitmap bit = mask(h, s);
  if ((b->bitmap & bit) == 0) return nullptr;
  *pos = sparseIndex(b->bitmap, bit);
  return b->children()[*pos];
}

}  // namespace brelloc::internal
