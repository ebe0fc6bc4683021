// <brelloc/equality.hpp> alone: map equality.
#include <brelloc/equality.hpp>

#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map a = brelloc::fromList<std::string, int>({{"a", 1}, {"b", 2}});
  // The same pairs in the opposite order: equality must not depend on how the map was built.
  const Map b = brelloc::fromList<std::string, int>({{"b", 2}, {"a", 1}});
  return a == b && a != Map{} ? 0 : 1;
}
