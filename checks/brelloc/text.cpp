// <brelloc/text.hpp> alone: printing and reading maps and sets.
#include <brelloc/text.hpp>

#include <sstream>
#include <string>

// Shows a map, reads the text back and expects an equal map, with operator<< writing the same text
// as show.
int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map m{{"a", 1}, {"b", 2}};
  const std::string shown = orlith::show(m);
  const Map back = orlith::read<Map>(shown);
  std::ostringstream os;
  os << m;
  // The repeated 2 collapses on reading, which leaves two elements.
  const brelloc::HashSet<int> s = orlith::read<brelloc::HashSet<int>>("fromList [1,2,2]");
  return back == m && os.str() == shown && orlith::show(s).size() > 9 && brelloc::size(s) == 2 ? 0 : 1;
}
