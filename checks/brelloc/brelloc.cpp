// <brelloc/brelloc.hpp> alone: one use of each part (each part's header has a fuller use).
#include <brelloc/brelloc.hpp>

#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map m{{"a", 1}, {"b", 2}};
  const Map s = brelloc::strict::insert<std::string, int>("c", 3, m);
  return brelloc::size(brelloc::keysSet(s)) == 3 && orlith::show(m).size() > 8 ? 0 : 1;
}
