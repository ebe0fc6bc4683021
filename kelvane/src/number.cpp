#include <cstdlib>
#include <locale.h>
#include <string>

#include "kelvane/number.hpp"

#include "orlith/text/read.hpp"
#include "orlith/value/error.hpp"
#include "orlith/value/lifetime.hpp"

namespace kelvane::detail {

namespace {
// The C locale's numeric category, as a locale object (none when it cannot be had).
struct CNumericLocale {
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  CNumericLocale() = default;
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;
  ~CNumericLocale() {
    if (c != locale_t{}) freelocale(c);
  }
};
}  // namespace

void noParse() { throw orlith::ErrorCall(orlith::readNoParseMessage); }

double decimalBeyondRange(std::string_view text) {
  // strtod rounds correctly at both ends (HUGE_VAL past the largest double);
  // the C locale keeps '.' the decimal point whatever the program set.
  static constinit orlith::BuiltOnce<CNumericLocale> cLocale;
  const locale_t c = cLocale.get([] { return CNumericLocale(); }).c;
  const std::string copy(text);
  return c != locale_t{} ? strtod_l(copy.c_str(), nullptr, c) : std::strtod(copy.c_str(), nullptr);
}

}  // namespace kelvane::detail
