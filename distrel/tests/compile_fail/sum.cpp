// Two constructors: a sum in the representation.
#include "described.hpp"

// With two constructors listed, which has to pick one at run time: first being true gives 0, the
// constructor holding a, and false gives 1, the empty one.
template <>
struct orlith::Describe1<TK> {
  using Constructors = Cons<Con<ParField>, Con<>>;
  template <class A>
  static std::size_t which(const T<A>& t) {
    return t.first ? 0 : 1;
  }
  template <std::size_t C, class A>
  static auto fields(const T<A>& t) {
    if constexpr (C == 0) return std::tie(t.a);
    else return std::tuple<>();
  }
  template <std::size_t C, class A, class... X>
  static T<A> make(X&&...) {
    return {};
  }
};

int main() { (void)distrel::distribute<TK, orlith::VectorK>(std::vector<T<int>>{}); }
