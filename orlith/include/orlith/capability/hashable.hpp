#pragma once
#include "orlith/cxx20.hpp"
// The hashing capability: a salted hash and an unsalted one, both 64-bit.
// Words are mixed into a salt FNV-style, one 16-bit piece at a time from the
// most significant piece: salt = (salt * 0x100000001b3) ^ piece, wrapping.
// `hash(x)` of an integer or character is its value as a (sign-extended) word, so
// that consecutive keys spread over the low bits; for the other instances given
// here it is `hashWithSalt(defaultSalt, x)`.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/unit.hpp"
#include "orlith/text/utf8.hpp"

namespace orlith {

inline constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;
inline constexpr std::int64_t defaultSalt = static_cast<std::int64_t>(0xcbf29ce484222325ULL);

[[nodiscard]] constexpr std::int64_t mixWord(std::int64_t salt, std::uint64_t word) noexcept {
  std::uint64_t s = static_cast<std::uint64_t>(salt);
  for (int shift = 48; shift >= 0; shift -= 16) s = (s * fnvPrime) ^ ((word >> shift) & 0xFFFF);
  return static_cast<std::int64_t>(s);
}

// FNV-1 over a byte range, starting from the salt.
[[nodiscard]] constexpr std::int64_t hashBytes(std::int64_t salt, std::string_view bytes) noexcept {
  std::uint64_t s = static_cast<std::uint64_t>(salt);
  for (char c : bytes) s = (s * fnvPrime) ^ static_cast<unsigned char>(c);
  return static_cast<std::int64_t>(s);
}

// A UTF-8 text hashed as its list of characters: each code point (decoded
// leniently) mixed as a word, then the count. Equals hashWithSalt of the
// text's std::vector<char32_t>.
[[nodiscard]] inline std::int64_t hashCharList(std::int64_t salt, std::string_view utf8) {
  // ASCII bytes are their own characters; the bytes between them are decoded
  // as a run (an ASCII byte never continues a sequence, so this splits the
  // text where whole-text decoding would).
  std::uint64_t count = 0;
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && static_cast<unsigned char>(utf8[j]) < 0x80) {
      salt = mixWord(salt, static_cast<unsigned char>(utf8[j]));
      ++j;
    }
    count += j - i;
    if (j == n) break;
    i = j++;
    while (j < n && static_cast<unsigned char>(utf8[j]) >= 0x80) ++j;
    forEachCodePointLenient(utf8.substr(i, j - i), [&](char32_t c) {
      salt = mixWord(salt, c);
      ++count;
    });
    i = j;
  }
  return mixWord(salt, count);
}

template <class T>
struct Hashable;  // specialise with static hash(const T&) and hashWithSalt(int64, const T&)

template <class T>
concept HashableType = requires(const T& x, std::int64_t s) {
  { Hashable<T>::hash(x) } -> std::same_as<std::int64_t>;
  { Hashable<T>::hashWithSalt(s, x) } -> std::same_as<std::int64_t>;
};

template <class T>
[[nodiscard]] std::int64_t hash(const T& x) {
  return Hashable<T>::hash(x);
}
template <class T>
[[nodiscard]] std::int64_t hashWithSalt(std::int64_t salt, const T& x) {
  return Hashable<T>::hashWithSalt(salt, x);
}

namespace detail {
// Instances whose unsalted hash is the salted one at the default salt.
template <class T>
struct SaltedHashable {
  [[nodiscard]] static std::int64_t hash(const T& x) { return Hashable<T>::hashWithSalt(defaultSalt, x); }
};
}  // namespace detail

template <class T>
  requires(std::integral<T> || std::same_as<T, char32_t>)
struct Hashable<T> {
  // Signed values are sign-extended to a word, so -1 is all ones.
  [[nodiscard]] static std::uint64_t word(T x) {
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    return static_cast<std::uint64_t>(static_cast<Wide>(x));
  }
  [[nodiscard]] static std::int64_t hash(T x) { return static_cast<std::int64_t>(word(x)); }
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, T x) { return mixWord(salt, word(x)); }
};

template <>
struct Hashable<Unit> : detail::SaltedHashable<Unit> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, Unit) { return mixWord(salt, 0); }
};

// Strings: their bytes, then their length. A view hashes like the string it shows, so a
// std::string_view can stand for a std::string key wherever the hash is compared.
template <>
struct Hashable<std::string_view> : detail::SaltedHashable<std::string_view> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, std::string_view s) {
    return mixWord(hashBytes(salt, s), s.size());
  }
};
template <>
struct Hashable<std::string> : detail::SaltedHashable<std::string> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, const std::string& s) {
    return Hashable<std::string_view>::hashWithSalt(salt, s);
  }
};

template <class A, class B>
struct Hashable<std::pair<A, B>> : detail::SaltedHashable<std::pair<A, B>> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, const std::pair<A, B>& p) {
    return Hashable<B>::hashWithSalt(Hashable<A>::hashWithSalt(salt, p.first), p.second);
  }
};

// Vectors: each element in order, then the length.
template <class A>
struct Hashable<std::vector<A>> : detail::SaltedHashable<std::vector<A>> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, const std::vector<A>& xs) {
    for (const A& x : xs) salt = Hashable<A>::hashWithSalt(salt, x);
    return mixWord(salt, xs.size());
  }
};

}  // namespace orlith
