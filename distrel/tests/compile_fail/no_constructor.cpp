// A type described without constructors.
#include "described.hpp"

template <>
struct platform::Describe1<TK> {
  using Constructors = Cons<>;
};

int main() { (void)distrel::distribute<TK, platform::VectorK>(std::vector<T<int>>{}); }
