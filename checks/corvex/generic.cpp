// <corvex/generic.hpp> alone: comparisons, equivalences and predicates of described
// structs and variants, derived from those of their fields.
#include <corvex/generic.hpp>

#include <concepts>
#include <string>
#include <tuple>
#include <variant>

// Derives comparisons and an equivalence from descriptions that list member pointers, together
// with a callback that supplies the consumer for each field type. Fields are compared in the order
// listed and variant alternatives in the order declared. The descriptions have to be specialised
// before main, which instantiates deciding with them.
struct Row {
  std::string name;
  int a;
  long b;
};
struct Circle {
  int r;
};
struct Dot {};
using Shape = std::variant<Circle, Dot>;
// States what a field type must satisfy before the callbacks are asked for its consumer.
struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};
template <>
struct orlith::Describe<Row> {
  static constexpr auto fields = std::make_tuple(&Row::name, &Row::a, &Row::b);
};
template <>
struct orlith::Describe<Circle> {
  static constexpr auto fields = std::make_tuple(&Circle::r);
};
// An empty tuple describes a type without fields, so two Dots have nothing to differ in.
template <>
struct orlith::Describe<Dot> {
  static constexpr auto fields = std::make_tuple();
};

int main() {
  using orlith::Ordering;
  // The argument is a tag that carries the field type, so one lambda serves string, int and long.
  auto compareFields = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };
  auto equalFields = [](auto tag) { return orlith::defaultEquivalence<typename decltype(tag)::type>(); };
  auto cmp = corvex::deciding<orlith::ComparisonK, Ord, Row>(compareFields);
  auto eq = corvex::deciding<orlith::EquivalenceK, Ord, Row>(equalFields);
  // Circle is declared before Dot, so it orders first even with r at 9.
  auto shapes = corvex::deciding<orlith::ComparisonK, Ord, Shape>(compareFields);
  orlith::Comparison<Row> erased = cmp;
  // These differ in b alone, so name and a tie and 2 against 3 decides.
  const Row x{"a", 1, 2}, y{"a", 1, 3};
  const bool ok = cmp(x, y) == Ordering::LT && !eq(x, y) && erased(y, x) == Ordering::GT &&
                  shapes(Shape(Circle{9}), Shape(Dot{})) == Ordering::LT;
  return ok ? 0 : 1;
}
