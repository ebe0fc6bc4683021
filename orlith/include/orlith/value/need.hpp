#pragma once
#include "orlith/cxx20.hpp"
// By-need inputs. A `Need<A>` is a non-owning view of an input that may or may not
// be evaluated yet: an evaluated value, a `Lazy<A>`, or a deferred computation that
// lives on the caller's stack. `get()` evaluates it (at most once, however many
// copies of the view ask) and `share()` gives an owning `Lazy<A>` for whatever has
// to outlive the call. A callable that takes `const A&` is given the evaluated
// value; one that takes `Need<A>` may leave its input unevaluated (`callNeed`).
#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orlith/capability/invoke.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monoid.hpp"

// Forces inlining of the small steps every by-need application goes through, so
// that a consumer built from many of them compiles to one flat function.
#define ORLITH_FLATTEN __attribute__((always_inline))

namespace orlith {

template <class A>
class Need;

namespace detail {
template <class A>
class NeedSource {
 public:
  virtual const A& get() const = 0;
  [[nodiscard]] virtual Lazy<A> share() const = 0;
  [[nodiscard]] virtual bool evaluated() const noexcept = 0;

 protected:
  NeedSource() = default;
  NeedSource(const NeedSource&) = delete;
  NeedSource& operator=(const NeedSource&) = delete;
  ~NeedSource() = default;
};

// Whether a `const A&` binds to an object of type R itself, with no temporary in
// between: R is A, or a class derived from A. Anything else that converts to A binds
// to a temporary A that lives no longer than the expression that makes it.
template <class A, class R>
inline constexpr bool bindsInPlace =
    std::is_same_v<std::remove_cvref_t<R>, A> || std::is_base_of_v<A, std::remove_cvref_t<R>>;

// Whether the result of a call that gives R is kept by reference: R refers to an A
// that lives elsewhere. A reference to something that only converts to A is converted
// into a value of A instead.
template <class A, class R>
inline constexpr bool keptByRef = std::is_lvalue_reference_v<R> && bindsInPlace<A, R>;

// The cached outcome of a computation run at most once: a value, a pointer to a
// value that lives elsewhere (for computations that return a reference), or a failure.
template <class A, bool ByRef>
class Outcome {
 public:
  template <class F>
  [[nodiscard]] const A& getOr(F&& compute) const {
    if (error_) std::rethrow_exception(error_);
    if (!ready()) {
      try {
        if constexpr (ByRef) {
          ref_ = &static_cast<const A&>(compute());
        } else {
          value_.emplace(compute());
        }
      } catch (...) {
        error_ = std::current_exception();
        throw;
      }
    }
    if constexpr (ByRef) {
      return *ref_;
    } else {
      return *value_;
    }
  }
  [[nodiscard]] bool ready() const noexcept {
    if constexpr (ByRef) {
      return ref_ != nullptr;
    } else {
      return value_.has_value();
    }
  }
  [[nodiscard]] const A& value() const noexcept {
    if constexpr (ByRef) {
      return *ref_;
    } else {
      return *value_;
    }
  }

 private:
  mutable std::optional<A> value_;
  mutable const A* ref_ = nullptr;
  mutable std::exception_ptr error_;
};
}  // namespace detail

template <class A>
class Need {
 public:
  using value_type = A;

  explicit Need(const A& a) noexcept : kind_(Kind::Value), p_(&a) {}
  explicit Need(const Lazy<A>& l) noexcept : kind_(Kind::Deferred), p_(&l) {}
  explicit Need(const detail::NeedSource<A>& s) noexcept : kind_(Kind::Source), p_(&s) {}
  // A view of a temporary would dangle once the statement ends.
  Need(A&&) = delete;
  Need(Lazy<A>&&) = delete;

  // Evaluates the input (at most once) and gives it.
  ORLITH_FLATTEN const A& get() const {
    switch (kind_) {
      case Kind::Value:
        return *static_cast<const A*>(p_);
      case Kind::Deferred:
        return static_cast<const Lazy<A>*>(p_)->force();
      case Kind::Source:
        break;
    }
    return static_cast<const detail::NeedSource<A>*>(p_)->get();
  }

  // Whether get() would give the value without computing anything.
  [[nodiscard]] ORLITH_FLATTEN bool isEvaluated() const noexcept {
    switch (kind_) {
      case Kind::Value:
        return true;
      case Kind::Deferred:
        return static_cast<const Lazy<A>*>(p_)->isEvaluated();
      case Kind::Source:
        break;
    }
    return static_cast<const detail::NeedSource<A>*>(p_)->evaluated();
  }

  // An owning handle to the same input; evaluating either evaluates both.
  [[nodiscard]] Lazy<A> share() const {
    switch (kind_) {
      case Kind::Value:
        return Lazy<A>::value(*static_cast<const A*>(p_));
      case Kind::Deferred:
        return *static_cast<const Lazy<A>*>(p_);
      case Kind::Source:
        break;
    }
    return static_cast<const detail::NeedSource<A>*>(p_)->share();
  }

 private:
  enum class Kind : unsigned char { Value, Deferred, Source };
  Kind kind_;
  const void* p_;
};

// A deferred computation kept on the caller's stack; `need()` views it. f runs at
// most once, when some view is first evaluated. f must not refer to anything that
// dies before the views do; `share()` copies f into an owning cell.
template <class A, class F>
class Thunk final : public detail::NeedSource<A> {
  static constexpr bool byRef = detail::keptByRef<A, std::invoke_result_t<const F&>>;

 public:
  explicit Thunk(F f) : f_(std::move(f)) {}
  // Moves are for handing a fresh thunk out of a function, before anything views it.
  Thunk(Thunk&& o) noexcept(std::is_nothrow_move_constructible_v<F>) : detail::NeedSource<A>(), f_(std::move(o.f_)) {}
  [[nodiscard]] Need<A> need() const noexcept { return Need<A>(static_cast<const detail::NeedSource<A>&>(*this)); }

  const A& get() const override {
    if (shared_) return shared_->force();
    return out_.getOr([this]() -> decltype(auto) { return orlith::invoke(f_); });
  }
  [[nodiscard]] bool evaluated() const noexcept override { return shared_ ? shared_->isEvaluated() : out_.ready(); }
  [[nodiscard]] Lazy<A> share() const override {
    if (out_.ready()) return Lazy<A>::value(out_.value());
    if (!shared_) shared_.emplace(Lazy<A>::defer([f = f_]() -> A { return orlith::invoke(f); }));
    return *shared_;
  }

 private:
  F f_;
  detail::Outcome<A, byRef> out_;
  mutable std::optional<Lazy<A>> shared_;
};

// A view of f applied to another by-need input, computed at most once, when first
// evaluated. A function that returns a reference to a B inside its argument gives a
// view of that part, with no copy; a result that only converts to B is converted
// once and kept here.
template <class B, class A, class F>
class Mapped final : public detail::NeedSource<B> {
  static constexpr bool byRef = detail::keptByRef<B, std::invoke_result_t<const F&, const A&>>;

 public:
  Mapped(const F& f, Need<A> in) : f_(f), in_(in) {}
  // Moves are for handing a fresh view out of a function, before anything views it.
  Mapped(Mapped&& o) noexcept : detail::NeedSource<B>(), f_(o.f_), in_(o.in_) {}
  [[nodiscard]] Need<B> need() const noexcept { return Need<B>(static_cast<const detail::NeedSource<B>&>(*this)); }

  const B& get() const override {
    if (shared_) return shared_->force();
    return out_.getOr([this]() -> decltype(auto) { return orlith::invoke(f_, in_.get()); });
  }
  [[nodiscard]] bool evaluated() const noexcept override { return shared_ ? shared_->isEvaluated() : out_.ready(); }
  [[nodiscard]] Lazy<B> share() const override {
    if (out_.ready()) return Lazy<B>::value(out_.value());
    if (!shared_) {
      shared_.emplace(Lazy<B>::deferOn([f = f_](const A& a) -> B { return orlith::invoke(f, a); }, in_.share()));
    }
    return *shared_;
  }

 private:
  const F& f_;
  Need<A> in_;
  detail::Outcome<B, byRef> out_;
  mutable std::optional<Lazy<B>> shared_;
};

// Calls f with the input: evaluated when f takes the value, as a view when f takes
// a `Need<A>`.
// Consumer types mark themselves with `consumes_need`: they are given the view.
template <class F>
concept ConsumesNeed = requires { typename F::consumes_need; };

template <class A, class F>
ORLITH_FLATTEN inline decltype(auto) callNeed(const F& f, Need<A> a) {
  // Called directly rather than through orlith::invoke, which would not be inlined.
  if constexpr (!ConsumesNeed<F> && std::is_invocable_v<const F&, const A&>) {
    if constexpr (std::is_member_pointer_v<F>) {
      return orlith::invoke(f, a.get());
    } else {
      return f(a.get());
    }
  } else {
    return f(a);
  }
}
template <class A, class F>
ORLITH_FLATTEN inline decltype(auto) callNeed(const F& f, Need<A> a, Need<A> b) {
  if constexpr (!ConsumesNeed<F> && std::is_invocable_v<const F&, const A&, const A&>) {
    const A& x = a.get();
    return f(x, b.get());
  } else {
    return f(a, b);
  }
}

// The result of callNeed<A>(f, ...).
template <class A, class F>
using NeedResult = decltype(callNeed<A>(std::declval<const F&>(), std::declval<Need<A>>()));

// A callable usable as a by-need consumer of A: on `Need<A>` or on `const A&`.
template <class F, class A, class... More>
concept NeedCallable = std::is_invocable_v<const F&, Need<A>, Need<More>...> ||
                       std::is_invocable_v<const F&, const A&, const More&...>;

// By-need combination for monoids: a monoid may define
// `static M mappendNeed(Need<M>, Need<M>)` to leave an operand unevaluated; by
// default both operands are evaluated, the left one first.
template <class M>
[[nodiscard]] M mappendNeed(Need<M> a, Need<M> b) {
  if constexpr (requires { { Monoid<M>::mappendNeed(a, b) } -> std::convertible_to<M>; }) {
    return Monoid<M>::mappendNeed(a, b);
  } else {
    const M& l = a.get();
    const M& r = b.get();
    return Monoid<M>::mappend(l, r);
  }
}

}  // namespace orlith
