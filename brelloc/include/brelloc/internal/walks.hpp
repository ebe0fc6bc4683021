#pragma once
// The single-path walks of the trie: lookup, insertion in its plain, modifying and
// in-place forms, insertion of a key known to be new or known to exist, deletion,
// and value adjustment. Walks take the node borrowed and return an owned node; a
// walk that changes nothing returns its own node (with a new reference), so callers
// test identity by pointer.
#include <bit>
#include <cstdint>
#include <utility>

#include "brelloc/internal/collision.hpp"

namespace brelloc::internal {

// ---- lookup ----

// The stored value of k, or null; *pos receives the collision position (-1 in a leaf).
// Keys are compared as caller == stored, and only after the full hashes match.
template <class K, class V>
const Value<V>* lookupNode(Hash h, const K& k, const Node<K, V>* t, std::int64_t* pos) {
  if (!t) return nullptr;
  for (Shift s = 0;; s += bitsPerSubkey) {
    const Kind kind = kindOf(t);
    if (isBranch(kind)) {
      const BranchNode<K, V>* b = asBranch(t);
      const Bitmap bit = mask(h, s);
      if ((b->bitmap & bit) == 0) return nullptr;
      const std::uint32_t below = static_cast<std::uint32_t>(bit - 1);
      if (b->entryMap & bit) {
        const Entry<K, V>* l = b->entries() + bitCount(b->entryMap & below);
        if (l->hash() != h || !(k == l->key)) return nullptr;
        *pos = -1;
        return &l->value;
      }
      t = b->nodes()[bitCount(b->nodeMap() & below)];
    } else if (kind == Kind::Leaf) {
      const Entry<K, V>* l = asLeaf(t);
      if (l->hash() != h || !(k == l->key)) return nullptr;
      *pos = -1;
      return &l->value;
    } else {
      const CollisionNode<K, V>* c = asCollision(t);
      if (c->hash != h) return nullptr;
      const Pair<K, V>* p = c->pairs();
      for (int i = 0, n = c->count(); i < n; ++i) {
        if (k == p[i].key) {
          *pos = i;
          return &p[i].value;
        }
      }
      return nullptr;
    }
  }
}

// ---- insertion ----

// Branch b (BitmapIndexed, without a child on h's path at shift s) with the new leaf
// (h, k, x) added: Full when its bitmap becomes all ones.
template <class K, class V>
Node<K, V>* withNewLeaf(const BranchNode<K, V>* b, Hash h, Shift s, const K& k, const Value<V>& x) {
  return withEntry<K, V>(b, mask(h, s), h, k, x);
}

// ---- in-place building ----
//
// Branch b is held only by the walk's caller (it and every node above it have one
// reference). Its slot under `bit` (present or new) is replaced by the owned node r, or when r is null a new leaf (h, *k, *x). The other
// children move to the new branch without being retained or released, and b is
// left an empty shell (kind Empty) for its holder to release. Everything that can throw (the
// allocation, copying the new leaf) happens before b is touched, so on failure b is
// as it was and r has been released.
template <class K, class V>
Node<K, V>* rebuildExclusive(BranchNode<K, V>* b, Bitmap bit, Node<K, V>* r, Hash h, const K* k,
                             const Value<V>* x) {
  static_assert(nothrowMoves<K, V>);
  using Leaf = Entry<K, V>;
  const std::uint32_t ubit = static_cast<std::uint32_t>(bit);
  const std::uint32_t bitmap = b->bitmap | ubit;
  const bool newIsLeaf = !r || kindOf(r) == Kind::Leaf;
  const std::uint32_t entryMap = (b->entryMap & ~ubit) | (newIsLeaf ? ubit : 0u);
  const int ne = bitCount(entryMap);
  void* mem = nullptr;
  try {
    mem = allocateNode<K, V>(BranchNode<K, V>::bytesFor(ne, bitCount(bitmap) - ne));
  } catch (...) {
    release(r);
    throw;
  }
  BranchNode<K, V>* nb = ::new (mem) BranchNode<K, V>(branchKind(bitmap), bitmap, entryMap);
  Leaf* e = nb->entries();
  Node<K, V>** c = nb->nodes();
  const std::uint32_t below = ubit - 1;
  if (newIsLeaf) {
    try {
      Leaf* at = e + bitCount(entryMap & below);
      if (r) {
        placeLeaf<K, V>(at, r);
      } else {
        ::new (static_cast<void*>(at)) Leaf(h, *k, *x);
      }
    } catch (...) {
      nb->~BranchNode();
      deallocateNode<K, V>(mem);
      release(r);
      throw;
    }
    release(r);
  } else {
    c[bitCount(nb->nodeMap() & below)] = r;
  }
  // From here on nothing throws. Both branches list their entries, then their
  // sub-nodes, in bit order: one pass over the bits moves each in turn, stepping past
  // the slot under `bit` on both sides.
  Leaf* oe = b->entries();
  Node<K, V>** oc = b->nodes();
  for (std::uint32_t rest = bitmap; rest != 0; rest &= rest - 1) {
    const std::uint32_t m = rest & (~rest + 1);
    if (m == ubit) {
      if (newIsLeaf) {
        ++e;
      } else {
        ++c;
      }
      if (b->entryMap & m) {
        ++oe;
      } else if (b->bitmap & m) {
        release(*oc++);
      }
    } else if (entryMap & m) {
      ::new (static_cast<void*>(e++)) Leaf(std::move(*oe++));
    } else {
      *c++ = *oc++;
    }
  }
  Leaf* first = b->entries();
  for (int i = 0, n = b->entryCount(); i < n; ++i) first[i].~Leaf();
  // A shell: its bitmaps still give the block's size, its contents are gone.
  NodeHeader::markEmptied<K, V>(b);
  return nb;
}

// The walk below slot `bit` of the exclusively held branch b returned r (owned) for
// its child `child` (`childExclusive`: child, too, was held by b alone): b updated in
// place where the slot keeps its form, rebuilt otherwise. Returns the owned node that
// takes b's place.
template <class K, class V>
Node<K, V>* replaceExclusive(BranchNode<K, V>* b, Bitmap bit, Node<K, V>* child, bool childExclusive, Node<K, V>* r) {
  if (r == child) {
    if (childExclusive) {
      dropExclusive(r);
    } else {
      release(r);
    }
    return retainExclusive<K, V>(b);
  }
  const bool wasLeaf = (b->entryMap & bit) != 0;
  const bool isLeaf = kindOf(r) == Kind::Leaf;
  const std::uint32_t below = static_cast<std::uint32_t>(bit - 1);
  if (!wasLeaf && !isLeaf) {
    b->nodes()[bitCount(b->nodeMap() & below)] = r;
    release(child);
    return retainExclusive<K, V>(b);
  }
  if constexpr (nothrowMoves<K, V>) {
    if (wasLeaf && isLeaf) {
      Entry<K, V>* e = b->entries() + bitCount(b->entryMap & below);
      Entry<K, V>* l = asLeaf(r);
      if (isUnique<K, V>(r)) {
        *e = std::move(*l);
      } else {
        Entry<K, V> copy(*l);
        *e = std::move(copy);
      }
      release(r);
      return retainExclusive<K, V>(b);
    }
    return rebuildExclusive<K, V>(b, bit, r, 0, nullptr, nullptr);
  } else {
    return copyBranchWith<K, V>(b, sparseIndex(b->bitmap, bit), r);
  }
}

// How a walk that inserts treats a key that is already present.
enum class Present : std::uint8_t {
  Replace,           // insert': new leaf unless the value is the very same; collision always rebuilt
  Modify,            // insertModifying: f(stored); the very same value keeps the node, also in collisions
  Combine,           // unsafeInsertWithKey: f(stored), always a new leaf or collision node
};

// ForceNew: the caller's value x is evaluated where it is stored itself (a new leaf
// or pair of its own), and only there; a combined value is f's business.
template <class K, class V, Present P, bool InPlace, class F, bool ForceNew = false>
struct Upsert {
  Hash h;
  const K& k;
  const Value<V>& x;
  F& f;  // stored value -> new value

  // x, at a place that stores it.
  const Value<V>& stored() const {
    if constexpr (ForceNew) (void)x.force();
    return x;
  }

  // Branch b with its inline entry l (under `bit`) replaced by (h, k, v): written over l
  // when b is held only by this walk's caller, else in a copy of b.
  template <class VV>
  Node<K, V>* replaceEntry(BranchNode<K, V>* b, Bitmap bit, Entry<K, V>* l, VV&& v, bool exclusive) {
    if constexpr (InPlace && nothrowMoves<K, V>) {
      if (exclusive) {
        // Everything that can throw (copying the key) happens before l is written.
        Entry<K, V> fresh(h, k, Value<V>(std::forward<VV>(v)));
        *l = std::move(fresh);
        return retainExclusive<K, V>(b);
      }
    }
    (void)exclusive;
    return withEntry<K, V>(b, bit, h, k, std::forward<VV>(v));
  }

  // t borrowed, non-null; `exclusive`: t and every node above it are held only by this walk's caller.
  Node<K, V>* go(Shift s, Node<K, V>* t, bool exclusive) {
    switch (kindOf(t)) {
      case Kind::Leaf: {
        Entry<K, V>* l = asLeaf(t);
        if (l->hash() != h) return two<K, V>(s, h, k, stored(), l->hash(), t);
        if (!(l->key == k)) return collision<K, V>(h, Pair<K, V>{l->key, l->value}, Pair<K, V>{k, stored()});
        if constexpr (P == Present::Replace) {
          if (x.sameObject(l->value)) return retain(t);
          return newLeaf<K, V>(h, k, stored());
        } else {
          Value<V> r = f(l->value);
          if (P == Present::Modify && r.sameObject(l->value)) return retain(t);
          return newLeaf<K, V>(h, k, std::move(r));
        }
      }
      case Kind::BitmapIndexed:
      case Kind::Full: {
        BranchNode<K, V>* b = asBranch(t);
        int i = 0;
        Node<K, V>* child = childOnPath(t, h, s, &i);
        if (!child) {
          if constexpr (InPlace && nothrowMoves<K, V>) {
            if (exclusive) return rebuildExclusive<K, V>(b, mask(h, s), nullptr, h, &k, &stored());
          }
          return withNewLeaf<K, V>(b, h, s, k, stored());
        }
        if (isEntryRef(child)) {
          // An inline entry of the same key: the new entry is built where it goes.
          Entry<K, V>* l = asLeaf(child);
          if (l->hash() == h && l->key == k) {
            if constexpr (P == Present::Replace) {
              if (x.sameObject(l->value)) return retain(t);
              return replaceEntry(b, mask(h, s), l, stored(), exclusive);
            } else {
              Value<V> r = f(l->value);
              if (P == Present::Modify && r.sameObject(l->value)) return retain(t);
              return replaceEntry(b, mask(h, s), l, std::move(r), exclusive);
            }
          }
        }
        const bool below = InPlace && exclusive && isUnique(child);
        Node<K, V>* r = go(s + bitsPerSubkey, child, below);
        if constexpr (InPlace) {
          if (exclusive) {
            // Written on the way back up, after the step below has finished.
            return replaceExclusive<K, V>(b, mask(h, s), child, below, r);
          }
        }
        if (r == child) {
          release(r);
          return retain(t);
        }
        return copyBranchWith<K, V>(b, i, r);
      }
      case Kind::Collision: {
        CollisionNode<K, V>* c = asCollision(t);
        if (c->hash == h) {
          if constexpr (P == Present::Replace) {
            return updateOrSnocWithKey([](const K&, const Value<V>& nv, const Value<V>&) { return nv; }, k, stored(), c);
          } else if constexpr (P == Present::Combine) {
            const int i = indexOfKey(k, c->pairs(), c->count());
            if (i < 0) return collisionSnoc<K, V>(c, k, stored());
            return collisionReplace<K, V>(c, h, i, k, f(c->pairs()[i].value));
          } else {
            const int i = indexOfKey(k, c->pairs(), c->count());
            if (i < 0) return collisionSnoc<K, V>(c, k, stored());
            const Value<V>& y = c->pairs()[i].value;
            Value<V> r = f(y);
            if (r.sameObject(y)) return retain(t);
            return collisionReplace<K, V>(c, h, i, k, std::move(r));
          }
        }
        // As if t were the only child of a branch at this shift.
        const Bitmap bc = mask(c->hash, s);
        const Bitmap bh = mask(h, s);
        if (bc != bh) {
          Node<K, V>* leaf = newLeaf<K, V>(h, k, stored());  // before t is retained, so a failure leaks nothing
          return twoChildren<K, V>(bh, leaf, bc, retain(t));
        }
        return oneChild<K, V>(bc, go(s + bitsPerSubkey, t, false));
      }
      case Kind::Empty:
        break;
    }
    return newLeaf<K, V>(h, k, stored());
  }

  Node<K, V>* run(Node<K, V>* root, bool exclusive) {
    if (!root) return newLeaf<K, V>(h, k, stored());
    return go(0, root, InPlace && exclusive && isUnique(root));
  }
};

template <class K, class V>
struct KeepNew {
  Value<V> operator()(const Value<V>&) const { throw std::logic_error("unreachable"); }
};

template <class K, class V>
Node<K, V>* insertNode(Hash h, const K& k, const Value<V>& x, Node<K, V>* root) {
  KeepNew<K, V> f;
  return Upsert<K, V, Present::Replace, false, KeepNew<K, V>>{h, k, x, f}.run(root, false);
}

// `insertNewKey`: no key comparison, no identity test; every level rebuilt.
template <class K, class V>
Node<K, V>* insertNewKeyGo(Hash h, const K& k, const Value<V>& x, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      Entry<K, V>* l = asLeaf(t);
      if (l->hash() == h) return collision<K, V>(h, Pair<K, V>{l->key, l->value}, Pair<K, V>{k, x});
      return two<K, V>(s, h, k, x, l->hash(), t);
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      BranchNode<K, V>* b = asBranch(t);
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) return withNewLeaf<K, V>(b, h, s, k, x);
      return copyBranchWith<K, V>(b, i, insertNewKeyGo(h, k, x, s + bitsPerSubkey, child));
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      if (c->hash == h) return collisionSnoc<K, V>(c, k, x);
      const Bitmap bc = mask(c->hash, s);
      const Bitmap bh = mask(h, s);
      if (bc != bh) {
          Node<K, V>* leaf = newLeaf<K, V>(h, k, x);  // before t is retained, so a failure leaks nothing
          return twoChildren<K, V>(bh, leaf, bc, retain(t));
        }
      return oneChild<K, V>(bc, insertNewKeyGo(h, k, x, s + bitsPerSubkey, t));
    }
    case Kind::Empty:
      break;
  }
  return newLeaf<K, V>(h, k, x);
}

template <class K, class V>
Node<K, V>* insertNewKeyNode(Hash h, const K& k, const Value<V>& x, Node<K, V>* root) {
  if (!root) return newLeaf<K, V>(h, k, x);
  return insertNewKeyGo(h, k, x, 0, root);
}

[[noreturn]] inline void brokenContract(const char* what) { throw std::invalid_argument(what); }

// `insertKeyExists`: follows h and replaces what it finds at position p.
// Calls outside the contract (a clear bit, the empty map, a position the collision
// does not have) are rejected instead of reading out of range.
template <class K, class V>
Node<K, V>* insertKeyExistsGo(std::int64_t p, Hash h, const K& k, const Value<V>& x, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf:
      return newLeaf<K, V>(h, k, x);
    case Kind::BitmapIndexed:
    case Kind::Full: {
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) brokenContract("brelloc: insertKeyExists: the key is not in the map");
      return copyBranchWith<K, V>(asBranch(t), i, insertKeyExistsGo(p, h, k, x, s + bitsPerSubkey, child));
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      if (p < 0 || p >= c->count()) brokenContract("brelloc: insertKeyExists: position outside the collision node");
      return collisionReplace<K, V>(c, h, static_cast<int>(p), k, x);
    }
    case Kind::Empty:
      break;
  }
  brokenContract("brelloc: insertKeyExists: the key is not in the map");
}

template <class K, class V>
Node<K, V>* insertKeyExistsNode(std::int64_t p, Hash h, const K& k, const Value<V>& x, Node<K, V>* root) {
  if (!root) brokenContract("brelloc: insertKeyExists: the key is not in the map");
  return insertKeyExistsGo(p, h, k, x, 0, root);
}

// ---- deletion ----

// The rebuilt branch t whose child i (bit m) became r (owned), by the shrinking rules.
template <class K, class V>
Node<K, V>* afterChildChange(BranchNode<K, V>* t, int i, Bitmap m, Node<K, V>* r) {
  if (kindOf(t) == Kind::Full) {
    if (!r) return removeChild<K, V>(t, i, fullNodeMask & ~m);
    return copyBranchWith<K, V>(t, i, r);
  }
  const int n = t->count();
  if (!r) {
    if (n == 1) return nullptr;
    if (n == 2) {
      Node<K, V>* o = t->childAt(1 - i);
      if (!isBranch(kindOf(o))) return retain(o);
      return oneChild<K, V>(Bitmap{t->bitmap} & ~m, retain(o));
    }
    return removeChild<K, V>(t, i, Bitmap{t->bitmap} & ~m);
  }
  if (!isBranch(kindOf(r)) && n == 1) return r;
  return copyBranchWith<K, V>(t, i, r);
}

template <class K, class V>
Node<K, V>* deleteGo(Hash h, const K& k, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      Entry<K, V>* l = asLeaf(t);
      if (l->hash() == h && l->key == k) return nullptr;
      return retain(t);
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) return retain(t);
      Node<K, V>* r = deleteGo(h, k, s + bitsPerSubkey, child);
      if (r == child) {
        release(r);
        return retain(t);
      }
      return afterChildChange<K, V>(asBranch(t), i, mask(h, s), r);
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      if (c->hash != h) return retain(t);
      const int i = indexOfKey(k, c->pairs(), c->count());
      if (i < 0) return retain(t);
      return collisionRemove<K, V>(c, h, i);
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

template <class K, class V>
Node<K, V>* deleteNode(Hash h, const K& k, Node<K, V>* root) {
  return root ? deleteGo(h, k, 0, root) : nullptr;
}

// `deleteKeyExists`: follows h and removes the entry at position p, comparing nothing.
template <class K, class V>
Node<K, V>* deleteKeyExistsGo(std::int64_t p, Hash h, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf:
      return nullptr;
    case Kind::BitmapIndexed:
    case Kind::Full: {
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) brokenContract("brelloc: deleteKeyExists: the key is not in the map");
      return afterChildChange<K, V>(asBranch(t), i, mask(h, s), deleteKeyExistsGo(p, h, s + bitsPerSubkey, child));
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      const int n = c->count();
      if (n == 2) {
        const Pair<K, V>& keep = c->pairs()[p == 0 ? 1 : 0];
        return newLeaf<K, V>(h, keep.key, keep.value);
      }
      if (p < 0 || p >= n) brokenContract("brelloc: deleteKeyExists: position outside the collision node");
      return collisionRemove<K, V>(c, h, static_cast<int>(p));
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

template <class K, class V>
Node<K, V>* deleteKeyExistsNode(std::int64_t p, Hash h, Node<K, V>* root) {
  return root ? deleteKeyExistsGo(p, h, 0, root) : nullptr;
}

// ---- adjustment ----

// `adjust#`: f(stored) replaces the value of a present key; the very same value, or
// an absent key, keeps every node.
template <class K, class V, class F>
Node<K, V>* adjustGo(Hash h, const K& k, F& f, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      Entry<K, V>* l = asLeaf(t);
      if (l->hash() != h || !(l->key == k)) return retain(t);
      Value<V> r = f(l->value);
      if (r.sameObject(l->value)) return retain(t);
      return newLeaf<K, V>(h, k, std::move(r));
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) return retain(t);
      Node<K, V>* r = adjustGo(h, k, f, s + bitsPerSubkey, child);
      if (r == child) {
        release(r);
        return retain(t);
      }
      return copyBranchWith<K, V>(asBranch(t), i, r);
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      if (c->hash != h) return retain(t);
      return updateWithValue(f, k, c);
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

// ---- size ----

template <class K, class V>
std::int64_t sizeNode(const Node<K, V>* t) {
  if (!t) return 0;
  switch (kindOf(t)) {
    case Kind::Leaf:
      return 1;
    case Kind::Collision:
      return asCollision(t)->count();
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const BranchNode<K, V>* b = asBranch(t);
      std::int64_t n = b->entryCount();
      Node<K, V>* const* c = b->nodes();
      for (int i = 0, m = bitCount(b->nodeMap()); i < m; ++i) n += sizeNode(c[i]);
      return n;
    }
    case Kind::Empty:
      break;
  }
  return 0;
}

}  // namespace brelloc::internal
