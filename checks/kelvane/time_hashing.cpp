// <kelvane/time_hashing.hpp> alone: the date and time values as hash keys.
#include <kelvane/time_hashing.hpp>

#include <cstdint>
#include <functional>
#include <unordered_set>

// Hashes dates and times through std::hash and orlith's functions, relying on equal values built
// separately to give equal hashes.
int main() {
  using namespace kelvane;
  const UTCTime t{Day{60000}, DiffTime{Fixed12::fromSeconds(5)}};
  // The second Day{1} is a duplicate, so two days remain.
  std::unordered_set<Day> days{Day{1}, Day{2}, Day{1}};
  // Xor folds the five hashes into one number, so each type's hash has to compile and run.
  const std::int64_t h = orlith::hash(t) ^ orlith::hashWithSalt(7, TimeOfDay{1, 2, Fixed12::fromSeconds(3)}) ^
                         orlith::hash(defaultLocale()) ^ orlith::hash(Month{3}) ^ orlith::hash(utc());
  const bool ok = days.size() == 2 && orlith::hash(t) == orlith::hash(UTCTime{Day{60000}, DiffTime{Fixed12::fromSeconds(5)}}) &&
                  std::hash<LocalTime>{}(LocalTime{}) == std::hash<LocalTime>{}(LocalTime{}) && h != 0;
  return ok ? 0 : 1;
}
