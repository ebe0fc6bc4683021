#pragma once
// Whole-map hashing, independent of insertion order. `hashWithSalt` threads the salt
// through the trie in entry order: a leaf mixes its stored hash word into the salt and
// hashes its value from there (its key is not hashed again); a collision node mixes its
// hash word, hashes each pair as hv(hk(s', k), x), sorts those as signed integers and
// mixes them in. `liftHashWithSalt2` does the same over the leaf/collision sequence,
// except that a leaf hashes its key with hk instead of mixing the stored word.
#include <cstddef>
#include <optional>  // declares std::hash, specialised below
#include <cstdint>
#include <vector>

#include "brelloc/internal/map_equality.hpp"
#include "brelloc/internal/sorting.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/capability/hashable.hpp"

namespace brelloc {
namespace internal {

// The salt after a collision node of hash h, pairs hashed by hk and hv.
template <class View, class HK, class HV>
std::int64_t hashCollision(std::int64_t s, const View& c, HK& hk, HV& hv) {
  const std::int64_t s1 = orlith::mixWord(s, c.hash());
  std::vector<std::int64_t> es(static_cast<std::size_t>(c.pairCount()));
  for (int i = 0; i < c.pairCount(); ++i) {
    const std::int64_t sk = orlith::invoke(hk, s1, c.key(i));
    es[static_cast<std::size_t>(i)] = orlith::invoke(hv, sk, c.value(i).force());
  }
  sortWords(es);
  std::int64_t r = s1;
  for (std::int64_t e : es) r = orlith::mixWord(r, static_cast<std::uint64_t>(e));
  return r;
}

// The stored-hash walk. Leaves met in a row are gathered first (their hash words and
// values), then mixed, so that the node loads of a batch do not wait on the chain of
// multiplications.
template <class K, class V, class HK, class HV>
class SaltWalk {
 public:
  SaltWalk(std::int64_t s, HK& hk, HV& hv) : s_(s), hk_(hk), hv_(hv) {}

  void node(const NodeView<K, V>& t) {
    switch (t.kind()) {
      case Kind::Empty:
        return;
      case Kind::Leaf:
        if (n_ == batch) flush();
        hashes_[n_] = t.hash();
        values_[n_] = &t.value(0);
        ++n_;
        return;
      case Kind::Collision:
        flush();
        s_ = hashCollision(s_, t, hk_, hv_);
        return;
      case Kind::BitmapIndexed:
      case Kind::Full: {
        const int n = t.childCount();
        for (int i = 0; i < n; ++i) __builtin_prefetch(t.child(i).id());
        for (int i = 0; i < n; ++i) node(t.child(i));
        return;
      }
    }
  }

  std::int64_t finish() {
    flush();
    return s_;
  }

 private:
  void flush() {
    for (int i = 0; i < n_; ++i) s_ = orlith::invoke(hv_, orlith::mixWord(s_, hashes_[i]), values_[i]->force());
    n_ = 0;
  }

  static constexpr int batch = 64;
  std::int64_t s_;
  HK& hk_;
  HV& hv_;
  int n_ = 0;
  Hash hashes_[batch];
  const Value<V>* values_[batch];
};

struct HashWithSalt {
  template <class A>
  std::int64_t operator()(std::int64_t s, const A& x) const {
    return orlith::hashWithSalt(s, x);
  }
};

}  // namespace internal

// Keys hashed by hk(salt, key) and values by hv(salt, value) over the leaf/collision
// sequence in entry order, starting from s; the stored hash words of leaves are not used.
template <class K, class V, class HK, class HV>
[[nodiscard]] std::int64_t liftHashWithSalt2(HK&& hk, HV&& hv, std::int64_t s, const HashMap<K, V>& m) {
  for (const auto& t : leavesAndCollisions(m)) {
    if (t.kind() == internal::Kind::Leaf) {
      s = orlith::invoke(hv, orlith::invoke(hk, s, t.key(0)), t.value(0).force());
    } else {
      s = internal::hashCollision(s, t, hk, hv);
    }
  }
  return s;
}

// liftHashWithSalt2 with K's own salted hash.
template <class K, class V, class HV>
[[nodiscard]] std::int64_t liftHashWithSalt(HV&& hv, std::int64_t s, const HashMap<K, V>& m) {
  return liftHashWithSalt2(internal::HashWithSalt{}, std::forward<HV>(hv), s, m);
}

}  // namespace brelloc

namespace orlith {

template <class K, class V>
struct Hashable<brelloc::HashMap<K, V>> {
  static std::int64_t hashWithSalt(std::int64_t s, const brelloc::HashMap<K, V>& m) {
    brelloc::internal::HashWithSalt hk, hv;
    brelloc::internal::SaltWalk<K, V, brelloc::internal::HashWithSalt, brelloc::internal::HashWithSalt> walk(s, hk, hv);
    walk.node(brelloc::internal::view(m));
    return walk.finish();
  }
  static std::int64_t hash(const brelloc::HashMap<K, V>& m) { return hashWithSalt(defaultSalt, m); }
};

}  // namespace orlith

template <class K, class V>
struct std::hash<brelloc::HashMap<K, V>> {
  [[nodiscard]] std::size_t operator()(const brelloc::HashMap<K, V>& m) const {
    return static_cast<std::size_t>(orlith::Hashable<brelloc::HashMap<K, V>>::hash(m));
  }
};
