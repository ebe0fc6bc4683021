// <kelvane/format.hpp> alone: formats built from combinators, printed and parsed, and
// the type-erased form.
#include <kelvane/format.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Builds a month-day format from smaller ones and uses the same value to print and to parse, first
// directly and then behind the erased type.
int main() {
  using namespace kelvane;
  auto day = integerFormat<std::int64_t>(SignOption::NoSign, 2);
  // The range applies to printing as well, so month 13 yields no text from formatShowM.
  auto month = clipFormat<std::int64_t>({1, 12}, integerFormat<std::int64_t>(SignOption::NoSign, 2));
  // The dash is printed and parsed but dropped from the value, which leaves a pair of month and
  // day.
  auto md = pairOf(keepLeft(month, literalFormat("-")), day);
  const std::string shown = formatShow(md, {3, 7});
  // The result is lazy inside the optional, so it is checked for presence before it is forced.
  auto parsed = formatParseM<orlith::OptionalK>(md, "03-07");
  const Format<std::pair<std::int64_t, std::int64_t>> erased = md;
  auto erasedParse = formatParseM<orlith::OptionalK>(erased, "12-31");
  auto signedDecimal = decimalFormat<double>(SignOption::NegSign, std::nullopt);
  auto yesNo = casesFormat<bool>({{true, "yes"}, {false, "no"}});
  // A left value is printed by yesNo, so true comes out as "yes".
  auto choice = eitherOf(yesNo, day);
  const bool ok = shown == "03-07" && parsed && parsed->force() == std::pair<std::int64_t, std::int64_t>(3, 7) &&
                  erasedParse && erasedParse->force().first == 12 && formatShow(signedDecimal, -1.5) == "-1.5" &&
                  formatShow(choice, orlith::Either<bool, std::int64_t>::left(true)) == "yes" &&
                  !formatShowM(month, 13).has_value();
  return ok ? 0 : 1;
}
