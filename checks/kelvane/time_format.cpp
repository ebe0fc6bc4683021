// <kelvane/time_format.hpp> alone: parsing times by a strptime-style format.
#include <kelvane/time_format.hpp>

// Parses good and bad input and checks how failure is reported: parseTime gives an empty result,
// while readTime throws.
int main() {
  using namespace kelvane;
  const TimeLocale& locale = defaultLocale();
  const auto t = parseTime<UTCTime>(locale, "%F %T %z", "  2016-12-31 23:59:60.5 +0000 ");
  // The text fits the format, but 2023 has no 29 February.
  const auto none = parseTime<Day>(locale, "%F", "2023-02-29");
  bool threw = false;
  try {
    (void)readTime<TimeOfDay>(locale, "%H%M", "123");
  } catch (const orlith::ErrorCall&) {
    threw = true;
  }
  int readings = 0;
  for (const auto& [tod, rest] : readsTime<TimeOfDay>(locale, "%H")("123")) readings += static_cast<int>(tod.hour > 0);
  // Months are counted from zero, so February is 2024 * 12 + 1.
  const Month month = readTime<Month>(locale, "%Y-%m", "2024-02");
  return t && !none && threw && readings > 0 && month == Month{2024 * 12 + 1} ? 0 : 1;
}
