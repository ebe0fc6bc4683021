#pragma once
// Reference values and input builders shared by the conversion tests.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "orlith/text/utf8.hpp"

namespace zindrel_test {

// Plain sum of digit value x 10^position, position counted from the last character.
inline mpz_class digitSum(const std::vector<std::int64_t>& values) {
  mpz_class sum = 0;
  mpz_class weight = 1;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    sum += mpz_class(static_cast<long>(*it)) * weight;
    weight *= 10;
  }
  return sum;
}

inline std::vector<std::int64_t> valuesOf(std::u32string_view chars) {
  std::vector<std::int64_t> v;
  for (char32_t c : chars) v.push_back(std::int64_t{c} - 48);
  return v;
}

inline std::vector<std::int64_t> valuesOfBytes(std::string_view bytes) {
  std::vector<std::int64_t> v;
  for (char c : bytes) v.push_back(std::int64_t{static_cast<unsigned char>(c)} - 48);
  return v;
}

// GMP's own reading of a string of decimal digits.
inline mpz_class gmpValue(const std::string& digits) {
  if (digits.empty()) return 0;
  return mpz_class(digits, 10);
}

inline std::string randomDigits(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  return s;
}

inline std::u32string widen(std::string_view ascii) {
  return std::u32string(ascii.begin(), ascii.end());
}

// UTF-8 encoding of code points (up to 0x1FFFFF in four bytes at most).
using orlith::encodeUtf8;

// A copy of the bytes in a heap block of exactly their size, so that the address
// sanitizer catches any read past the end.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view s)
      : size_(s.size()), data_(std::make_unique<char[]>(s.size() == 0 ? 1 : s.size())) {
    std::copy(s.begin(), s.end(), data_.get());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

}  // namespace zindrel_test
