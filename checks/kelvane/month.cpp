// <kelvane/month.hpp> alone: months and days from their parts, and back.
#include <kelvane/month.hpp>

int main() {
  using namespace kelvane;
  const Month feb = fromYearMonth(2024, 2);
  const Day last = fromMonthDay(feb, 31);
  const auto [year, month] = toYearMonth(feb);
  const auto [m, day] = toMonthDay(last);
  return year == 2024 && month == 2 && m == feb && day == 29 ? 0 : 1;
}
