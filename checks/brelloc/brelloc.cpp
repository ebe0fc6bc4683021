// <brelloc/brelloc.hpp> alone: the lazy and strict maps, the set and their text forms.
#include <brelloc/brelloc.hpp>

#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map m{{"a", 1}, {"b", 2}};
  const Map s = brelloc::strict::insert<std::string, int>("c", 3, m);
  const brelloc::HashSet<std::string> keys = brelloc::keysSet(s);
  return orlith::read<Map>(orlith::show(s)) == s && brelloc::size(keys) == 3 ? 0 : 1;
}
