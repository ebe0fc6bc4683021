// A persistent map: every version stays valid after later updates.
#include <iostream>
#include <string>

#include "brelloc/hash_map.hpp"

// Derives v2 from v1 and v3 from v2, then prints from all three, so a change leaking into an older
// map would show in the output.
int main() {
  using Map = brelloc::HashMap<std::string, int>;
  Map v1 = brelloc::fromList<std::string, int>({{"apple", 3}, {"pear", 5}});
  Map v2 = brelloc::insertWith([](int added, int old) { return added + old; }, "apple", 10, v1);
  Map v3 = brelloc::delete_("pear", v2);

  std::cout << "v1 apple=" << brelloc::at(v1, "apple") << " size=" << brelloc::size(v1) << "\n";
  std::cout << "v2 apple=" << brelloc::at(v2, "apple") << " size=" << brelloc::size(v2) << "\n";
  std::cout << "v3 has pear: " << std::boolalpha << brelloc::member("pear", v3) << "\n";
  for (auto e : v2) std::cout << "  " << e.first << " -> " << e.second << "\n";
  // v3 still holds the sum 10 + 3 = 13 made in v2.
  return brelloc::lookup("apple", v3) == 13 ? 0 : 1;
}
