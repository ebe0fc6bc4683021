// <brelloc/nfdata.hpp> alone: deep evaluation of maps and sets.
#include <brelloc/nfdata.hpp>

#include <cstdint>
#include <string>

// Sums the map's values through the callback given to liftRnf, so a return of 0 shows that both
// entries were reached, 1 + 2 = 3.
int main() {
  using Map = brelloc::HashMap<std::string, std::int64_t>;
  const Map m = brelloc::fromList<std::string, std::int64_t>({{"a", 1}, {"b", 2}});
  std::int64_t seen = 0;
  brelloc::liftRnf([&seen](std::int64_t v) { seen += v; return orlith::Unit{}; }, m);
  orlith::rnf(m);
  orlith::rnf(brelloc::setFromList<std::int64_t>({1, 2}));
  return seen == 3 ? 0 : 1;
}
