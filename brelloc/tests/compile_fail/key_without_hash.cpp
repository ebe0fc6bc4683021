// Must not compile: the key type has operator== but no orlith::Hashable.
#include <string>

#include "brelloc/hash_map.hpp"

struct Key {
  int id;
  bool operator==(const Key&) const = default;
};

int main() {
  auto m = brelloc::insert<Key, std::string>(Key{1}, std::string("one"), brelloc::empty<Key, std::string>());
  return brelloc::lookup(Key{1}, m).has_value() ? 0 : 1;
}
