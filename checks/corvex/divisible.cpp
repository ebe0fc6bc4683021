// <corvex/divisible.hpp> alone: a consumer type of the user's own made divisible and
// decidable, used through the combinators.
#include <corvex/divisible.hpp>

#include <functional>
#include <string>
#include <utility>

#include "count_consumer.hpp"

// Counts even leaves with a consumer defined outside the library, building larger consumers from
// one shared leaf.
int main() {
  Count<int> even{[](const int& v) { return v % 2 == 0 ? 1 : 0; }};
  // 24 has two even digits and counts 2, while 13 has none and counts 0.
  auto digits = corvex::Divisible<CountK>::divide<int>([](const int& v) { return std::pair<int, int>(v / 10, v % 10); },
                                                       even, even);
  // conquer ignores its input, so any string counts 0.
  const int none = corvex::Divisible<CountK>::conquer<std::string>().run("x");
  // Adding 1 on the right tells the branches apart: -2 arrives as 2 and counts 1, but 2 arrives as
  // 3 and counts 0.
  auto routed = corvex::Decidable<CountK>::choose<int>(
      [](const int& v) { return v < 0 ? orlith::Either<int, int>::left(-v) : orlith::Either<int, int>::right(v + 1); }, even, even);
  auto sized = orlith::Contravariant<CountK>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, even);
  return digits.run(24) == 2 && digits.run(13) == 0 && none == 0 && routed.run(-2) == 1 && routed.run(2) == 0 &&
                 sized.run("ab") == 1
             ? 0
             : 1;
}
