// <brelloc/ordering.hpp> alone: ordering maps.
#include <brelloc/ordering.hpp>

#include <string>

// Orders two one-entry maps that share the key "a", so the values decide: 1 comes before 2.
int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map a = brelloc::fromList<std::string, int>({{"a", 1}});
  const Map b = brelloc::fromList<std::string, int>({{"a", 2}});
  return a < b && orlith::compare(a, b) == orlith::Ordering::LT && orlith::compare(b, b) == orlith::Ordering::EQ ? 0 : 1;
}
