#pragma once
// Keys for the equality, ordering, hashing and text tests: integers whose hash the
// test arranges so that many keys share a full hash and hashes differ only in their
// top bits; they print and read as integers.
#include <cstdint>
#include <string>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"
#include "orlith/capability/hashable.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"

namespace brelloc_test {

// Keys 0..N: the hash keeps k % 3 in the low bits and k % 4 in the top two bits, so
// keys 12 apart share a full hash and others differ only at bit 62 and up.
struct CKey {
  std::int64_t k = 0;
  friend bool operator==(const CKey&, const CKey&) = default;
  friend auto operator<=>(const CKey&, const CKey&) = default;
};

inline std::uint64_t ckeyHash(std::int64_t k) {
  const auto u = static_cast<std::uint64_t>(k);
  return (u % 3) | ((u % 4) << 62);
}

}  // namespace brelloc_test

template <>
struct orlith::Hashable<brelloc_test::CKey> {
  static std::int64_t hash(const brelloc_test::CKey& x) { return static_cast<std::int64_t>(brelloc_test::ckeyHash(x.k)); }
  static std::int64_t hashWithSalt(std::int64_t s, const brelloc_test::CKey& x) {
    return orlith::mixWord(s, brelloc_test::ckeyHash(x.k));
  }
};

template <>
struct orlith::Show<brelloc_test::CKey> {
  static void showsPrec(int d, const brelloc_test::CKey& x, std::string& out) { orlith::showsPrec(d, x.k, out); }
};

template <>
struct orlith::Read<brelloc_test::CKey> {
  static orlith::Parser<brelloc_test::CKey> readPrec() {
    return orlith::parse::map([](std::int64_t k) { return brelloc_test::CKey{k}; }, orlith::readPrec<std::int64_t>());
  }
};

template <>
struct std::hash<brelloc_test::CKey> {
  std::size_t operator()(const brelloc_test::CKey& x) const { return std::hash<std::int64_t>()(x.k); }
};
