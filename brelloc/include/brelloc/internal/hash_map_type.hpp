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
      [[nodiscard]] const Entry* operator->() const { return &e; }
    };

    const_iterator() = default;

    [[nodiscard]] Entry operator*() const {
      const auto [k, v] = currentPair();
      return Entry{k, v->force()};
    }
    [[nodiscard]] pointer operator->() const { return pointer{**this}; }
    // The current entry's key and stored value, without evaluating the value.
    [[nodiscard]] const K& key() const { return currentPair().first; }
    [[nodiscard]] const Value<V>& stored() const { return *currentPair().second; }

    const_iterator& operator++() {
      advance();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      advance();
      return old;
    }
    [[nodiscard]] friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.leaf_ == b.leaf_ && a.coll_ == b.coll_ && a.pos_ == b.pos_;
    }

   private:
    friend class HashMap;
    using Leaf = internal::Entry<K, V>;
    using Branch = internal::BranchNode<K, V>;
    using Collision = internal::CollisionNode<K, V>;
    // A branch being walked: the bits of its children not visited yet, and the next
    // inline entry and sub-node pointer (both kept in bit order).
    struct Frame {
      std::uint32_t rest;
      std::uint32_t entryMap;
      const Leaf* entry;
      Node* const* node;
    };

    explicit const_iterator(const Node* root) {
      if (root) enter(root);
    }

    std::pair<const K&, const Value<V>*> currentPair() const {
      if (leaf_) return {leaf_->key, &leaf_->value};
      const auto& p = coll_->pairs()[pos_];
      return {p.key, &p.value};
    }

    // Makes t the current position: a leaf or collision node directly, a branch by
    // pushing its frame and walking to its first entry.
    void enter(const Node* t) {
      if (kindOf(t) == internal::Kind::Leaf) {
        leaf_ = internal::asLeaf(t);
      } else if (kindOf(t) == internal::Kind::Collision) {
        coll_ = internal::asCollision(t);
      } else {
        push(internal::asBranch(t));
        next();
      }
    }
    void push(const Branch* b) { frames_[depth_++] = Frame{b->bitmap, b->entryMap, b->entries(), b->nodes()}; }

    // Moves to the next entry of the innermost frames, or to the end.
    void next() {
      leaf_ = nullptr;
      coll_ = nullptr;
      pos_ = 0;
      while (depth_ > 0) {
        Frame& f = frames_[depth_ - 1];
        if (f.rest == 0) {
          --depth_;
          continue;
        }
        const std::uint32_t bit = f.rest & (~f.rest + 1);
        f.rest &= f.rest - 1;
        if (f.entryMap & bit) {
          leaf_ = f.entry++;
          return;
        }
        const Node* t = *f.node++;
        if (kindOf(t) == internal::Kind::Collision) {
          coll_ = internal::asCollision(t);
          return;
        }
        push(internal::asBranch(t));
      }
    }

    void advance() {
      if (coll_ && pos_ + 1 < coll_->count()) {
        ++pos_;
        return;
      }
      next();
    }

    // At most 13 branch levels.
    Frame frames_[14]{};
    int depth_ = 0;
    const Leaf* leaf_ = nullptr;
    const Collision* coll_ = nullptr;
    int pos_ = 0;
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
