#pragma once
// The maps of the build-time round trip: the generator renders each to C++, and the
// test compiles the rendering back and compares the two tries node by node.
#include <cstdint>
#include <limits>
#include <string>

#include "reflect_support.hpp"

#define BRELLOC_ROUNDTRIP_FIXTURES(X) \
  X(empty)                            \
  X(oneLeaf)                          \
  X(fullRoot)                         \
  X(bit63)                            \
  X(collisions)                       \
  X(topBits)                          \
  X(strings)                          \
  X(extremes)                         \
  X(mapOfMaps)

namespace roundtrip {

using brelloc::HashMap;
using brelloc_test::key;

inline HashMap<std::int64_t, std::int64_t> empty() { return {}; }

inline HashMap<std::int64_t, std::string> oneLeaf() { return brelloc::singleton(std::int64_t{42}, std::string("v")); }

// 32 keys fill the root; more keys go one level down.
inline HashMap<std::int64_t, std::int64_t> fullRoot() {
  HashMap<std::int64_t, std::int64_t> m;
  for (std::int64_t i = 0; i < 40; ++i) m = brelloc::insert(i, i * i, m);
  return m;
}

// Two keys differing only in bit 63: a chain of branches down to shift 60.
inline HashMap<std::uint64_t, std::int64_t> bit63() {
  return brelloc::fromList<std::uint64_t, std::int64_t>({{5, 1}, {5 | (std::uint64_t{1} << 63), 2}});
}

// Collision nodes whose pair order is not the order of their keys.
inline HashMap<brelloc_test::Key, std::int64_t> collisions() {
  HashMap<brelloc_test::Key, std::int64_t> m;
  for (int id : {3, 1, 2}) m = brelloc::insert(key(9, id), std::int64_t{id}, m);
  for (int id : {5, 4}) m = brelloc::insert(key(0xF000000000000001, id), std::int64_t{id}, m);
  m = brelloc::delete_(key(9, 3), m);
  m = brelloc::insert(key(9, 3), std::int64_t{30}, m);
  m = brelloc::insert(key(10, 6), std::int64_t{6}, m);
  return m;
}

inline HashMap<std::uint64_t, std::uint64_t> topBits() {
  HashMap<std::uint64_t, std::uint64_t> m;
  for (std::uint64_t k : {~std::uint64_t{0}, std::uint64_t{1} << 63, std::uint64_t{3} << 62, std::uint64_t{0x8000000000000021}}) {
    m = brelloc::insert(k, k, m);
  }
  return m;
}

inline HashMap<std::string, std::string> strings() {
  return brelloc::fromList<std::string, std::string>({
      {"say \"hi\"", "back\\slash"},
      {std::string("nul\0inside", 10), std::string("\0" "12", 3)},
      {"caf\xc3\xa9", "\xe2\x98\xba smile"},
      {"\x01" "ab", "\x7f" "f0"},
      {"?" "?=", "?" "?/"},
      {"", "empty key"},
  });
}

inline HashMap<std::int64_t, std::uint64_t> extremes() {
  return brelloc::fromList<std::int64_t, std::uint64_t>({
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<std::int64_t>::max(), 0},
      {-1, std::uint64_t{1} << 63},
  });
}

inline HashMap<std::string, HashMap<std::int64_t, std::string>> mapOfMaps() {
  HashMap<std::string, HashMap<std::int64_t, std::string>> m;
  m = brelloc::insert(std::string("none"), HashMap<std::int64_t, std::string>(), m);
  m = brelloc::insert(std::string("two"), brelloc::fromList<std::int64_t, std::string>({{1, "a"}, {33, "b"}}), m);
  m = brelloc::insert(std::string("one"), brelloc::singleton(std::int64_t{-5}, std::string("c")), m);
  return m;
}

}  // namespace roundtrip
