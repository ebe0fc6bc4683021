// <orlith/value/list.hpp> alone: persistent lists, shared tails and iteration.
#include <orlith/value/list.hpp>

#include <vector>

int main() {
  using L = orlith::List<int>;
  const L xs = L::fromVector({2, 3});
  const L ys = L::cons(1, xs);
  int sum = 0;
  for (int x : ys) sum += x;
  const bool ok = sum == 6 && ys.size() == 3 && ys.tail().toVector() == xs.toVector() && L().null() && !ys.null();
  return ok ? 0 : 1;
}
