// A type described without constructors.
#include "described.hpp"

template <>
struct orlith::Describe1<TK> {
  using Constructors = Cons<>;
};

int main() { (void)distrel::distribute<TK, orlith::VectorK>(std::vector<T<int>>{}); }
