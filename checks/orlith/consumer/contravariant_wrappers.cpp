// <orlith/consumer/contravariant_wrappers.hpp> alone: contravariant mapping through the wrappers.
#include <orlith/consumer/contravariant_wrappers.hpp>

#include <string>

int main() {
  using namespace orlith;
  const Predicate<int> positive([](int v) { return v > 0; });
  const auto size = [](const std::string& s) { return static_cast<int>(s.size()); };
  const auto b = Contravariant<BackwardsK<PredicateK>>::contramap<std::string>(size, Backwards<PredicateK, int>{positive});
  const auto r = Contravariant<ReverseK<PredicateK>>::contramap<std::string>(size, Reverse<PredicateK, int>{positive});
  (void)Contravariant<ProxyK>::contramap<std::string>(size, Proxy<int>{});
  return b.forwards(std::string("a")) && !r.getReverse(std::string()) ? 0 : 1;
}
