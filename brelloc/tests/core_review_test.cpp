// Single-key operations: hashing order on the empty map, operand orders and kept key
// objects of the in-place and alteration forms.
#include <gmock/gmock.h>

#include <functional>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using brelloc::Value;
using platform::Lazy;

namespace {
using Ident = platform::Identity<std::optional<int>>;
}  // namespace

// The key is hashed before the map is looked at, so an empty map still sees exactly
// one call of the key's hash (and a failing hash fails the operation).
TEST(SingleKeyHashing, EveryOperationHashesTheKeyOnceAlsoOnTheEmptyMap) {
  const Map empty;
  const Key k = key(1, 1);
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"lookup", [&] { brelloc::lookup(k, empty); }},
      {"member", [&] { brelloc::member(k, empty); }},
      {"delete", [&] { brelloc::delete_(k, empty); }},
      {"insert", [&] { brelloc::insert(k, 1, empty); }},
      {"insertWith", [&] { brelloc::insertWith([](int a, int) { return a; }, k, 1, empty); }},
      {"insertModifying",
       [&] { brelloc::insertModifying(Value<int>(1), [](const Value<int>& y) { return y; }, k, empty); }},
      {"adjust", [&] { brelloc::adjust([](int x) { return x; }, k, empty); }},
      {"adjustValue", [&] { brelloc::adjustValue([](const Value<int>& y) { return y; }, k, empty); }},
      {"alterF", [&] { brelloc::alterF<platform::IdentityK>([](std::optional<int> v) { return Ident{v}; }, k, empty); }},
      {"alterFEager",
       [&] { brelloc::alterFEager<platform::IdentityK>([](std::optional<int> v) { return Ident{v}; }, k, empty); }},
      {"unsafeInsert", [&] { brelloc::unsafeInsert(k, 1, Map()); }},
  };
  for (const auto& [name, op] : ops) {
    hashCalls() = 0;
    op();
    EXPECT_EQ(hashCalls(), 1) << name;
  }
  // adjust on the empty map still answers with the empty map.
  EXPECT_TRUE(brelloc::adjust([](int x) { return x; }, k, empty).empty());
  EXPECT_TRUE(brelloc::adjustValue([](const Value<int>& y) { return y; }, k, empty).empty());
}
