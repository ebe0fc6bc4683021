// A field of a fixed type.
#include "described.hpp"

// The ConstField entry puts n, whose type does not depend on A, beside the parameter field; fields
// and make must both follow that order.
template <>
struct orlith::Describe1<TK> {
  using Constructors = Cons<Con<ParField, ConstField<int>>>;
  template <std::size_t C, class A>
  static auto fields(const T<A>& t) {
    return std::tie(t.a, t.n);
  }
  template <std::size_t C, class A>
  static T<A> make(A a, int n) {
    return {true, a, n};
  }
};

int main() { (void)distrel::collect<TK, orlith::VectorK>([](int a) { return T<int>{true, a, 0}; }, std::vector<int>{}); }
