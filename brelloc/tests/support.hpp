#pragma once
// Test keys whose hash the test chooses, whose equality and hash ignore a tag (so a
// test can see which key object a map kept), and which record every comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"

namespace brelloc_test {

// Calls of the test keys' hash.
inline int& hashCalls() {
  static int n = 0;
  return n;
}

// Every comparison made, as (tag of the left operand, tag of the right operand).
inline std::vector<std::pair<int, int>>& comparisons() {
  static std::vector<std::pair<int, int>> log;
  return log;
}

struct Key {
  std::uint64_t h;  // the hash the map sees
  int id;           // equality: same id
  int tag = 0;      // ignored by equality and hashing

  friend bool operator==(const Key& a, const Key& b) {
    comparisons().emplace_back(a.tag, b.tag);
    return a.id == b.id;
  }
};

inline Key key(std::uint64_t h, int id, int tag = 0) { return Key{h, id, tag}; }

using Map = brelloc::HashMap<Key, int>;
using brelloc::internal::Kind;

// Fails the current test when the trie breaks an invariant.
template <class K, class V>
const brelloc::HashMap<K, V>& checked(const brelloc::HashMap<K, V>& m) {
  auto bad = brelloc::internal::invariantViolation(m);
  EXPECT_FALSE(bad.has_value()) << *bad;
  return m;
}

template <class K, class V>
const void* rootId(const brelloc::HashMap<K, V>& m) {
  return brelloc::internal::view(m).id();
}

// A leaf stored inline in a branch has no address of its own: "the same leaf" is
// the same hash, the same key object (id and tag) and the very same value (or, for
// plain values, an equal one). Any other node: the very same node.
template <class V>
bool sameChild(const brelloc::internal::NodeView<Key, V>& a, const brelloc::internal::NodeView<Key, V>& b) {
  if (a.kind() != Kind::Leaf || b.kind() != Kind::Leaf) return a.id() == b.id();
  if (a.hash() != b.hash() || a.key().id != b.key().id || a.key().tag != b.key().tag) return false;
  if (a.value().sameObject(b.value())) return true;
  return !a.value().isDeferred() && !b.value().isDeferred() && a.value().force() == b.value().force();
}

// The message of what run throws, or "" when it returns.
inline std::string failureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Counts calls and returns a fixed value.
struct Counter {
  int calls = 0;
};

}  // namespace brelloc_test

template <>
struct orlith::Hashable<brelloc_test::Key> {
  static std::int64_t hash(const brelloc_test::Key& k) {
    ++brelloc_test::hashCalls();
    return static_cast<std::int64_t>(k.h);
  }
  static std::int64_t hashWithSalt(std::int64_t salt, const brelloc_test::Key& k) { return orlith::mixWord(salt, k.h); }
};
