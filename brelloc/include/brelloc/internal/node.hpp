#pragma once
// Trie nodes of the hash map and the arithmetic every walk is built from.
//
// Layout: every node starts with an atomic reference count and its kind. Branch
// nodes (BitmapIndexed, and Full: a branch whose bitmap is all ones) keep a 32-bit
// bitmap of their children and a second bitmap of the children that are entries;
// the entries (`Entry`: hash word, key, value, with no header of their own) are
// packed in the branch, then the pointers to the other children (branches,
// collision nodes). A leaf is a node of its own (`LeafNode`) only as the root of a
// one-key map. A Collision node keeps its hash, count and pairs inline. The empty
// map is the null root.
//
// The logical trie is unchanged by this layout: which nodes exist, their bitmaps,
// the order of children and the order of entries. Code reads it through child
// references (`Node*`): `BranchNode::slot(bit)` and `childAt(pos)` give an inline
// entry as its address with the low bit set, which `kindOf` reports as a Leaf and
// `asLeaf` turns into the `Entry`, so walks treat every child alike. A node pointer
// is the node's identity; an inline entry has no identity of its own beyond its
// branch (its address moves when the branch is rebuilt).
//
// Ownership convention inside the walks: a `Node*` argument is borrowed; a `Node*`
// result is owned (one reference handed to the caller). An owned reference to an
// inline entry is a view that is valid while the maps being read are alive: builders
// copy such an entry into the branch they build, and `detach` makes a leaf node of
// its own where a result becomes a map's root.
//
// Internal API used across the library (kept stable): the node kinds, `kindOf`,
// `isEntryRef`, `asLeaf`, `asBranch`, `asCollision`; `BranchNode::slot`, `childAt`,
// `gather`, `count`; `retain`, `release`, `isUnique`, `NodeRef`, `bitCount`; the
// builders `assemble`, `fullNode`, `bitmapIndexedOrFull`, `copyBranchWith`,
// `insertChild`, `removeChild`, `withChild`, `withEntry` (entry built in place),
// `oneChild`, `twoChildren`, `two`, `newLeaf`, `collision`, `buildCollision`, which
// all take over the references they are handed (also when they throw).
#include <atomic>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/node_cache.hpp"
#include "brelloc/internal/value.hpp"
#include "orlith/capability/hashable.hpp"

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
// A key type without the capability is reported once, by HashMap's own check; this
// adds no second error on top of it.
template <class K>
Hash hash(const K& k) {
  if constexpr (orlith::HashableType<K>) {
    return static_cast<Hash>(orlith::Hashable<K>::hash(k));
  } else {
    return 0;
  }
}

// The number of set bits of a bitmap. Without a population-count instruction in the
// target, the standard function is a library call; this branch-free form is inlined.
constexpr int bitCount(std::uint64_t x) noexcept {
#ifdef __POPCNT__
  return std::popcount(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
#endif
}

constexpr int index(Hash h, Shift s) noexcept { return static_cast<int>((h >> s) & childIndexMask); }
constexpr Bitmap mask(Hash h, Shift s) noexcept { return Bitmap{1} << index(h, s); }
constexpr int sparseIndex(Bitmap b, Bitmap m) noexcept { return bitCount(b & (m - 1)); }

enum class Kind : std::uint8_t { Empty, BitmapIndexed, Leaf, Full, Collision };

// A key/value pair (`L`): the key is evaluated, the value is stored as passed.
template <class K, class V>
struct Pair {
  K key;
  Value<V> value;
};

// Whether an entry leaves its hash word out and recomputes it from the key: for the
// key types whose hash is the shared layer's own pure, cheap function (the built-in
// integer types, hashed to their own value). Every other key keeps the stored word,
// since its hash is the caller's code and runs once per key.
template <class K>
inline constexpr bool hashFromKey = std::integral<K>;

template <bool Stored>
struct HashWord {
  Hash h;
  explicit HashWord(Hash w) noexcept : h(w) {}
};
template <>
struct HashWord<false> {
  explicit HashWord(Hash) noexcept {}
};

// The largest of some alignments.
constexpr std::size_t largestAlignment(std::initializer_list<std::size_t> as) noexcept {
  std::size_t most = 1;
  for (std::size_t a : as) most = a > most ? a : most;
  return most;
}

// Entries are at least 2-aligned, so a reference to one can carry a tag in its low bit.
template <class K, class V>
inline constexpr std::size_t entryAlignment = largestAlignment({std::size_t{2}, alignof(K), alignof(Value<V>),
                                                                hashFromKey<K> ? std::size_t{1} : alignof(Hash)});

// One entry: its hash word (unless it is recomputed from the key), key and value.
// Branches store their entries packed, with no header of their own.
template <class K, class V>
struct alignas(entryAlignment<K, V>) Entry {
  [[no_unique_address]] HashWord<!hashFromKey<K>> hashWord;
  K key;
  Value<V> value;

  Entry(Hash h, K k, Value<V> v) : hashWord(h), key(std::move(k)), value(std::move(v)) {
    assert(h == hash());
  }
  Hash hash() const noexcept {
    if constexpr (hashFromKey<K>) {
      return internal::hash(key);
    } else {
      return hashWord.h;
    }
  }
};

// Every node starts with this header. Walks reach its fields only through the
// accessors below (`kindOf`, `retain`, `release`, `isUnique`), which first tell a
// node from a reference to an inline entry.
template <class K, class V>
class Node {
 protected:
  explicit Node(Kind k) noexcept : kind_(k) {}

 private:
  mutable std::atomic<std::uint32_t> rc_{1};
  Kind kind_;
  friend struct NodeHeader;
};

struct NodeHeader {
  template <class K, class V>
  static Kind kind(const Node<K, V>* t) noexcept {
    return t->kind_;
  }
  template <class K, class V>
  static std::atomic<std::uint32_t>& rc(const Node<K, V>* t) noexcept {
    return t->rc_;
  }
  // Marks a branch whose contents moved to a new branch (kind Empty): only its block is left.
  template <class K, class V>
  static void markEmptied(Node<K, V>* t) noexcept {
    t->kind_ = Kind::Empty;
  }
};

// A leaf node: a node of its own only as the root of a one-key map (and briefly,
// while a walk hands a new entry up to the branch that takes it in).
template <class K, class V>
struct LeafNode : Node<K, V> {
  Entry<K, V> entry;
  LeafNode(Hash h, K k, Value<V> v) : Node<K, V>(Kind::Leaf), entry(h, std::move(k), std::move(v)) {}
};

// ---- child references ----
//
// A child reference (`Node*`) is either a real node (an untagged pointer) or a
// reference to an entry stored inline in a branch: the entry's address with the low
// bit set. A tagged reference is never dereferenced as a node; it is read through
// `kindOf` (always Leaf) and `asLeaf` (the entry).

template <class K, class V>
inline bool isEntryRef(const Node<K, V>* t) noexcept {
  return (reinterpret_cast<std::uintptr_t>(t) & 1u) != 0;
}

template <class K, class V>
inline Node<K, V>* entryRef(const Entry<K, V>* e) noexcept {
  return reinterpret_cast<Node<K, V>*>(reinterpret_cast<std::uintptr_t>(e) | 1u);
}

template <class K, class V>
inline Kind kindOf(const Node<K, V>* t) noexcept {
  return isEntryRef(t) ? Kind::Leaf : NodeHeader::kind(t);
}

// The entry of a leaf reference: an inline entry, or the entry of a leaf node.
template <class K, class V>
inline Entry<K, V>* asLeaf(Node<K, V>* t) noexcept {
  assert(kindOf(t) == Kind::Leaf);
  if (isEntryRef(t)) return reinterpret_cast<Entry<K, V>*>(reinterpret_cast<std::uintptr_t>(t) & ~std::uintptr_t{1});
  return &static_cast<LeafNode<K, V>*>(t)->entry;
}
template <class K, class V>
inline const Entry<K, V>* asLeaf(const Node<K, V>* t) noexcept {
  return asLeaf(const_cast<Node<K, V>*>(t));
}

// The position of the k-th set bit of x (k below popcount(x)).
inline int selectBit(std::uint32_t x, int k) noexcept {
  int base = 0;
  for (int width = 16; width >= 1; width /= 2) {
    const std::uint32_t low = x & ((std::uint32_t{1} << width) - 1);
    const int c = bitCount(low);
    if (k >= c) {
      k -= c;
      x >>= width;
      base += width;
    } else {
      x = low;
    }
  }
  return base;
}

// BitmapIndexed and Full. Slot i (in ascending bit order) is either an entry stored
// inline (its bit is set in `entryMap`) or a pointer to a sub-node (a branch or a
// collision node). The entries come first, in bit order, then the pointers, in bit
// order; entry order still walks the slots by bit, mixing both.
template <class K, class V>
struct BranchNode : Node<K, V> {
  using Leaf = Entry<K, V>;
  std::uint32_t bitmap;
  std::uint32_t entryMap;
  BranchNode(Kind k, std::uint32_t b, std::uint32_t e) noexcept : Node<K, V>(k), bitmap(b), entryMap(e) {}

  static constexpr std::size_t entriesOffset() {
    return (sizeof(BranchNode) + alignof(Leaf) - 1) / alignof(Leaf) * alignof(Leaf);
  }
  static constexpr std::size_t bytesFor(int entries, int nodes) {
    return entriesOffset() + sizeof(Leaf) * static_cast<std::size_t>(entries) +
           sizeof(Node<K, V>*) * static_cast<std::size_t>(nodes);
  }
  int count() const noexcept { return bitCount(bitmap); }
  int entryCount() const noexcept { return bitCount(entryMap); }
  std::uint32_t nodeMap() const noexcept { return bitmap & ~entryMap; }

  Leaf* entries() noexcept { return std::launder(reinterpret_cast<Leaf*>(reinterpret_cast<char*>(this) + entriesOffset())); }
  const Leaf* entries() const noexcept {
    return std::launder(reinterpret_cast<const Leaf*>(reinterpret_cast<const char*>(this) + entriesOffset()));
  }
  Node<K, V>** nodes() noexcept {
    return reinterpret_cast<Node<K, V>**>(reinterpret_cast<char*>(this) + entriesOffset() +
                                          sizeof(Leaf) * static_cast<std::size_t>(entryCount()));
  }
  Node<K, V>* const* nodes() const noexcept {
    return reinterpret_cast<Node<K, V>* const*>(reinterpret_cast<const char*>(this) + entriesOffset() +
                                                sizeof(Leaf) * static_cast<std::size_t>(entryCount()));
  }

  // The child under `bit` (set in the bitmap): a reference to the inline entry, or the sub-node.
  Node<K, V>* slot(Bitmap bit) const noexcept {
    const std::uint32_t below = static_cast<std::uint32_t>(bit - 1);
    if (entryMap & bit) return entryRef(entries() + bitCount(entryMap & below));
    return nodes()[bitCount(nodeMap() & below)];
  }
  // The child at position pos of the children in bit order.
  Node<K, V>* childAt(int pos) const noexcept { return slot(Bitmap{1} << selectBit(bitmap, pos)); }
  // All children in bit order, borrowed.
  void gather(Node<K, V>** out) const noexcept {
    const Leaf* e = entries();
    Node<K, V>* const* c = nodes();
    int i = 0;
    for (std::uint32_t rest = bitmap; rest != 0; rest &= rest - 1, ++i) {
      out[i] = (entryMap & rest & (~rest + 1)) ? entryRef(e++) : *c++;
    }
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
inline BranchNode<K, V>* asBranch(Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  return static_cast<BranchNode<K, V>*>(t);
}
template <class K, class V>
inline CollisionNode<K, V>* asCollision(Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  return static_cast<CollisionNode<K, V>*>(t);
}
template <class K, class V>
inline const BranchNode<K, V>* asBranch(const Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  return static_cast<const BranchNode<K, V>*>(t);
}
template <class K, class V>
inline const CollisionNode<K, V>* asCollision(const Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  return static_cast<const CollisionNode<K, V>*>(t);
}

inline bool isBranch(Kind k) noexcept { return k == Kind::BitmapIndexed || k == Kind::Full; }

// ---- reference counting ----
//
// An owned reference to an inline entry is a view that stays valid while the
// branch holding it lives (the walks only hand such views up while the maps they
// read are alive); counting it does nothing, and a builder copies the entry into the
// new branch. A map's root is never an inline entry (`detach`).

template <class K, class V>
inline Node<K, V>* retain(Node<K, V>* t) noexcept {
  if (t && !isEntryRef(t)) NodeHeader::rc(t).fetch_add(1, std::memory_order_relaxed);
  return t;
}

template <class K, class V>
void destroyNode(Node<K, V>* t) noexcept;

template <class K, class V>
inline void release(Node<K, V>* t) noexcept {
  if (t && !isEntryRef(t) && NodeHeader::rc(t).fetch_sub(1, std::memory_order_acq_rel) == 1) destroyNode(t);
}

// Held by nothing but the caller's one reference (never true of an inline entry).
template <class K, class V>
inline bool isUnique(const Node<K, V>* t) noexcept {
  return !isEntryRef(t) && NodeHeader::rc(t).load(std::memory_order_acquire) == 1;
}

// Count steps on a node (not an inline entry) that only the calling walk can reach:
// its holders are the walk and its caller, and no other thread can see it, so plain
// loads and stores do without a locked instruction. The count stays above zero.
template <class K, class V>
inline Node<K, V>* retainExclusive(Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  std::atomic<std::uint32_t>& rc = NodeHeader::rc(t);
  rc.store(rc.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return t;
}
template <class K, class V>
inline void dropExclusive(Node<K, V>* t) noexcept {
  assert(!isEntryRef(t));
  std::atomic<std::uint32_t>& rc = NodeHeader::rc(t);
  assert(rc.load(std::memory_order_relaxed) > 1);
  rc.store(rc.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

// Node storage, aligned for the keys and values held inline (over-aligned key or
// value types need more than the default alignment of operator new).
template <class K, class V>
inline constexpr std::size_t nodeAlignment =
    largestAlignment({alignof(LeafNode<K, V>), alignof(CollisionNode<K, V>), alignof(Pair<K, V>),
                      alignof(BranchNode<K, V>), alignof(Entry<K, V>)});

template <class K, class V>
void* allocateNode(std::size_t bytes) {
  if constexpr (nodeAlignment<K, V> > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(bytes, std::align_val_t{nodeAlignment<K, V>});
  } else if constexpr (BRELLOC_NODE_CACHE) {
    return nodecache::allocate(bytes);
  } else {
    return ::operator new(bytes);
  }
}

// Frees a node block. Given the size it was allocated with, the block may be kept in
// this thread's cache for its next node of that size.
template <class K, class V>
void deallocateNode(void* p) noexcept {
  if constexpr (nodeAlignment<K, V> > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(p, std::align_val_t{nodeAlignment<K, V>});
  } else {
    ::operator delete(p);
  }
}
template <class K, class V>
void deallocateNode(void* p, std::size_t bytes) noexcept {
  if constexpr (nodeAlignment<K, V> <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && BRELLOC_NODE_CACHE) {
    nodecache::deallocate(p, bytes);
  } else {
    (void)bytes;
    deallocateNode<K, V>(p);
  }
}

// The depth of a trie is bounded (at most 13 branch levels), so this recursion is too.
template <class K, class V>
void destroyNode(Node<K, V>* t) noexcept {
  switch (NodeHeader::kind(t)) {
    case Kind::Leaf: {
      LeafNode<K, V>* l = static_cast<LeafNode<K, V>*>(t);
      l->~LeafNode();
      deallocateNode<K, V>(l, sizeof(LeafNode<K, V>));
      return;
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      BranchNode<K, V>* b = asBranch(t);
      Entry<K, V>* e = b->entries();
      for (int i = 0, n = b->entryCount(); i < n; ++i) e[i].~Entry();
      Node<K, V>** c = b->nodes();
      const int nodes = bitCount(b->nodeMap());
      const std::size_t bytes = BranchNode<K, V>::bytesFor(b->entryCount(), nodes);
      for (int i = 0; i < nodes; ++i) release(c[i]);
      b->~BranchNode();
      deallocateNode<K, V>(b, bytes);
      return;
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      Pair<K, V>* p = c->pairs();
      const int n = c->count();
      for (int i = 0; i < n; ++i) p[i].~Pair();
      c->~CollisionNode();
      deallocateNode<K, V>(c, CollisionNode<K, V>::pairsOffset() + sizeof(Pair<K, V>) * static_cast<std::size_t>(n));
      return;
    }
    case Kind::Empty: {
      // A branch whose contents moved to a new branch (in-place building): only its block is left.
      BranchNode<K, V>* b = asBranch(t);
      deallocateNode<K, V>(b, BranchNode<K, V>::bytesFor(b->entryCount(), bitCount(b->nodeMap())));
      return;
    }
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
//
// Every builder takes over the references it is handed: on success they are in the
// new node, and when it throws (an allocation, or copying a key or value) it has
// released them, so a failed update leaks nothing and changes no existing node.

// Moving keys and values cannot throw: in-place building may then move entries
// from an exclusively held branch instead of copying them.
template <class K, class V>
inline constexpr bool nothrowMoves = std::is_nothrow_move_constructible_v<K> &&
                                     std::is_nothrow_move_constructible_v<Value<V>> &&
                                     std::is_nothrow_move_assignable_v<K> && std::is_nothrow_move_assignable_v<Value<V>>;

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

// The entry of leaf reference l (borrowed) placed inline at `at`: moved when l is a
// leaf node of its own that only the caller holds, else copied.
template <class K, class V>
void placeLeaf(void* at, Node<K, V>* l) {
  Entry<K, V>* e = asLeaf(l);
  if constexpr (nothrowMoves<K, V>) {
    if (isUnique<K, V>(l)) {
      ::new (at) Entry<K, V>(std::move(*e));
      return;
    }
  }
  ::new (at) Entry<K, V>(*e);
}

// A detached copy of an owned reference: an inline entry becomes a leaf node of its
// own (used where a result becomes a map's root); anything else is returned as is.
template <class K, class V>
Node<K, V>* detach(Node<K, V>* t) {
  if (!t || !isEntryRef(t)) return t;
  const Entry<K, V>* l = asLeaf(t);
  return newLeaf<K, V>(l->hash(), l->key, l->value);
}

// A branch of the given kind and bitmap over the owned children `kids` (one per set
// bit, in bit order): leaves are stored inline, other nodes by pointer.
template <class K, class V>
Node<K, V>* assemble(Kind kind, Bitmap bitmap, Node<K, V>* const* kids) {
  const int n = bitCount(bitmap);
  std::uint32_t entryMap = 0;
  {
    Bitmap rest = bitmap;
    for (int i = 0; i < n; ++i, rest &= rest - 1) {
      if (kindOf(kids[i]) == Kind::Leaf) entryMap |= static_cast<std::uint32_t>(rest & (~rest + 1));
    }
  }
  const int ne = bitCount(entryMap);
  void* mem = nullptr;
  try {
    mem = allocateNode<K, V>(BranchNode<K, V>::bytesFor(ne, n - ne));
  } catch (...) {
    for (int i = 0; i < n; ++i) release(kids[i]);
    throw;
  }
  BranchNode<K, V>* b = ::new (mem) BranchNode<K, V>(kind, static_cast<std::uint32_t>(bitmap), entryMap);
  Entry<K, V>* e = b->entries();
  Node<K, V>** c = b->nodes();
  int ei = 0;
  int ci = 0;
  int i = 0;
  try {
    for (; i < n; ++i) {
      Node<K, V>* t = kids[i];
      if (kindOf(t) == Kind::Leaf) {
        placeLeaf<K, V>(e + ei, t);
        ++ei;
        release(t);
      } else {
        c[ci++] = t;
      }
    }
  } catch (...) {
    for (int j = 0; j < ei; ++j) e[j].~Entry();
    for (int j = 0; j < ci; ++j) release(c[j]);
    for (int j = i; j < n; ++j) release(kids[j]);
    b->~BranchNode();
    deallocateNode<K, V>(mem);
    throw;
  }
  return b;
}

inline Kind branchKind(Bitmap bitmap) noexcept { return bitmap == fullNodeMask ? Kind::Full : Kind::BitmapIndexed; }

// `bitmapIndexedOrFull`: a branch over the given children (owned references, in
// ascending bit order, one per set bit): Full when b is all ones.
template <class K, class V>
Node<K, V>* bitmapIndexedOrFull(Bitmap b, const std::vector<Node<K, V>*>& children) {
  assert(static_cast<int>(children.size()) == bitCount(b));
  return assemble<K, V>(branchKind(b), b, children.data());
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

// A copy of branch t with bitmap `bitmap` (t's, with `bit` set or cleared) whose slot
// under `bit` holds the entry that place(at) constructs (asEntry), the owned sub-node
// `owned` (not asEntry, bit set), or nothing (bit clear). The other slots are copied
// in place: t's inline entries copied, its sub-nodes retained. `owned` is taken over:
// stored as the sub-node, or released once the entry is placed, and released when
// anything throws (only the allocation and the entries' copies can, and both come
// before any sub-node is retained).
template <class K, class V, class Place>
Node<K, V>* rebuildBranch(const BranchNode<K, V>* t, Kind kind, std::uint32_t bitmap, std::uint32_t bit,
                          Node<K, V>* owned, bool asEntry, Place&& place) {
  using Leaf = Entry<K, V>;
  const std::uint32_t entryMap = (t->entryMap & ~bit) | (asEntry ? bit : 0u);
  const std::uint32_t nodeMap = bitmap & ~entryMap;
  const int ne = bitCount(entryMap);
  void* mem = nullptr;
  try {
    mem = allocateNode<K, V>(BranchNode<K, V>::bytesFor(ne, bitCount(nodeMap)));
  } catch (...) {
    release(owned);
    throw;
  }
  BranchNode<K, V>* nb = ::new (mem) BranchNode<K, V>(kind, bitmap, entryMap);
  Leaf* e = nb->entries();
  const Leaf* oe = t->entries();
  int built = 0;
  try {
    for (std::uint32_t rest = entryMap; rest != 0; rest &= rest - 1, ++built) {
      const std::uint32_t m = rest & (~rest + 1);
      if (m == bit) {
        place(static_cast<void*>(e + built));
      } else {
        const Leaf& src = oe[bitCount(t->entryMap & (m - 1))];
        ::new (static_cast<void*>(e + built)) Leaf(src);
      }
    }
  } catch (...) {
    for (int j = 0; j < built; ++j) e[j].~Leaf();
    nb->~BranchNode();
    deallocateNode<K, V>(mem);
    release(owned);
    throw;
  }
  Node<K, V>** c = nb->nodes();
  Node<K, V>* const* oc = t->nodes();
  const std::uint32_t oldNodes = t->nodeMap();
  for (std::uint32_t rest = nodeMap; rest != 0; rest &= rest - 1) {
    const std::uint32_t m = rest & (~rest + 1);
    *c++ = m == bit ? owned : retain(oc[bitCount(oldNodes & (m - 1))]);
  }
  if (asEntry) release(owned);
  return nb;
}

// A copy of branch t with its slot under `bit` made the child r (owned; a leaf is
// stored inline), or a new slot when the bit is clear: Full when the bitmap becomes
// all ones.
template <class K, class V>
Node<K, V>* withChild(const BranchNode<K, V>* t, Bitmap bit, Node<K, V>* r) {
  const std::uint32_t ubit = static_cast<std::uint32_t>(bit);
  const std::uint32_t bitmap = t->bitmap | ubit;
  const bool leaf = kindOf(r) == Kind::Leaf;
  return rebuildBranch<K, V>(t, branchKind(bitmap), bitmap, ubit, r, leaf, [&](void* at) { placeLeaf<K, V>(at, r); });
}

// A copy of branch t with its slot under `bit` (an inline entry, or a new slot when the
// bit is clear) holding the entry (h, k, v), built in place.
template <class K, class V, class VV>
Node<K, V>* withEntry(const BranchNode<K, V>* t, Bitmap bit, Hash h, const K& k, VV&& v) {
  const std::uint32_t ubit = static_cast<std::uint32_t>(bit);
  const std::uint32_t bitmap = t->bitmap | ubit;
  return rebuildBranch<K, V>(t, branchKind(bitmap), bitmap, ubit, nullptr, true, [&](void* at) {
    ::new (at) Entry<K, V>(h, k, Value<V>(std::forward<VV>(v)));
  });
}

// A copy of branch t (same kind and bitmap) with slot i replaced by r (owned).
template <class K, class V>
Node<K, V>* copyBranchWith(const BranchNode<K, V>* t, int i, Node<K, V>* r) {
  return withChild<K, V>(t, Bitmap{1} << selectBit(t->bitmap, i), r);
}

// Branch t with a new child r (owned) at position i under bit `bit`: Full when the
// bitmap becomes all ones.
template <class K, class V>
Node<K, V>* insertChild(const BranchNode<K, V>* t, int, Bitmap bit, Node<K, V>* r) {
  return withChild<K, V>(t, bit, r);
}

// A BitmapIndexed node of t's children without slot i, under `bitmap`.
template <class K, class V>
Node<K, V>* removeChild(const BranchNode<K, V>* t, int, Bitmap bitmap) {
  const std::uint32_t b = static_cast<std::uint32_t>(bitmap);
  return rebuildBranch<K, V>(t, Kind::BitmapIndexed, b, t->bitmap & ~b, nullptr, false, [](void*) {});
}

template <class K, class V>
Node<K, V>* oneChild(Bitmap bit, Node<K, V>* child) {
  return assemble<K, V>(Kind::BitmapIndexed, bit, &child);
}

// Two children under bits m1 (of a) and m2 (of b), m1 != m2, in index order.
template <class K, class V>
Node<K, V>* twoChildren(Bitmap m1, Node<K, V>* a, Bitmap m2, Node<K, V>* b) {
  Node<K, V>* kids[2] = {a, b};
  if (m2 < m1) std::swap(kids[0], kids[1]);
  return assemble<K, V>(Kind::BitmapIndexed, m1 | m2, kids);
}

// `two`: the smallest sub-trie rooted at shift s holding the new leaf (h, k, x) and
// the existing Leaf or Collision node t (borrowed; kept as the same node, or its key
// and value objects for a leaf) of hash hy. The hashes must differ: with equal
// hashes no level separates them.
template <class K, class V>
Node<K, V>* two(Shift s, Hash h, K k, Value<V> x, Hash hy, Node<K, V>* t) {
  if (h == hy) throw std::invalid_argument("brelloc: two needs two different hashes");
  Shift bottom = s;
  while (index(h, bottom) == index(hy, bottom)) bottom += bitsPerSubkey;
  Node<K, V>* r = nullptr;
  if (kindOf(t) == Kind::Leaf) {
    // Both entries built in place in the bottom branch.
    using Leaf = Entry<K, V>;
    const Bitmap mh = mask(h, bottom);
    const Bitmap my = mask(hy, bottom);
    void* mem = allocateNode<K, V>(BranchNode<K, V>::bytesFor(2, 0));
    BranchNode<K, V>* b =
        ::new (mem) BranchNode<K, V>(Kind::BitmapIndexed, static_cast<std::uint32_t>(mh | my), static_cast<std::uint32_t>(mh | my));
    Leaf* e = b->entries();
    const Leaf* old = asLeaf(t);
    Leaf* fresh = e + (mh < my ? 0 : 1);
    Leaf* kept = e + (mh < my ? 1 : 0);
    try {
      ::new (static_cast<void*>(kept)) Leaf(*old);
    } catch (...) {
      b->~BranchNode();
      deallocateNode<K, V>(mem);
      throw;
    }
    try {
      ::new (static_cast<void*>(fresh)) Leaf(h, std::move(k), std::move(x));
    } catch (...) {
      kept->~Leaf();
      b->~BranchNode();
      deallocateNode<K, V>(mem);
      throw;
    }
    r = b;
  } else {
    Node<K, V>* leaf = newLeaf<K, V>(h, std::move(k), std::move(x));
    r = twoChildren<K, V>(mask(h, bottom), leaf, mask(hy, bottom), retain(t));
  }
  for (Shift lvl = bottom - bitsPerSubkey; lvl >= s; lvl -= bitsPerSubkey) r = oneChild<K, V>(mask(h, lvl), r);
  return r;
}

// The child of branch t on the path of h at shift s, or null when there is none;
// *pos receives its position among the branch's children.
template <class K, class V>
inline Node<K, V>* childOnPath(const Node<K, V>* t, Hash h, Shift s, int* pos) noexcept {
  const BranchNode<K, V>* b = asBranch(t);
  const Bitmap bit = mask(h, s);
  if ((b->bitmap & bit) == 0) return nullptr;
  *pos = sparseIndex(b->bitmap, bit);
  return b->slot(bit);
}

}  // namespace brelloc::internal
