// The same fixture described with fields of the parameter only: compiles, so the
// failures of the other files come from their shapes.
#include "described.hpp"

template <>
struct orlith::Describe1<TK> {
  using Constructors = Cons<Con<ParField>>;
  template <std::size_t C, class A>
  static auto fields(const T<A>& t) {
    return std::tie(t.a);
  }
  template <std::size_t C, class A>
  static T<A> make(A a) {
    return {true, a, 0};
  }
};

int main() { (void)distrel::distribute<TK, orlith::VectorK>(std::vector<T<int>>{}); }
