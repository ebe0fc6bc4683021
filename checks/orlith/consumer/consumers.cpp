// <orlith/consumer/consumers.hpp> alone: predicates, equivalences, comparisons and
// setters, erased and static, and their contravariant mapping.
#include <orlith/consumer/consumers.hpp>

#include <string>

int main() {
  using namespace orlith;
  const auto positive = predicate<int>([](int v) { return v > 0; });
  const Predicate<int> erased = positive;
  const auto lazyAccept = predicate<int>([](Need<int>) { return true; });
  const Comparison<int> byValue = defaultComparison<int>();
  const auto sameSign = equivalence<int>([](int a, int b) { return (a > 0) == (b > 0); });
  const auto sized = Contravariant<PredicateK>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, positive);
  int stored = 0;
  const auto setter = settableStateVar<int>([&stored](Need<int> v) {
    const int x = v.get();
    return IO<Unit>([&stored, x] {
      stored = x;
      return unit;
    });
  });
  setter(7).run();
  const bool ok = positive(1) && !erased(-1) && lazyAccept(0) && byValue(1, 2) == Ordering::LT && sameSign(2, 3) &&
                  sized(std::string("a")) && !sized(std::string()) && stored == 7;
  return ok ? 0 : 1;
}
