#pragma once
// A stored map value: held inline when it is already evaluated, or as a shared
// deferred cell. Identity ("the very same object") is the same cell, or two
// evaluated values of an empty type (every evaluated unit is the one unit).
#include <type_traits>
#include <utility>
#include <variant>

#include "orlith/value/lazy.hpp"

namespace brelloc {

template <class V>
class Value {
 public:
  using value_type = V;

  Value(const V& v) : v_(std::in_place_index<0>, v) {}
  Value(V&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  Value(orlith::Lazy<V> cell) : v_(std::in_place_index<1>, std::move(cell)) {}
  // Anything a V can be built from, stored as that V ("text" for a std::string value).
  template <class U>
    requires(std::is_constructible_v<V, U &&> && !std::is_same_v<std::decay_t<U>, V> &&
             !std::is_same_v<std::decay_t<U>, Value> && !std::is_same_v<std::decay_t<U>, orlith::Lazy<V>>)
  Value(U&& u) : v_(std::in_place_index<0>, std::forward<U>(u)) {}

  // The value, evaluating a deferred cell on first use (its failure rethrown).
  const V& force() const { return v_.index() == 0 ? *std::get_if<0>(&v_) : std::get_if<1>(&v_)->force(); }
  bool isDeferred() const noexcept { return v_.index() == 1; }
  // True when the value can be read without running anything.
  bool isEvaluated() const noexcept { return v_.index() == 0 || std::get_if<1>(&v_)->isEvaluated(); }
  // The value as a cell: the stored cell itself, or a new evaluated cell.
  orlith::Lazy<V> toLazy() const {
    return v_.index() == 1 ? *std::get_if<1>(&v_) : orlith::Lazy<V>::value(*std::get_if<0>(&v_));
  }
  // The stored cell, when the value is deferred.
  const orlith::Lazy<V>* cell() const noexcept { return std::get_if<1>(&v_); }

  bool sameObject(const Value& o) const noexcept {
    if (v_.index() != o.v_.index()) return false;
    if (v_.index() == 1) return std::get_if<1>(&v_)->sameCell(*std::get_if<1>(&o.v_));
    return std::is_empty_v<V>;
  }

 private:
  std::variant<V, orlith::Lazy<V>> v_;
};

}  // namespace brelloc
