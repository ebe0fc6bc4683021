// <orlith/value/unit.hpp> alone: the unit value and the empty type.
#include <orlith/value/unit.hpp>

#include <type_traits>

int main() {
  const orlith::Unit a = orlith::unit;
  static_assert(!std::is_default_constructible_v<orlith::Void>);
  return a == orlith::Unit{} ? 0 : 1;
}
