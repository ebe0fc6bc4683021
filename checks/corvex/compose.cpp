// <corvex/compose.hpp> alone: compositions of a covariant and a contravariant type.
#include <corvex/compose.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "count_consumer.hpp"

// Divides, chooses and contramaps counting consumers held in an optional layer, where an empty
// optional means that there is no consumer to run.
int main() {
  using namespace orlith;
  using K = corvex::ComposeFCK<OptionalK, CountK>;
  using C = corvex::ComposeFC<OptionalK, CountK, int>;
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  Count<int> even{[](const int& v) { return v % 2 == 0 ? 1 : 0; }};
  // 24 splits into 2 and 4, both even, so the count is 2.
  auto both = corvex::Divisible<K>::divide<int>(split, C{even}, C{even});
  // One empty branch empties the whole result, even for inputs that would go to the other branch.
  auto routed = corvex::Decidable<K>::choose<int>(route, C{even}, C{std::nullopt});
  // The size of "ab" is 2, an even number, so it counts 1.
  auto sized = Contravariant<K>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, C{even});

  const bool ok = both.getComposeFC && both.getComposeFC->run(24) == 2 && !routed.getComposeFC &&
                  sized.getComposeFC->run(std::string("ab")) == 1;
  return ok ? 0 : 1;
}
