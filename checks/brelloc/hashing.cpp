// <brelloc/hashing.hpp> alone: hashing a map.
#include <brelloc/hashing.hpp>

#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map a = brelloc::fromList<std::string, int>({{"a", 1}, {"b", 2}});
  const Map b = brelloc::fromList<std::string, int>({{"b", 2}, {"a", 1}});
  // Equal maps built in opposite orders must hash alike, with the default salt and with a given
  // one.
  return orlith::hash(a) == orlith::hash(b) && orlith::hashWithSalt(1, a) == orlith::hashWithSalt(1, b) ? 0 : 1;
}
