#pragma once
// The map value type and its entry-order iteration.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "brelloc/internal/walks.hpp"
#include "orlith/capability/hashable.hpp"

namespace brelloc {

template <class K, class V>
class HashMap;

namespace internal {
template <class K, class V>
HashMap<K, V> adoptRoot(Node<K, V>* root);
template <class K, class V>
Node<K, V>* rootOf(const HashMap<K, V>& m) noexcept;
}  // namespace internal

// A persistent hash map. Copying shares the whole structure; no operation changes
// a map that a caller holds (the in-place insertions write only into nodes that the
// map handed to them holds alone).
template <class K, class V>
class HashMap {
  static_assert(orlith::HashableType<K>,
                "brelloc::HashMap<K, V>: the key type K needs a orlith::Hashable<K> "
                "specialisation (hash and hashWithSalt)");

 public:
  using key_type = K;
  using mapped_type = V;
  using Node = internal::Node<K, V>;

  // One entry: the stored key and the stored value, evaluated when read.
  struct Entry {
    const K& first;
    const V& second;
  };

  // Visits the entries in entry order: depth first, children in array order, the
  // pairs of a collision node in array order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    struct pointer {
      Entry e;
      const Entry* operator->() const { return &e; }
    };

    const_iterator() = default;

    Entry operator*() const {
      const Node* t = stack_[depth_].node;
      if (t->kind == internal::Kind::Leaf) {
        const auto* l = internal::asLeaf(t);
        return Entry{l->key, l->value.force()};
      }
      const auto& p = internal::asCollision(t)->pairs()[stack_[depth_].pos];
      return Entry{p.key, p.value.force()};
    }
    pointer operator->() const { return pointer{**this}; }
    // The current entry's key and stored value, without evaluating the value.
    const K& key() const { return currentPair().first; }
    const Value<V>& stored() const { return *currentPair().second; }

    const_iterator& operator++() {
      advance();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      advance();
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      if (a.depth_ < 0 || b.depth_ < 0) return a.depth_ == b.depth_;
      return a.stack_[a.depth_].node == b.stack_[b.depth_].node && a.stack_[a.depth_].pos == b.stack_[b.depth_].pos;
    }

   private:
    friend class HashMap;
    struct Frame {
      const Node* node;
      int pos;
    };

    explicit const_iterator(const Node* root) {
      if (root) descend(root);
    }

    std::pair<const K&, const Value<V>*> currentPair() const {
      const Node* t = stack_[depth_].node;
      if (t->kind == internal::Kind::Leaf) {
        const auto* l = internal::asLeaf(t);
        return {l->key, &l->value};
      }
      const auto& p = internal::asCollision(t)->pairs()[stack_[depth_].pos];
      return {p.key, &p.value};
    }

    // Pushes t and its first children down to the first leaf-like node.
    void descend(const Node* t) {
      while (internal::isBranch(t->kind)) {
        stack_[++depth_] = Frame{t, 0};
        t = internal::asBranch(t)->childAt(0);
      }
      stack_[++depth_] = Frame{t, 0};
    }

    void advance() {
      Frame& top = stack_[depth_];
      if (top.node->kind == internal::Kind::Collision && top.pos + 1 < internal::asCollision(top.node)->count()) {
        ++top.pos;
        return;
      }
      --depth_;
      while (depth_ >= 0) {
        Frame& f = stack_[depth_];
        const auto* b = internal::asBranch(f.node);
        if (++f.pos < b->count()) {
          descend(b->childAt(f.pos));
          return;
        }
        --depth_;
      }
    }

    // At most 13 branch levels and one leaf-like node.
    Frame stack_[16]{};
    int depth_ = -1;
  };
  using iterator = const_iterator;

  HashMap() noexcept = default;
  // The map of the pairs, later ones winning, as fromList builds it.
  HashMap(std::initializer_list<std::pair<K, V>> pairs);

  [[nodiscard]] const_iterator begin() const { return const_iterator(root_.get()); }
  [[nodiscard]] const_iterator end() const { return const_iterator(); }
  // Number of entries: walks the whole map.
  [[nodiscard]] std::int64_t size() const { return internal::sizeNode(root_.get()); }
  [[nodiscard]] bool empty() const noexcept { return root_.get() == nullptr; }

 private:
  friend HashMap internal::adoptRoot<K, V>(Node* root);
  friend Node* internal::rootOf<K, V>(const HashMap& m) noexcept;
  internal::NodeRef<K, V> root_;
};

namespace internal {
// The map whose root is the owned node `root`; an inline leaf becomes a leaf node of
// its own first.
template <class K, class V>
HashMap<K, V> adoptRoot(Node<K, V>* root) {
  HashMap<K, V> m;
  m.root_ = NodeRef<K, V>::adopt(detach(root));
  return m;
}
template <class K, class V>
Node<K, V>* rootOf(const HashMap<K, V>& m) noexcept {
  return m.root_.get();
}
}  // namespace internal

}  // namespace brelloc

// size() walks the whole trie, so the map does not claim std::ranges::sized_range:
// generic code that asks for a cheap size does not get this one.
template <class K, class V>
inline constexpr bool std::ranges::disable_sized_range<brelloc::HashMap<K, V>> = true;
