#pragma once
// Read-only inspection of a map's trie for tests and diagnostics: node kinds,
// bitmaps, hashes, collision order and node identity, and a checker of the trie's
// invariants.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/node_view.hpp"

namespace brelloc::internal {

[[nodiscard]] inline const char* kindName(Kind k) {
  switch (k) {
    case Kind::Empty:
      return "Empty";
    case Kind::BitmapIndexed:
      return "BitmapIndexed";
    case Kind::Leaf:
      return "Leaf";
    case Kind::Full:
      return "Full";
    case Kind::Collision:
      return "Collision";
  }
  return "?";
}

namespace detail {

template <class K, class V>
std::optional<std::string> check(const Node<K, V>* t, Shift s, Hash prefix, const std::string& path) {
  auto fail = [&](const std::string& what) { return std::optional<std::string>(path + ": " + what); };
  if (!t) return fail("empty node below the root");
  const Hash prefixMask = s >= 64 ? ~Hash{0} : (Hash{1} << s) - 1;
  switch (kindOf(t)) {
    case Kind::Leaf:
      if ((asLeaf(t)->hash() & prefixMask) != prefix) return fail("leaf hash off its path");
      return std::nullopt;
    case Kind::Collision: {
      const CollisionNode<K, V>* c = asCollision(t);
      if ((c->hash & prefixMask) != prefix) return fail("collision hash off its path");
      if (c->count() < 2) return fail("collision node with fewer than two pairs");
      const Pair<K, V>* p = c->pairs();
      for (int i = 0; i < c->count(); ++i) {
        if (hash(p[i].key) != c->hash) return fail("collision key with another hash");
        for (int j = i + 1; j < c->count(); ++j) {
          if (p[i].key == p[j].key || p[j].key == p[i].key) return fail("equal keys in a collision node");
        }
      }
      return std::nullopt;
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      if (s > maxShift) return fail("branch below shift 60");
      const BranchNode<K, V>* b = asBranch(t);
      const int n = b->count();
      if (kindOf(t) == Kind::Full) {
        if (b->bitmap != fullNodeMask) return fail("full node without 32 children");
      } else {
        if (n < 1 || n > 31) return fail("bitmap-indexed node with " + std::to_string(n) + " children");
        if (n == 1 && b->childAt(0) && !isBranch(kindOf(b->childAt(0)))) return fail("lone leaf-like child");
      }
      if ((b->entryMap & ~b->bitmap) != 0) return fail("inline leaf outside the bitmap");
      int pos = 0;
      for (int i = 0; i < maxChildren; ++i) {
        if ((Bitmap{b->bitmap} >> i & 1) == 0) continue;
        if (s == maxShift && i > 15) return fail("child index above 15 at shift 60");
        const Node<K, V>* c = b->childAt(pos);
        if (c && (kindOf(c) == Kind::Leaf) != ((b->entryMap >> i & 1) != 0)) return fail("leaf not stored inline");
        auto r = check(c, s + bitsPerSubkey, prefix | (Hash(i) << s), path + "/" + std::to_string(i));
        if (r) return r;
        ++pos;
      }
      return std::nullopt;
    }
    case Kind::Empty:
      break;
  }
  return fail("unknown node kind");
}

template <class K, class V>
void describe(const Node<K, V>* t, std::ostringstream& out) {
  if (!t) {
    out << "E";
    return;
  }
  switch (kindOf(t)) {
    case Kind::Leaf:
      out << "L" << asLeaf(t)->hash();
      return;
    case Kind::Collision:
      out << "C" << asCollision(t)->hash << "x" << asCollision(t)->count();
      return;
    case Kind::BitmapIndexed:
    case Kind::Full: {
      const BranchNode<K, V>* b = asBranch(t);
      out << (kindOf(t) == Kind::Full ? "F" : "B") << b->bitmap << "(";
      for (int i = 0; i < b->count(); ++i) describe(b->childAt(i), out);
      out << ")";
      return;
    }
    case Kind::Empty:
      out << "E";
      return;
  }
}

}  // namespace detail

// The first broken invariant of the trie, described, or nothing when all hold:
// no empty child; 1-31 children in a BitmapIndexed node and 32 in a Full one; a
// lone child is a branch; collision nodes hold two or more unequal keys of one
// hash; every entry sits on its hash's path; branches only at shifts 0 to 60.
// Together these make the shape a function of the key set.
template <class K, class V>
[[nodiscard]] std::optional<std::string> invariantViolation(const HashMap<K, V>& m) {
  const Node<K, V>* root = rootOf(m);
  if (!root) return std::nullopt;
  if (isEntryRef(root)) return std::string("root: an inline leaf as the root");
  return detail::check(root, 0, 0, "root");
}

// Node kinds, bitmaps, hashes and collision sizes, ignoring the order of the pairs
// inside collision nodes: equal for two maps with the same keys.
template <class K, class V>
[[nodiscard]] std::string shape(const HashMap<K, V>& m) {
  std::ostringstream out;
  detail::describe(rootOf(m), out);
  return out.str();
}

}  // namespace brelloc::internal
