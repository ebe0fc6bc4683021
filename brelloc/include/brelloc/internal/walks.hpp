#pragma once
// The single-path walks of the trie: lookup, insertion in its plain, modifying and
// in-place forms, insertion of a key known to be new or known to exist, deletion,
// and value adjustment. Walks take the node borrowed and return an owned node; a
// walk that changes nothing returns its own node (with a new reference), so callers
// test identity by pointer.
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
    const Kind kind = t->kind;
    if (kind == Kind::Full) {
      t = asBranch(t)->children()[index(h, s)];
    } else if (kind == Kind::BitmapIndexed) {
      const BranchNode<K, V>* b = asBranch(t);
      const Bitmap bitmap = b->bitmap;
      const Bitmap bit = mask(h, s);
      if ((bitmap & bit) == 0) return nullptr;
      t = b->children()[sparseIndex(bitmap, bit)];
    } else if (kind == Kind::Leaf) {
      const LeafNode<K, V>* l = asLeaf(t);
      if (l->hash != h || !(k == l->key)) return nullptr;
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
  const Bitmap bit = mask(h, s);
  return insertChild<K, V>(b, sparseIndex(b->bitmap, bit), bit, newLeaf<K, V>(h, k, x));
}

// How a walk that inserts treats a key that is already present.
enum class Present : std::uint8_t {
  Replace,           // insert': new leaf unless the value is the very same; collision always rebuilt
  Modify,            // insertModifying: f(stored); the very same value keeps the node, also in collisions
  Combine,           // unsafeInsertWithKey: f(stored), always a new leaf or collision node
};

template <class K, class V, Present P, bool InPlace, class F>
struct Upsert {
  Hash h;
  const K& k;
  const Value<V>& x;
  F& f;  // stored value -> new value

  // t borrowed, non-null; `exclusive`: t and every node above it are held only by this walk's caller.
  Node<K, V>* go(Shift s, Node<K, V>* t, bool exclusive) {
    switch (t->kind) {
      case Kind::Leaf: {
        LeafNode<K, V>* l = asLeaf(t);
        if (l->hash != h) return two<K, V>(s, h, k, x, l->hash, t);
        if (!(l->key == k)) return collision<K, V>(h, Pair<K, V>{l->key, l->value}, Pair<K, V>{k, x});
        if constexpr (P == Present::Replace) {
          if (x.sameObject(l->value)) return retain(t);
          return newLeaf<K, V>(h, k, x);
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
        if (!child) return withNewLeaf<K, V>(b, h, s, k, x);
        const bool below = InPlace && exclusive && isUnique(child);
        Node<K, V>* r = go(s + bitsPerSubkey, child, below);
        if constexpr (InPlace) {
          if (exclusive) {
            // Written on the way back up, after the step below has finished.
            b->children()[i] = r;
            release(child);
            return retain(t);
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
            return updateOrSnocWithKey([](const K&, const Value<V>& nv, const Value<V>&) { return nv; }, k, x, c);
          } else if constexpr (P == Present::Combine) {
            return updateOrSnocWithKey([this](const K&, const Value<V>&, const Value<V>& y) { return f(y); }, k, x, c);
          } else {
            const int i = indexOfKey(k, c->pairs(), c->count());
            if (i < 0) return collisionSnoc<K, V>(c, k, x);
            const Value<V>& y = c->pairs()[i].value;
            Value<V> r = f(y);
            if (r.sameObject(y)) return retain(t);
            return collisionReplace<K, V>(c, h, i, k, std::move(r));
          }
        }
        // As if t were the only child of a branch at this shift.
        const Bitmap bc = mask(c->hash, s);
        const Bitmap bh = mask(h, s);
        if (bc != bh) return twoChildren<K, V>(bh, newLeaf<K, V>(h, k, x), bc, retain(t));
        return oneChild<K, V>(bc, go(s + bitsPerSubkey, t, false));
      }
      case Kind::Empty:
        break;
    }
    return newLeaf<K, V>(h, k, x);
  }

  Node<K, V>* run(Node<K, V>* root, bool exclusive) {
    if (!root) return newLeaf<K, V>(h, k, x);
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
  switch (t->kind) {
    case Kind::Leaf: {
      LeafNode<K, V>* l = asLeaf(t);
      if (l->hash == h) return collision<K, V>(h, Pair<K, V>{l->key, l->value}, Pair<K, V>{k, x});
      return two<K, V>(s, h, k, x, l->hash, t);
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
      if (bc != bh) return twoChildren<K, V>(bh, newLeaf<K, V>(h, k, x), bc, retain(t));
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
  switch (t->kind) {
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
  if (t->kind == Kind::Full) {
    if (!r) return removeChild<K, V>(t, i, fullNodeMask & ~m);
    return copyBranchWith<K, V>(t, i, r);
  }
  const int n = t->count();
  if (!r) {
    if (n == 1) return nullptr;
    if (n == 2) {
      Node<K, V>* o = t->children()[1 - i];
      if (!isBranch(o->kind)) return retain(o);
      return oneChild<K, V>(Bitmap{t->bitmap} & ~m, retain(o));
    }
    return removeChild<K, V>(t, i, Bitmap{t->bitmap} & ~m);
  }
  if (!isBranch(r->kind) && n == 1) return r;
  return copyBranchWith<K, V>(t, i, r);
}

template <class K, class V>
Node<K, V>* deleteGo(Hash h, const K& k, Shift s, Node<K, V>* t) {
  switch (t->kind) {
    case Kind::Leaf: {
      LeafNode<K, V>* l = asLeaf(t);
      if (l->hash == h && l->key == k) return nullptr;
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
  switch (t->kind) {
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
  switch (t->kind) {
    case Kind::Leaf: {
      LeafNode<K, V>* l = asLeaf(t);
      if (l->hash != h || !(l->key == k)) return retain(t);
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
  switch (t->kind) {
    case Kind::Leaf:
      return 1;
    case Kind::Collision:
      return asCollision(t)->count();
    case Kind::BitmapIndexed:
    case Kind::Full: {
      std::int64_t n = 0;
      const BranchNode<K, V>* b = asBranch(t);
      for (int i = 0, c = b->count(); i < c; ++i) n += sizeNode(b->children()[i]);
      return n;
    }
    case Kind::Empty:
      break;
  }
  return 0;
}

}  // namespace brelloc::internal
