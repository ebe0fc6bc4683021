#pragma once
// The leaf and collision nodes of a map in entry order, produced on demand: the
// sequence that the list-based equality, the ordering and the lifted hashing walk.
// Built on the read-only node views, so it does not depend on how nodes are laid out.
#include <cstddef>
#include <iterator>

#include "brelloc/internal/hash_map_type.hpp"

namespace brelloc::internal {

template <class K, class V>
class NodeView;
template <class K, class V>
NodeView<K, V> view(const HashMap<K, V>& m) noexcept;

template <class K, class V>
class LeavesAndCollisions {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NodeView<K, V>;
    using difference_type = std::ptrdiff_t;
    using reference = const NodeView<K, V>&;
    using pointer = const NodeView<K, V>*;

    iterator() = default;
    reference operator*() const { return frames_[depth_].node; }
    pointer operator->() const { return &frames_[depth_].node; }
    iterator& operator++() {
      advance();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      advance();
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      if (a.depth_ < 0 || b.depth_ < 0) return a.depth_ == b.depth_;
      return a.depth_ == b.depth_ && a.frames_[a.depth_].node.id() == b.frames_[b.depth_].node.id() &&
             a.frames_[a.depth_].next == b.frames_[b.depth_].next;
    }

   private:
    friend class LeavesAndCollisions;
    struct Frame {
      NodeView<K, V> node{nullptr};
      int next = 0;  // for a branch: the child to visit next
    };
    explicit iterator(const NodeView<K, V>& root) {
      if (root.kind() == Kind::Empty) return;
      depth_ = 0;
      frames_[0].node = root;
      frames_[0].next = 0;
      settle();
    }
    // Descends from the current frame to the first leaf or collision node at or after it.
    void settle() {
      while (depth_ >= 0) {
        Frame& f = frames_[depth_];
        const Kind k = f.node.kind();
        if (k == Kind::Leaf || k == Kind::Collision) return;
        if (f.next < f.node.childCount()) {
          NodeView<K, V> c = f.node.child(f.next++);
          ++depth_;
          frames_[depth_].node = c;
          frames_[depth_].next = 0;
        } else {
          --depth_;
        }
      }
    }
    void advance() {
      --depth_;
      settle();
    }

    // Branches go at most 13 levels deep (shifts 0 to 60), then the leaf-like node.
    Frame frames_[16];
    int depth_ = -1;
  };

  explicit LeavesAndCollisions(HashMap<K, V> m) : m_(std::move(m)) {}
  iterator begin() const { return iterator(view(m_)); }
  iterator end() const { return iterator(); }

 private:
  HashMap<K, V> m_;  // keeps the nodes alive
};

}  // namespace brelloc::internal
