// Dropping the result of an operation whose result is the point is reported.
#pragma GCC diagnostic error "-Wunused-result"
#include "brelloc/hash_map_strict.hpp"
#include "brelloc/hash_set.hpp"

void dropped(const brelloc::HashMap<int, int>& m, const brelloc::HashSet<int>& s) {
  auto add = [](int a, int b) { return a + b; };
  // The three calls below sit on lines 10, 11 and 12; each must be reported.
  (void)add;
  brelloc::strict::insert(1, 2, m);
  brelloc::strict::insertWith(add, 1, 2, m);
  brelloc::insert(1, s);
}
