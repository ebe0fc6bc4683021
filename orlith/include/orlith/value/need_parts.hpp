#pragma once
#include "orlith/cxx20.hpp"
// The parts of a splitter's or router's result as by-need inputs of the type their
// consumer takes. A part may be a value of that type, a reference to one
// (`std::reference_wrapper`), a `Lazy` or a `Need` of one, or a deferred computation
// of one: these are viewed where they are, with no copy. A part may also be any value
// that converts to that type: it is converted at most once, when the consumer first
// evaluates it, into a value held for as long as the consumer uses it. `partNeed`
// holds a part for one use, `needOf` views a part that needs no holder, `lazyOf`
// owns a part, `PartValueOf` names a part's own value type.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orlith/value/lazy.hpp"
#include "orlith/value/need.hpp"

namespace orlith {

template <class T>
struct IsNeed : std::false_type {};
template <class T>
struct IsNeed<Need<T>> : std::true_type {};

template <class T>
struct IsReferenceWrapper : std::false_type {};
template <class T>
struct IsReferenceWrapper<std::reference_wrapper<T>> : std::true_type {};

// Whether a part of type T is a B where it is, so that a view of it needs nothing
// made: a B (or a class derived from B), a reference to one, a `Lazy<B>`, a `Need<B>`
// or a deferred computation of a B.
template <class B, class T>
inline constexpr bool partInPlace = [] {
  if constexpr (std::is_same_v<T, Need<B>> || std::is_same_v<T, Lazy<B>> ||
                std::is_base_of_v<detail::NeedSource<B>, T> || detail::bindsInPlace<B, T>) {
    return true;
  } else if constexpr (IsReferenceWrapper<T>::value) {
    return detail::bindsInPlace<B, typename T::type>;
  } else {
    return false;
  }
}();

// A view of a part that is a B where it is (see `partInPlace`). The part must
// outlive the view. A part that only converts to B has no such view: hold it with
// `partNeed`.
template <class B, class T>
  requires partInPlace<B, T>
[[nodiscard]] ORLITH_FLATTEN inline Need<B> needOf(const T& part) {
  if constexpr (std::is_same_v<T, Need<B>>) {
    return part;
  } else if constexpr (std::is_same_v<T, Lazy<B>>) {
    return Need<B>(part);
  } else if constexpr (std::is_base_of_v<detail::NeedSource<B>, T>) {
    return Need<B>(static_cast<const detail::NeedSource<B>&>(part));
  } else if constexpr (detail::bindsInPlace<B, T>) {
    return Need<B>(static_cast<const B&>(part));
  } else {
    return Need<B>(static_cast<const B&>(part.get()));
  }
}

// A part held as a by-need input of B for the life of this object, which the part
// must outlive. Keep the holder for the whole use of its view, as a temporary of the
// full expression that calls the consumer (`x(partNeed<B>(part).need())`) or as a
// local. A part that is a B where it is is viewed there.
template <class B, class T>
class PartNeed {
 public:
  explicit PartNeed(const T& part) noexcept : need_(needOf<B>(part)) {}
  [[nodiscard]] ORLITH_FLATTEN Need<B> need() const noexcept { return need_; }
  [[nodiscard]] ORLITH_FLATTEN const B& get() const { return need_.get(); }

 private:
  Need<B> need_;
};
// A part that converts to B: converted at most once, when first evaluated; the B is
// kept here. An owning handle converts it at once, so that it does not depend on the
// part, which may refer into an input that dies first.
template <class B, class T>
  requires(!partInPlace<B, T>)
class PartNeed<B, T> final : public detail::NeedSource<B> {
  static_assert(std::is_constructible_v<B, const T&>,
                "orlith: a part is the consumer's input type, a reference, Lazy or Need of it, or a value that "
                "converts to it");

 public:
  explicit PartNeed(const T& part) noexcept : part_(part) {}
  [[nodiscard]] ORLITH_FLATTEN Need<B> need() const noexcept {
    return Need<B>(static_cast<const detail::NeedSource<B>&>(*this));
  }
  const B& get() const override {
    return out_.getOr([this] { return static_cast<B>(part_); });
  }
  [[nodiscard]] bool evaluated() const noexcept override { return out_.ready(); }
  [[nodiscard]] Lazy<B> share() const override { return Lazy<B>::value(get()); }

 private:
  const T& part_;
  detail::Outcome<B, false> out_;
};

template <class B, class T>
[[nodiscard]] ORLITH_FLATTEN inline PartNeed<B, T> partNeed(const T& part) {
  return PartNeed<B, T>(part);
}

// The value type of such a part.
template <class T>
struct PartValue {
  using type = T;
};
template <class T>
struct PartValue<Lazy<T>> {
  using type = T;
};
template <class T>
struct PartValue<Need<T>> {
  using type = T;
};
template <class T>
struct PartValue<std::reference_wrapper<T>> {
  using type = std::remove_const_t<T>;
};
template <class T, class F>
struct PartValue<Thunk<T, F>> {
  using type = T;
};
template <class B, class A, class F>
struct PartValue<Mapped<B, A, F>> {
  using type = B;
};
template <class T>
using PartValueOf = typename PartValue<std::remove_cvref_t<T>>::type;

// Pairs and triples whose components are deferred each on its own.
template <class A, class B>
using LazyPair = std::pair<Lazy<A>, Lazy<B>>;
template <class A, class B, class C>
using LazyTriple = std::tuple<Lazy<A>, Lazy<B>, Lazy<C>>;

// A part as an owning deferred value: a `Lazy` is kept, a view shared, a value
// wrapped, a part that converts converted.
template <class B, class T>
[[nodiscard]] Lazy<B> lazyOf(const T& part) {
  if constexpr (std::is_same_v<T, Lazy<B>>) {
    return part;
  } else {
    return partNeed<B>(part).need().share();
  }
}

}  // namespace orlith
