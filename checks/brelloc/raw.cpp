// <brelloc/raw.hpp> alone: building a map node by node from the raw constructors.
#include <brelloc/raw.hpp>

#include <cstdint>

int main() {
  namespace raw = brelloc::raw;
  using Map = brelloc::HashMap<std::int64_t, std::int64_t>;
  const auto h = static_cast<std::uint64_t>(orlith::hash(std::int64_t{5}));
  const Map leaf = raw::build<std::int64_t, std::int64_t>(raw::Leaf(h, raw::strictApply(raw::L(std::int64_t{5}), std::int64_t{50})));
  const Map empty = raw::Empty;
  return brelloc::lookup(5, leaf) == 50 && brelloc::size(empty) == 0 ? 0 : 1;
}
