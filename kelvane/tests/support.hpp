#pragma once
// Helpers shared by the kelvane tests.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <rapidcheck.h>

#include "orlith/text/utf8.hpp"

namespace kelvane_test {

// x as operator<< prints it; "none" for an empty optional.
template <class T>
std::string printed(const T& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

template <class T>
std::string printed(const std::optional<T>& x) {
  return x ? printed(*x) : "none";
}

// Integers of every size: small ones, machine-range edges and up to 200 bits,
// either sign.
inline rc::Gen<mpz_class> genInteger() {
  return rc::gen::map(
      rc::gen::tuple(rc::gen::inRange(0, 4), rc::gen::arbitrary<std::int64_t>(),
                     rc::gen::container<std::vector<std::uint32_t>>(rc::gen::arbitrary<std::uint32_t>()),
                     rc::gen::arbitrary<bool>()),
      [](const std::tuple<int, std::int64_t, std::vector<std::uint32_t>, bool>& t) {
        const auto& [kind, small, words, negative] = t;
        mpz_class v;
        if (kind == 0) {
          v = static_cast<long>(small % 100000);
        } else if (kind == 1) {
          v = static_cast<long>(small);
        } else if (kind == 2) {
          v = (mpz_class(1) << 63) + (small % 3);  // just past the machine range
        } else {
          for (std::size_t k = 0; k < words.size() && k < 7; ++k) v = (v << 32) + words[k];
        }
        return negative ? mpz_class(-v) : v;
      });
}

inline rc::Gen<std::string> genText() {
  return rc::gen::map(rc::gen::container<std::u32string>(rc::gen::oneOf(
                          rc::gen::inRange<char32_t>(0x20, 0x7F), rc::gen::inRange<char32_t>(0xA0, 0xD7FF),
                          rc::gen::inRange<char32_t>(0x10000, 0x10FFFF))),
                      [](const std::u32string& cps) { return orlith::encodeUtf8(cps); });
}

}  // namespace kelvane_test
