// <brelloc/lift.hpp> alone: rendering a map and a set as source, and as C++.
#include <brelloc/lift.hpp>

#include <cstdint>
#include <string>

int main() {
  using Map = brelloc::HashMap<std::int64_t, std::int64_t>;
  const Map m = brelloc::fromList<std::int64_t, std::int64_t>({{1, 10}, {2, 20}});
  const std::string source = orlith::pprint(orlith::lift(m));
  const std::string cpp = orlith::toCpp(orlith::lift(m), brelloc::cppNames());
  const std::string set = orlith::pprint(orlith::lift(brelloc::setFromList<std::int64_t>({1})));
  return !source.empty() && cpp.find("brelloc::raw::") != std::string::npos && !set.empty() ? 0 : 1;
}
