#pragma once
// A stored map value: held inline when it is already evaluated, or as a shared
// deferred cell. Identity ("the very same object") is the same cell, or two
// evaluated values of an empty type (every evaluated unit is the one unit).
//
// Storage. A small trivially copyable value (at most 7 bytes with its alignment
// padding: an empty type such as the set's unit, bool, char, int, float) shares one
// word with the cell handle: a cell's address is aligned, so its lowest bit is clear,
// and an inline value sets that bit in the word's first byte and sits after it at
// its own alignment. A set's unit value is then one word: the cell handle, or the
// bit that says "evaluated unit". Any other value is a variant of the value and the
// handle (the value plus a tag word).
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>

#include "orlith/value/lazy.hpp"

namespace brelloc {

namespace detail {

// Where an inline value starts in a one-word slot: past the tag byte, at its alignment.
template <class V>
inline constexpr std::size_t packedOffset = alignof(V);

template <class V>
inline constexpr bool packsInWord = std::is_trivially_copyable_v<V> && alignof(V) <= alignof(void*) &&
                                    packedOffset<V> + sizeof(V) <= sizeof(void*) &&
                                    sizeof(orlith::Lazy<V>) == sizeof(void*) &&
                                    alignof(orlith::Lazy<V>) <= alignof(void*) && std::endian::native == std::endian::little;

// One word: a cell handle, or (lowest bit of the first byte set) an inline value.
template <class V>
class WordSlot {
  static_assert(alignof(orlith::detail::CellBase) > 1, "a cell handle must leave its lowest bit clear");

 public:
  template <class... A>
  explicit WordSlot(std::in_place_index_t<0>, A&&... a) {
    std::memset(raw_, 0, sizeof raw_);
    raw_[0] = 1;
    ::new (static_cast<void*>(raw_ + packedOffset<V>)) V(std::forward<A>(a)...);
  }
  explicit WordSlot(std::in_place_index_t<1>, orlith::Lazy<V> cell) noexcept {
    ::new (static_cast<void*>(raw_)) orlith::Lazy<V>(std::move(cell));
  }
  WordSlot(const WordSlot& o) noexcept {
    if (o.deferred()) {
      ::new (static_cast<void*>(raw_)) orlith::Lazy<V>(*o.cell());
    } else {
      std::memcpy(raw_, o.raw_, sizeof raw_);
    }
  }
  WordSlot(WordSlot&& o) noexcept { takeFrom(o); }
  WordSlot& operator=(const WordSlot& o) noexcept {
    if (this != &o) {
      WordSlot copy(o);
      drop();
      takeFrom(copy);
    }
    return *this;
  }
  WordSlot& operator=(WordSlot&& o) noexcept {
    if (this != &o) {
      drop();
      takeFrom(o);
    }
    return *this;
  }
  ~WordSlot() { drop(); }

  bool deferred() const noexcept { return (raw_[0] & 1) == 0; }
  const V& value() const noexcept { return *std::launder(reinterpret_cast<const V*>(raw_ + packedOffset<V>)); }
  const orlith::Lazy<V>* cell() const noexcept {
    return deferred() ? std::launder(reinterpret_cast<const orlith::Lazy<V>*>(raw_)) : nullptr;
  }

 private:
  orlith::Lazy<V>* mutableCell() noexcept { return std::launder(reinterpret_cast<orlith::Lazy<V>*>(raw_)); }
  void drop() noexcept {
    if (deferred()) mutableCell()->~Lazy();
  }
  // Moves o's contents here (this holds nothing); a moved cell leaves o an empty handle.
  void takeFrom(WordSlot& o) noexcept {
    if (o.deferred()) {
      ::new (static_cast<void*>(raw_)) orlith::Lazy<V>(std::move(*o.mutableCell()));
    } else {
      std::memcpy(raw_, o.raw_, sizeof raw_);
    }
  }

  alignas(void*) unsigned char raw_[sizeof(void*)];
};

// The value or the handle, told apart by the variant's tag.
template <class V>
class TaggedSlot {
 public:
  template <class... A>
  explicit TaggedSlot(std::in_place_index_t<0>, A&&... a) : v_(std::in_place_index<0>, std::forward<A>(a)...) {}
  explicit TaggedSlot(std::in_place_index_t<1>, orlith::Lazy<V> cell) noexcept
      : v_(std::in_place_index<1>, std::move(cell)) {}

  bool deferred() const noexcept { return v_.index() == 1; }
  const V& value() const noexcept { return *std::get_if<0>(&v_); }
  const orlith::Lazy<V>* cell() const noexcept { return std::get_if<1>(&v_); }

 private:
  std::variant<V, orlith::Lazy<V>> v_;
};

}  // namespace detail

template <class V>
class Value {
 public:
  using value_type = V;

  Value(const V& v) : s_(std::in_place_index<0>, v) {}
  Value(V&& v) : s_(std::in_place_index<0>, std::move(v)) {}
  Value(orlith::Lazy<V> cell) : s_(std::in_place_index<1>, std::move(cell)) {}
  // Anything a V can be built from, stored as that V ("text" for a std::string value).
  template <class U>
    requires(std::is_constructible_v<V, U &&> && !std::is_same_v<std::decay_t<U>, V> &&
             !std::is_same_v<std::decay_t<U>, Value> && !std::is_same_v<std::decay_t<U>, orlith::Lazy<V>>)
  Value(U&& u) : s_(std::in_place_index<0>, std::forward<U>(u)) {}

  // The value, evaluating a deferred cell on first use (its failure rethrown).
  const V& force() const { return s_.deferred() ? s_.cell()->force() : s_.value(); }
  [[nodiscard]] bool isDeferred() const noexcept { return s_.deferred(); }
  // True when the value can be read without running anything.
  [[nodiscard]] bool isEvaluated() const noexcept { return !s_.deferred() || s_.cell()->isEvaluated(); }
  // The value as a cell: the stored cell itself, or a new evaluated cell.
  [[nodiscard]] orlith::Lazy<V> toLazy() const { return s_.deferred() ? *s_.cell() : orlith::Lazy<V>::value(s_.value()); }
  // The stored cell, when the value is deferred.
  [[nodiscard]] const orlith::Lazy<V>* cell() const noexcept { return s_.cell(); }

  [[nodiscard]] bool sameObject(const Value& o) const noexcept {
    if (s_.deferred() != o.s_.deferred()) return false;
    if (s_.deferred()) return s_.cell()->sameCell(*o.s_.cell());
    return std::is_empty_v<V>;
  }

 private:
  std::conditional_t<detail::packsInWord<V>, detail::WordSlot<V>, detail::TaggedSlot<V>> s_;
};

}  // namespace brelloc
