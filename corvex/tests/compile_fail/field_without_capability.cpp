// Must not compile: the field type NoOrder lacks the capability the derivation asks
// for, in each of the three forms; r asks for an ordering of every field type it is
// given, so anything built past the refusal would fail again inside r.
#include <concepts>
#include <cstddef>
#include <tuple>
#include <vector>

#include "corvex/generic.hpp"

namespace ct {
struct NoOrder {
  int v;
};
struct Holder {
  int a;
  NoOrder b;
};
struct Tree {
  NoOrder label;
  std::vector<Tree> kids;
};
template <class A>
struct Box {
  A a;
  NoOrder b;
};
struct BoxK {
  template <class A>
  using type = Box<A>;
};
struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};
}  // namespace ct

template <>
struct orlith::Describe<ct::Holder> {
  static constexpr auto fields = std::make_tuple(&ct::Holder::a, &ct::Holder::b);
};
template <>
struct orlith::Describe<ct::Tree> {
  static constexpr auto fields = std::make_tuple(&ct::Tree::label, &ct::Tree::kids);
};
template <>
struct orlith::Describe1<ct::BoxK> {
  using Constructors = Cons<Con<ParField, ConstField<ct::NoOrder>>>;
  template <std::size_t C, class A>
  static auto fields(const ct::Box<A>& g) {
    return std::tie(g.a, g.b);
  }
  template <std::size_t C, class A, class... T>
  static ct::Box<A> make(T&&... t) {
    return ct::Box<A>{std::forward<T>(t)...};
  }
};

int main() {
  auto r = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };
  using orlith::ComparisonK;
  auto cmp = corvex::deciding<ComparisonK, ct::Ord, ct::Holder>(r);
  orlith::Comparison<ct::Tree> shared = corvex::decidingShared<ComparisonK, ct::Ord, ct::Tree>(r);
  auto param = corvex::deciding1<ComparisonK, ct::Ord, ct::BoxK, int>(r, orlith::defaultComparison<int>());
  return cmp(ct::Holder{}, ct::Holder{}) == orlith::Ordering::EQ && shared(ct::Tree{}, ct::Tree{}) == orlith::Ordering::EQ &&
                 param(ct::Box<int>{}, ct::Box<int>{}) == orlith::Ordering::EQ
             ? 0
             : 1;
}
