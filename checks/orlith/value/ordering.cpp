// <orlith/value/ordering.hpp> alone: three-way comparison results.
#include <orlith/value/ordering.hpp>

#include <functional>
#include <string>

int main() {
  using orlith::Ordering;
  const Ordering lt = orlith::compare(1, 2);
  const Ordering eq = orlith::compare(std::string("a"), std::string("a"));
  const bool ok = lt == Ordering::LT && eq == Ordering::EQ && orlith::compare(3.5, 1.0) == Ordering::GT &&
                  std::hash<Ordering>{}(lt) != std::hash<Ordering>{}(eq);
  return ok ? 0 : 1;
}
