#pragma once
// A read-only view of one trie node: its kind, bitmap, hash, children and entries,
// and its identity. The walks of equality, ordering and hashing go through it, and
// so do the inspection helpers of inspect.hpp.
#include "brelloc/internal/hash_map_type.hpp"

namespace brelloc::internal {

template <class K, class V>
class NodeView {
 public:
  explicit NodeView(const Node<K, V>* t) noexcept : t_(t) {}

  [[nodiscard]] Kind kind() const noexcept { return t_ ? kindOf(t_) : Kind::Empty; }
  // Node identity: equal exactly for the very same node.
  [[nodiscard]] const void* id() const noexcept { return t_; }
  // The bitmap of a branch (all ones for a Full node).
  [[nodiscard]] Bitmap bitmap() const noexcept { return isBranch(kind()) ? Bitmap{asBranch(t_)->bitmap} : 0; }
  [[nodiscard]] Hash hash() const noexcept {
    if (kind() == Kind::Leaf) return asLeaf(t_)->hash();
    if (kind() == Kind::Collision) return asCollision(t_)->hash;
    return 0;
  }
  [[nodiscard]] int childCount() const noexcept { return isBranch(kind()) ? asBranch(t_)->count() : 0; }
  [[nodiscard]] NodeView child(int i) const noexcept { return NodeView(asBranch(t_)->childAt(i)); }
  // True for a leaf stored inline in its branch (it has no node identity of its own).
  [[nodiscard]] bool isInline() const noexcept { return t_ && isEntryRef(t_); }
  // Entries held directly: 1 for a leaf, the pairs of a collision node.
  [[nodiscard]] int pairCount() const noexcept {
    if (kind() == Kind::Leaf) return 1;
    if (kind() == Kind::Collision) return asCollision(t_)->count();
    return 0;
  }
  [[nodiscard]] const K& key(int i = 0) const noexcept {
    return kind() == Kind::Leaf ? asLeaf(t_)->key : asCollision(t_)->pairs()[i].key;
  }
  [[nodiscard]] const Value<V>& value(int i = 0) const noexcept {
    return kind() == Kind::Leaf ? asLeaf(t_)->value : asCollision(t_)->pairs()[i].value;
  }

 private:
  const Node<K, V>* t_;
};

template <class K, class V>
[[nodiscard]] NodeView<K, V> view(const HashMap<K, V>& m) noexcept {
  return NodeView<K, V>(rootOf(m));
}

}  // namespace brelloc::internal
