// <corvex/corvex.hpp> alone: a comparison of records built from comparisons of their fields.
#include <corvex/corvex.hpp>

#include <functional>
#include <string>
#include <utility>

// Orders records by splitting each into two field references and comparing those in turn, so the
// order of the pair sets the priority. The age comparison swaps its arguments, which puts older
// people first, and names break ties.
struct Person {
  std::string name;
  int age;
};

int main() {
  auto byAgeThenName = corvex::divide<orlith::ComparisonK, Person>(
      [](const Person& p) {
        // The references point into the record being compared, so the pair must not outlive it.
        return std::pair<std::reference_wrapper<const int>, std::reference_wrapper<const std::string>>(p.age, p.name);
      },
      orlith::comparison<int>([](int a, int b) { return orlith::compare(b, a); }), orlith::defaultComparison<std::string>());
  const Person ada{"ada", 36}, bob{"bob", 41}, cy{"cy", 36};
  const bool ok = byAgeThenName(bob, ada) == orlith::Ordering::LT && byAgeThenName(ada, cy) == orlith::Ordering::LT;
  return ok ? 0 : 1;
}
