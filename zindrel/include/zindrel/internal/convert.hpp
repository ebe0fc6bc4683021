#pragma once
// Pieces of the conversion exposed for tests and benchmarks.
#include <cstdint>
#include <string_view>

#include <gmpxx.h>

namespace zindrel::internal {

// Conversion by pairing neighbouring cells only, never through the all-digits
// shortcut; the public functions use it for every input holding a non-digit.
[[nodiscard]] mpz_class pairText(std::string_view text);
[[nodiscard]] mpz_class pairBytes(std::string_view bytes);
[[nodiscard]] mpz_class pairChars(std::u32string_view chars);

// A result of more decimal positions than this does not fit in a GMP integer
// (2^31 - 1 limbs of 64 bits hold about 4.1e10 digits).
inline constexpr std::uint64_t maxResultDigits = 40'000'000'000ULL;

// Throws std::length_error when `digits` positions exceed maxResultDigits, and
// std::bad_alloc when converting them would need more than `memoryBytes`.
void checkResultDigits(std::uint64_t digits, std::uint64_t memoryBytes);

// Physical memory of this machine in bytes.
[[nodiscard]] std::uint64_t physicalMemoryBytes() noexcept;

}  // namespace zindrel::internal
