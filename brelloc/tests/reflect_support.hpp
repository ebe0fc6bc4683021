#pragma once
// Capabilities of the test keys for reflection, deep evaluation and rendering, a
// value type that records its rendering, and a node-by-node comparison of tries.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "brelloc/data.hpp"
#include "brelloc/lift.hpp"
#include "brelloc/nfdata.hpp"
#include "brelloc/raw.hpp"
#include "support.hpp"

namespace brelloc_test {

// Every call of a recording renderer, in order.
inline std::vector<std::string>& renderLog() {
  static std::vector<std::string> log;
  return log;
}

// A value whose rendering is recorded.
struct Rec {
  int n;
  friend bool operator==(const Rec&, const Rec&) = default;
};
inline Rec rec(long long n) { return Rec{static_cast<int>(n)}; }

// The C++ callees of the test types' renderings, with the map's own.
inline orlith::CppNames testCppNames() {
  orlith::CppNames t = brelloc::cppNames();
  t.add(orlith::Name{"var", "brelloc-test", "Test.Keys", "key"}, "brelloc_test::key");
  t.add(orlith::Name{"var", "brelloc-test", "Test.Keys", "rec"}, "brelloc_test::rec");
  return t;
}

// The first difference between two tries (kinds, bitmaps, hashes, keys, values and
// collision order; maps held as values are compared the same way), or nothing.
template <class K, class V>
std::optional<std::string> trieDifference(brelloc::internal::NodeView<K, V> a, brelloc::internal::NodeView<K, V> b,
                                          const std::string& path = "root");

template <class V>
std::optional<std::string> valueDifference(const V& a, const V& b, const std::string& path) {
  if constexpr (requires { brelloc::internal::view(a); }) {
    return trieDifference(brelloc::internal::view(a), brelloc::internal::view(b), path + "/value");
  } else {
    if (a == b) return std::nullopt;
    return path + ": values differ";
  }
}

template <class K, class V>
std::optional<std::string> trieDifference(brelloc::internal::NodeView<K, V> a, brelloc::internal::NodeView<K, V> b,
                                          const std::string& path) {
  if (a.kind() != b.kind()) return path + ": kinds differ";
  if (a.bitmap() != b.bitmap()) return path + ": bitmaps differ";
  if (a.hash() != b.hash()) return path + ": hashes differ";
  if (a.childCount() != b.childCount() || a.pairCount() != b.pairCount()) return path + ": sizes differ";
  for (int i = 0; i < a.pairCount(); ++i) {
    if (!(a.key(i) == b.key(i))) return path + ": keys differ at " + std::to_string(i);
    if constexpr (std::is_same_v<K, Key>) {
      if (a.key(i).h != b.key(i).h || a.key(i).tag != b.key(i).tag) return path + ": key fields differ";
    }
    if (auto d = valueDifference(a.value(i).force(), b.value(i).force(), path + "/" + std::to_string(i))) return d;
  }
  for (int i = 0; i < a.childCount(); ++i) {
    if (auto d = trieDifference(a.child(i), b.child(i), path + "/" + std::to_string(i))) return d;
  }
  return std::nullopt;
}

template <class K, class V>
std::optional<std::string> trieDifference(const brelloc::HashMap<K, V>& a, const brelloc::HashMap<K, V>& b) {
  return trieDifference(brelloc::internal::view(a), brelloc::internal::view(b));
}

}  // namespace brelloc_test

template <>
struct orlith::Lift<brelloc_test::Key> {
  static Expr lift(const brelloc_test::Key& k) {
    brelloc_test::renderLog().push_back("k" + std::to_string(k.id));
    Expr f = Expr::var(Name{"var", "brelloc-test", "Test.Keys", "key"});
    return Expr::app(Expr::app(Expr::app(std::move(f), Expr::word(k.h)), Expr::integer(k.id)), Expr::integer(k.tag));
  }
};
template <>
struct orlith::Lift<brelloc_test::Rec> {
  static Expr lift(const brelloc_test::Rec& r) {
    brelloc_test::renderLog().push_back("v" + std::to_string(r.n));
    return Expr::app(Expr::var(Name{"var", "brelloc-test", "Test.Keys", "rec"}), Expr::integer(r.n));
  }
};
template <>
struct orlith::NFData<brelloc_test::Key> {
  static Unit rnf(const brelloc_test::Key&) { return {}; }
};
template <>
struct orlith::NFData<brelloc_test::Rec> {
  static Unit rnf(const brelloc_test::Rec&) { return {}; }
};
