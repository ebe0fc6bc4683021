#include <cstdlib>
#include <locale.h>
#include <string>

#include "kelvane/number.hpp"

namespace kelvane::detail {

double decimalBeyondRange(std::string_view text) {
  // strtod rounds correctly at both ends (HUGE_VAL past the largest double);
  // the C locale keeps '.' the decimal point whatever the program set.
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  const std::string copy(text);
  return c != locale_t{} ? strtod_l(copy.c_str(), nullptr, c) : std::strtod(copy.c_str(), nullptr);
}

}  // namespace kelvane::detail
