#pragma once
// Small fixtures for the whole-map tests: maps built from (key, value) lists, their
// entries in entry order as (id, tag, value), and counted deferred values.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support.hpp"

namespace brelloc_test {

// Inserted in order with insert, so later equal keys replace earlier ones.
inline Map mapOf(std::initializer_list<std::pair<Key, int>> entries) {
  Map m;
  for (const auto& [k, v] : entries) m = brelloc::insert(k, v, m);
  return checked(m);
}

using Seen = std::vector<std::tuple<int, int, int>>;  // (id, tag, value)

template <class V>
Seen entriesOf(const brelloc::HashMap<Key, V>& m) {
  Seen out;
  for (auto it = m.begin(); it != m.end(); ++it) out.emplace_back(it.key().id, it.key().tag, static_cast<int>((*it).second));
  return out;
}

// Deferred ints that count their evaluations.
struct CountedValues {
  int calls = 0;
  orlith::Lazy<int> make(int v) {
    return orlith::Lazy<int>::defer([this, v] {
      ++calls;
      return v;
    });
  }
};

inline const brelloc::internal::NodeView<Key, int> root(const Map& m) { return brelloc::internal::view(m); }

}  // namespace brelloc_test
