// corvex: build a comparison of records from comparisons of their fields.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "corvex/corvex.hpp"

// Sorts three records with an ordering composed of two: a projection splits a record into age and
// name, and each part goes to its own comparison.
struct Person {
  std::string name;
  int age;
};

int main() {
  using orlith::ComparisonK;
  // Older first, then by name.
  auto byAgeThenName = corvex::divide<ComparisonK, Person>(
      [](const Person& p) { return std::pair<std::reference_wrapper<const int>, std::reference_wrapper<const std::string>>(p.age, p.name); },
      orlith::comparison<int>([](int a, int b) { return orlith::compare(b, a); }),
      orlith::defaultComparison<std::string>());
  std::vector<Person> people{{"ada", 36}, {"bob", 41}, {"cy", 36}};
  // std::sort needs a strict less-than, so equal records must give false. The result is bob, ada,
  // cy.
  std::sort(people.begin(), people.end(),
            [&](const Person& a, const Person& b) { return byAgeThenName(a, b) == orlith::Ordering::LT; });
  for (const Person& p : people) std::cout << p.name << " " << p.age << "\n";
}
