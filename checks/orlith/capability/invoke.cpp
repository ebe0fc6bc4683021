// <orlith/capability/invoke.hpp> alone: calling callables and member pointers.
#include <orlith/capability/invoke.hpp>

// Calls a data member, a member function and a lambda in one way, on an object or a pointer to it.
struct Box {
  int n;
  int plus(int k) const { return n + k; }
};

int main() {
  Box b{5};
  // The result refers to b.n, which becomes 6.
  orlith::invoke(&Box::n, b) += 1;
  const bool ok = orlith::invoke(&Box::plus, b, 1) == 7 && orlith::invoke(&Box::plus, &b, 2) == 8 &&
                  orlith::invoke([](int x, int y) { return x * y; }, 6, 7) == 42;
  return ok ? 0 : 1;
}
