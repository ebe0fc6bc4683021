// <orlith/value/need_parts.hpp> alone: the parts of a split as by-need inputs.
#include <orlith/value/need_parts.hpp>

#include <functional>

int main() {
  const int value = 4;
  const auto deferred = orlith::Lazy<int>::defer([] { return 5; });
  const int a = orlith::needOf<int>(value).get();
  const int b = orlith::needOf<int>(std::cref(value)).get();
  const int c = orlith::needOf<int>(deferred).get();
  const orlith::Lazy<int> owned = orlith::lazyOf<int>(value);
  // A part that converts is held with the converted value while it is used.
  const long d = orlith::partNeed<long>(value).get();
  const long e = orlith::lazyOf<long>(std::cref(value)).force();
  return a + b + c + owned.force() == 17 && d + e == 8 ? 0 : 1;
}
