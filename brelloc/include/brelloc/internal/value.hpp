#pragma once
// A stored map value: held inline when it is already evaluated, or as a shared
// deferred cell. Identity ("the very same object") is the same cell, or two
// evaluated values of an empty type (every evaluated unit is the one unit).
#include <new>
#include <type_traits>
#include <utility>

#include "platform/lazy.hpp"

namespace brelloc {

template <class V>
class Value {
 public:
  using value_type = V;

  Value(const V& v) : deferred_(false) { ::new (static_cast<void*>(&inline_)) V(v); }
  Value(V&& v) : deferred_(false) { ::new (static_cast<void*>(&inline_)) V(std::move(v)); }
  Value(platform::Lazy<V> cell) : deferred_(true) {
    ::new (static_cast<void*>(&cell_)) platform::Lazy<V>(std::move(cell));
  }

  Value(const Value& o) : deferred_(o.deferred_) {
    if (deferred_) {
      ::new (static_cast<void*>(&cell_)) platform::Lazy<V>(o.cell_);
    } else {
      ::new (static_cast<void*>(&inline_)) V(o.inline_);
    }
  }
  Value(Value&& o) noexcept(std::is_nothrow_move_constructible_v<V>) : deferred_(o.deferred_) {
    if (deferred_) {
      ::new (static_cast<void*>(&cell_)) platform::Lazy<V>(std::move(o.cell_));
    } else {
      ::new (static_cast<void*>(&inline_)) V(std::move(o.inline_));
    }
  }
  Value& operator=(const Value& o) {
    if (this != &o) {
      Value copy(o);
      destroy();
      construct(std::move(copy));
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept(std::is_nothrow_move_constructible_v<V>) {
    if (this != &o) {
      destroy();
      construct(std::move(o));
    }
    return *this;
  }
  ~Value() { destroy(); }

  // The value, evaluating a deferred cell on first use (its failure rethrown).
  const V& force() const { return deferred_ ? cell_.force() : inline_; }
  bool isDeferred() const noexcept { return deferred_; }
  // True when the value can be read without running anything.
  bool isEvaluated() const noexcept { return !deferred_ || cell_.isEvaluated(); }
  // The value as a cell: the stored cell itself, or a new evaluated cell.
  platform::Lazy<V> toLazy() const { return deferred_ ? cell_ : platform::Lazy<V>::value(inline_); }
  // The stored cell, when the value is deferred.
  const platform::Lazy<V>* cell() const noexcept { return deferred_ ? &cell_ : nullptr; }

  bool sameObject(const Value& o) const noexcept {
    if (deferred_ != o.deferred_) return false;
    if (deferred_) return cell_.sameCell(o.cell_);
    return std::is_empty_v<V>;
  }

 private:
  void destroy() noexcept {
    if (deferred_) {
      cell_.~Lazy();
    } else {
      inline_.~V();
    }
  }
  void construct(Value&& o) {
    deferred_ = o.deferred_;
    if (deferred_) {
      ::new (static_cast<void*>(&cell_)) platform::Lazy<V>(std::move(o.cell_));
    } else {
      ::new (static_cast<void*>(&inline_)) V(std::move(o.inline_));
    }
  }

  union {
    V inline_;
    platform::Lazy<V> cell_;
  };
  bool deferred_;
};

}  // namespace brelloc
