#pragma once
// The set value type: one HashMap from element to unit, and its element iteration.
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

#include "brelloc/hash_map.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

template <class T>
class HashSet;

namespace internal {

// The unit every value written by the set's own operations holds: an evaluated unit,
// which the map treats as the very same object as any other evaluated unit.
inline const Value<orlith::Unit>& setUnit() {
  static constinit orlith::BuiltOnce<Value<orlith::Unit>> u;
  return u.get([] { return Value<orlith::Unit>(orlith::unit); });
}

template <class S>
inline constexpr bool IsHashSet = false;
template <class T>
inline constexpr bool IsHashSet<HashSet<T>> = true;

}  // namespace internal

template <class T>
class HashSet {
 public:
  using value_type = T;
  using Map = HashMap<T, orlith::Unit>;

  // The stored elements in entry order; reads no value.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;

    const_iterator() = default;
    [[nodiscard]] const T& operator*() const { return it_.key(); }
    [[nodiscard]] const T* operator->() const { return &it_.key(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++it_;
      return old;
    }
    [[nodiscard]] friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }

   private:
    friend class HashSet;
    explicit const_iterator(typename Map::const_iterator it) : it_(it) {}
    typename Map::const_iterator it_;
  };
  using iterator = const_iterator;

  HashSet() noexcept = default;
  // The set over m itself: no copy.
  explicit HashSet(Map m) noexcept : m_(std::move(m)) {}

  [[nodiscard]] const Map& asMap() const noexcept { return m_; }
  [[nodiscard]] const_iterator begin() const { return const_iterator(m_.begin()); }
  [[nodiscard]] const_iterator end() const { return const_iterator(m_.end()); }
  // Number of elements: walks the whole set.
  [[nodiscard]] std::int64_t size() const { return m_.size(); }
  [[nodiscard]] bool empty() const noexcept { return m_.empty(); }

 private:
  Map m_;
};

}  // namespace brelloc

// size() walks the whole trie: not a std::ranges::sized_range.
template <class T>
inline constexpr bool std::ranges::disable_sized_range<brelloc::HashSet<T>> = true;
