#pragma once
// Shared pieces of the whole-map walks: entry cursors, entry visitors, deferred
// applications of a caller's function, a guard that moves deep chains of deferred
// work onto a large stack, and builders for branch nodes under construction.
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "brelloc/hash_map.hpp"
#include "orlith/value/lazy.hpp"

namespace brelloc::internal {

// ---- entry order ----

// Visits the entries of t in entry order (depth first, children in array order,
// collision pairs in array order), or in reverse, calling stop(key, stored value)
// until it returns true; the result says whether it did. Recursion depth is
// bounded by the trie depth.
template <bool Reverse, class K, class V, class Stop>
bool visitEntries(const Node<K, V>* t, Stop& stop) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      const Entry<K, V>* l = asLeaf(t);
      return stop(l->key, l->value);
    }
    case Kind::Collision: {
      const CollisionNode<K, V>* c = asCollision(t);
      const Pair<K, V>* p = c->pairs();
      const int n = c->count();
      for (int j = 0; j < n; ++j) {
        const int i = Reverse ? n - 1 - j : j;
        if (stop(p[i].key, p[i].value)) return true;
      }
      return false;
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      // The children by bit, inline entries read where they are stored.
      const BranchNode<K, V>* b = asBranch(t);
      const std::uint32_t entryMap = b->entryMap;
      if constexpr (!Reverse) {
        const Entry<K, V>* e = b->entries();
        Node<K, V>* const* c = b->nodes();
        for (std::uint32_t rest = b->bitmap; rest != 0; rest &= rest - 1) {
          if (entryMap & rest & (~rest + 1)) {
            if (stop(e->key, e->value)) return true;
            ++e;
          } else if (visitEntries<Reverse>(*c++, stop)) {
            return true;
          }
        }
      } else {
        const Entry<K, V>* e = b->entries() + b->entryCount();
        Node<K, V>* const* c = b->nodes() + bitCount(b->nodeMap());
        for (std::uint32_t rest = b->bitmap; rest != 0;) {
          const std::uint32_t bit = std::uint32_t{1} << (31 - std::countl_zero(rest));
          rest ^= bit;
          if (entryMap & bit) {
            --e;
            if (stop(e->key, e->value)) return true;
          } else if (visitEntries<Reverse>(*--c, stop)) {
            return true;
          }
        }
      }
      return false;
    }
    case Kind::Empty:
      break;
  }
  return false;
}

// Calls fn(key, stored value) for every entry of t in entry order.
template <class K, class V, class Fn>
void forEachEntry(const Node<K, V>* t, Fn& fn) {
  auto all = [&fn](const K& k, const Value<V>& v) {
    fn(k, v);
    return false;
  };
  visitEntries<false>(t, all);
}

// The same in reverse entry order.
template <class K, class V, class Fn>
void forEachEntryReverse(const Node<K, V>* t, Fn& fn) {
  auto all = [&fn](const K& k, const Value<V>& v) {
    fn(k, v);
    return false;
  };
  visitEntries<true>(t, all);
}

// The leaf-like node on the path of hash h below t (at shift s, which is advanced
// to that node's shift), or null when the path ends at a missing child.
template <class K, class V>
const Node<K, V>* leafLikeOnPath(const Node<K, V>* t, Hash h, Shift& s) noexcept {
  while (t && isBranch(kindOf(t))) {
    int i = 0;
    t = childOnPath(t, h, s, &i);
    s += bitsPerSubkey;
  }
  return t;
}

// A position in a map's entry order that can move both ways. It borrows the nodes:
// whoever holds a cursor keeps the map alive.
template <class K, class V>
class EntryCursor {
 public:
  static EntryCursor first(const Node<K, V>* root) {
    EntryCursor c;
    if (root) c.descendFirst(root);
    return c;
  }
  static EntryCursor last(const Node<K, V>* root) {
    EntryCursor c;
    if (root) c.descendLast(root);
    return c;
  }

  // A compact copy of the position, for deferred steps that resume the walk: a
  // byte per branch level (a child position is below 32) and the full position in
  // the node at the bottom (a collision node may hold any number of pairs).
  struct Mark {
    std::uint8_t pos[16];
    int last;
    int depth;
  };
  Mark mark() const noexcept {
    Mark m{{}, depth_ >= 0 ? stack_[depth_].pos : 0, depth_};
    for (int d = 0; d < depth_; ++d) m.pos[d] = static_cast<std::uint8_t>(stack_[d].pos);
    return m;
  }
  // The position of m in the map whose root is root (the map m was taken from).
  static EntryCursor at(const Node<K, V>* root, const Mark& m) noexcept {
    EntryCursor c;
    c.depth_ = m.depth;
    const Node<K, V>* t = root;
    for (int d = 0; d <= m.depth; ++d) {
      if (d < m.depth) {
        const std::uint32_t bit = std::uint32_t{1} << selectBit(asBranch(t)->bitmap, m.pos[d]);
        c.stack_[d] = Frame{t, int{m.pos[d]}, bit};
        t = asBranch(t)->slot(bit);
      } else {
        c.stack_[d] = Frame{t, m.last, 0};
      }
    }
    return c;
  }

  bool done() const noexcept { return depth_ < 0; }
  const K& key() const noexcept {
    const Node<K, V>* t = stack_[depth_].node;
    if (kindOf(t) == Kind::Leaf) return asLeaf(t)->key;
    return asCollision(t)->pairs()[stack_[depth_].pos].key;
  }
  const Value<V>& value() const noexcept {
    const Node<K, V>* t = stack_[depth_].node;
    if (kindOf(t) == Kind::Leaf) return asLeaf(t)->value;
    return asCollision(t)->pairs()[stack_[depth_].pos].value;
  }

  void next() {
    Frame& top = stack_[depth_];
    if (kindOf(top.node) == Kind::Collision && top.pos + 1 < asCollision(top.node)->count()) {
      ++top.pos;
      return;
    }
    for (--depth_; depth_ >= 0; --depth_) {
      Frame& f = stack_[depth_];
      const std::uint32_t after = asBranch(f.node)->bitmap & ~((f.bit << 1) - 1);
      if (after != 0) {
        ++f.pos;
        f.bit = after & (~after + 1);
        descendFirst(asBranch(f.node)->slot(f.bit));
        return;
      }
    }
  }
  void prev() {
    Frame& top = stack_[depth_];
    if (kindOf(top.node) == Kind::Collision && top.pos > 0) {
      --top.pos;
      return;
    }
    for (--depth_; depth_ >= 0; --depth_) {
      Frame& f = stack_[depth_];
      const std::uint32_t before = asBranch(f.node)->bitmap & (f.bit - 1);
      if (before != 0) {
        --f.pos;
        f.bit = highestBit(before);
        descendLast(asBranch(f.node)->slot(f.bit));
        return;
      }
    }
  }

 private:
  // pos: the child's position (or the pair's, in a collision node); bit: a branch's
  // child bit, so stepping to a sibling needs no search by position.
  struct Frame {
    const Node<K, V>* node;
    int pos;
    std::uint32_t bit;
  };
  static std::uint32_t highestBit(std::uint32_t x) noexcept { return std::uint32_t{1} << (31 - std::countl_zero(x)); }
  void descendFirst(const Node<K, V>* t) {
    while (isBranch(kindOf(t))) {
      const std::uint32_t b = asBranch(t)->bitmap;
      const std::uint32_t bit = b & (~b + 1);
      stack_[++depth_] = Frame{t, 0, bit};
      t = asBranch(t)->slot(bit);
    }
    stack_[++depth_] = Frame{t, 0, 0};
  }
  void descendLast(const Node<K, V>* t) {
    while (isBranch(kindOf(t))) {
      const BranchNode<K, V>* b = asBranch(t);
      const std::uint32_t bit = highestBit(b->bitmap);
      stack_[++depth_] = Frame{t, b->count() - 1, bit};
      t = b->slot(bit);
    }
    stack_[++depth_] = Frame{t, kindOf(t) == Kind::Collision ? asCollision(t)->count() - 1 : 0, 0};
  }

  // At most 13 branch levels and one leaf-like node.
  Frame stack_[16]{};
  int depth_ = -1;
};

// ---- deferred applications of a caller's function ----

// A new deferred value f(v): a deferred v is declared as the cell's input, so chains
// of such cells are forced without recursion; an evaluated v is captured.
template <class W, class V, class F>
Value<W> deferMapValue(const std::shared_ptr<F>& f, const Value<V>& v) {
  if (const orlith::Lazy<V>* cell = v.cell()) {
    return Value<W>(orlith::Lazy<W>::deferOn([f](const V& x) -> W { return (*f)(x); }, *cell));
  }
  return Value<W>(orlith::Lazy<W>::defer([f, x = v.force()]() -> W { return (*f)(x); }));
}

// A new deferred value f(k, v).
template <class W, class K, class V, class F>
Value<W> deferMapValueWithKey(const std::shared_ptr<F>& f, const K& k, const Value<V>& v) {
  if (const orlith::Lazy<V>* cell = v.cell()) {
    return Value<W>(orlith::Lazy<W>::deferOn([f, k](const V& x) -> W { return (*f)(k, x); }, *cell));
  }
  return Value<W>(orlith::Lazy<W>::defer([f, k, x = v.force()]() -> W { return (*f)(k, x); }));
}

// A new deferred value f(a, b) of two stored values.
template <class W, class A, class B, class F>
Value<W> deferCombine(const F& f, const Value<A>& a, const Value<B>& b) {
  return Value<W>(orlith::Lazy<W>::deferOn(f, a.toLazy(), b.toLazy()));
}

// What a caller's function returned, as a stored value: a plain value is stored
// evaluated, a Lazy cell or a Value as it is.
template <class W>
Value<W> asStored(Value<W> v) {
  return v;
}
template <class W>
Value<W> asStored(orlith::Lazy<W> v) {
  return Value<W>(std::move(v));
}
template <class W, class X>
  requires(!std::is_same_v<std::decay_t<X>, Value<W>> && !std::is_same_v<std::decay_t<X>, orlith::Lazy<W>>)
Value<W> asStored(X&& v) {
  return Value<W>(W(std::forward<X>(v)));
}

// The value type a caller's function yields, seen through Value and Lazy.
template <class R>
struct StoredType {
  using type = R;
};
template <class W>
struct StoredType<Value<W>> {
  using type = W;
};
template <class W>
struct StoredType<orlith::Lazy<W>> {
  using type = W;
};
template <class R>
using StoredTypeOf = typename StoredType<std::decay_t<R>>::type;

// ---- branches under construction ----

// Up to 32 children written in order into a stack buffer; the branch is allocated
// at its exact size when finished. Children not handed over are released if the
// build stops early (an exception from a caller's function or from ==).
template <class K, class V>
class ChildBuffer {
 public:
  ChildBuffer() = default;
  ChildBuffer(const ChildBuffer&) = delete;
  ChildBuffer& operator=(const ChildBuffer&) = delete;
  ~ChildBuffer() {
    for (int i = 0; i < n_; ++i) release(c_[i]);
  }
  void push(Node<K, V>* child) noexcept { c_[n_++] = child; }
  int size() const noexcept { return n_; }
  Node<K, V>* operator[](int i) const noexcept { return c_[i]; }

  // A branch of the given kind and bitmap (its popcount must be size()) holding the
  // children; the buffer gives them up.
  Node<K, V>* finish(Kind kind, Bitmap bitmap) {
    assert(bitCount(bitmap) == n_);
    n_ = 0;  // handed over, also when building fails
    return assemble<K, V>(kind, bitmap, c_);
  }
  // The node that a branch with these surviving children under `bitmap` becomes:
  // nothing, a lone leaf-like child lifted, a one-child branch above a branch, or a
  // branch that is Full exactly when all 32 children are there.
  Node<K, V>* finishRebuilt(Bitmap bitmap) {
    if (n_ == 0) return nullptr;
    if (n_ == 1 && !isBranch(kindOf(c_[0]))) {
      n_ = 0;
      return c_[0];
    }
    return finish(n_ == maxChildren ? Kind::Full : Kind::BitmapIndexed, bitmap);
  }
  // Hands the first child over without building a branch.
  Node<K, V>* takeOnly() noexcept {
    assert(n_ == 1);
    n_ = 0;
    return c_[0];
  }

 private:
  Node<K, V>* c_[maxChildren];
  int n_ = 0;
};

// An owned node released unless handed over.
template <class K, class V>
struct OwnedNode {
  Node<K, V>* p = nullptr;
  OwnedNode() = default;
  explicit OwnedNode(Node<K, V>* t) noexcept : p(t) {}
  OwnedNode(const OwnedNode&) = delete;
  OwnedNode& operator=(const OwnedNode&) = delete;
  ~OwnedNode() { release(p); }
  Node<K, V>* take() noexcept { return std::exchange(p, nullptr); }
};

// The bitmap of a branch for the bulk walks: all ones for a Full node.
template <class K, class V>
Bitmap branchBitmap(const Node<K, V>* t) noexcept {
  return Bitmap{asBranch(t)->bitmap};
}

// The hash of a Leaf or Collision node.
template <class K, class V>
Hash leafLikeHash(const Node<K, V>* t) noexcept {
  return kindOf(t) == Kind::Leaf ? asLeaf(t)->hash() : asCollision(t)->hash;
}

}  // namespace brelloc::internal
