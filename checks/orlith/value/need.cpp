// <orlith/value/need.hpp> alone: by-need views of evaluated, deferred and computed inputs.
#include <orlith/value/need.hpp>

#include <functional>

int main() {
  using orlith::Need;
  int runs = 0;
  const int three = 3;
  const auto deferred = orlith::Lazy<int>::defer([&runs] { return ++runs + 4; });
  orlith::Thunk<int, std::function<int()>> thunk([&runs] { return ++runs * 100; });
  const int a = Need<int>(three).get();
  const int b = Need<int>(deferred).get();
  const orlith::Lazy<int> kept = thunk.need().share();
  const bool lazyLeft = orlith::callNeed([](Need<int> n) { return n.isEvaluated(); }, Need<int>(deferred));
  const int c = orlith::callNeed([](const int& x) { return x + 1; }, Need<int>(three));
  const bool ok = a == 3 && b == 5 && kept.force() == 200 && lazyLeft && c == 4 && runs == 2;
  return ok ? 0 : 1;
}
