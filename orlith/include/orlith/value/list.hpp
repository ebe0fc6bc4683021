#pragma once
#include "orlith/cxx20.hpp"
// A persistent singly linked list: `cons` shares its tail, `tail()` is constant
// time, and releasing a long list walks it with a loop (no recursion per cell).
// Generic code that looks at a list one cons cell at a time (the reflection
// view of containers) uses it so that every step is constant time.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orlith {

template <class T>
class List {
  struct Cell {
    mutable std::atomic<std::uint32_t> rc{1};
    T head;
    const Cell* tail;
  };

 public:
  using value_type = T;

  List() noexcept = default;
  [[nodiscard]] static List cons(T head, List tail) {
    List r;
    r.p_ = new Cell{{1}, std::move(head), std::exchange(tail.p_, nullptr)};
    return r;
  }
  // The elements in order (built from the back, so no cell is copied).
  [[nodiscard]] static List fromVector(std::vector<T> xs) {
    List r;
    for (std::size_t i = xs.size(); i-- > 0;) r = cons(std::move(xs[i]), std::move(r));
    return r;
  }

  // Appends elements at the end of a list that nobody else sees yet.
  class Builder {
   public:
    void push_back(T x) {
      Cell* c = new Cell{{1}, std::move(x), nullptr};
      if (last_) {
        last_->tail = c;
      } else {
        list_.p_ = c;
      }
      last_ = c;
    }
    [[nodiscard]] List finish() && {
      last_ = nullptr;
      return std::move(list_);
    }

   private:
    List list_;
    Cell* last_ = nullptr;
  };

  List(const List& o) noexcept : p_(o.p_) {
    if (p_) p_->rc.fetch_add(1, std::memory_order_relaxed);
  }
  List(List&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  List& operator=(const List& o) noexcept {
    List(o).swap(*this);
    return *this;
  }
  List& operator=(List&& o) noexcept {
    List(std::move(o)).swap(*this);
    return *this;
  }
  ~List() { releaseChain(p_); }
  void swap(List& o) noexcept { std::swap(p_, o.p_); }

  [[nodiscard]] bool null() const noexcept { return p_ == nullptr; }
  [[nodiscard]] const T& head() const {
    if (!p_) throw std::out_of_range("head of an empty list");
    return p_->head;
  }
  [[nodiscard]] List tail() const {
    if (!p_) throw std::out_of_range("tail of an empty list");
    List r;
    r.p_ = p_->tail;
    if (r.p_) r.p_->rc.fetch_add(1, std::memory_order_relaxed);
    return r;
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;
    const_iterator() = default;
    [[nodiscard]] const T& operator*() const { return c_->head; }
    const T* operator->() const { return &c_->head; }
    const_iterator& operator++() {
      c_ = c_->tail;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator o = *this;
      c_ = c_->tail;
      return o;
    }
    [[nodiscard]] friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    friend class List;
    explicit const_iterator(const Cell* c) : c_(c) {}
    const Cell* c_ = nullptr;
  };
  [[nodiscard]] const_iterator begin() const { return const_iterator(p_); }
  [[nodiscard]] const_iterator end() const { return const_iterator(); }

  [[nodiscard]] std::size_t size() const {
    std::size_t n = 0;
    for (const Cell* c = p_; c; c = c->tail) ++n;
    return n;
  }
  [[nodiscard]] std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  [[nodiscard]] friend bool operator==(const List& a, const List& b) {
    const Cell* x = a.p_;
    const Cell* y = b.p_;
    for (; x && y && x != y; x = x->tail, y = y->tail) {
      if (!(x->head == y->head)) return false;
    }
    return x == y;
  }

 private:
  static void releaseChain(const Cell* c) noexcept {
    while (c && c->rc.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const Cell* next = c->tail;
      delete c;
      c = next;
    }
  }
  const Cell* p_ = nullptr;
};

}  // namespace orlith
