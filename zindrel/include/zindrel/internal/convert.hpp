#pragma once
// Pieces of the conversion exposed for tests and benchmarks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace zindrel::internal {

// Conversion by pairing neighbouring cells only, never through the all-digits
// shortcut; the public functions use it for every input holding a non-digit.
[[nodiscard]] mpz_class pairText(std::string_view text);
[[nodiscard]] mpz_class pairBytes(std::string_view bytes);
[[nodiscard]] mpz_class pairChars(std::u32string_view chars);

// The all-digits shortcut alone: GMP's radix conversion when every unit is '0'..'9'
// (GMP requires digits below the base), nothing for any other input.
[[nodiscard]] std::optional<mpz_class> digitShortcut(std::string_view units);
[[nodiscard]] std::optional<mpz_class> digitShortcut(std::u32string_view units);

// A result of more decimal positions than this does not fit in a GMP integer
// (2^31 - 1 limbs of 64 bits hold about 4.1e10 digits).
inline constexpr std::uint64_t maxResultDigits = 40'000'000'000ULL;

// Address space a conversion may take at its peak, per decimal position, with margin.
inline constexpr std::uint64_t bytesPerDigitAtPeak = 5;

// Throws std::length_error when `digits` positions exceed maxResultDigits, and
// std::bad_alloc when converting them would need more than `memoryBytes`.
void checkResultDigits(std::uint64_t digits, std::uint64_t memoryBytes);

// Physical memory of this machine in bytes.
[[nodiscard]] std::uint64_t physicalMemoryBytes() noexcept;

// Bytes left under the memory limits of the control groups this process belongs to
// (UINT64_MAX when none is set). `membership` is the text of /proc/self/cgroup and
// `root` the mount point of the cgroup file system: a version-2 group ("0::path") is
// read at root/path, a version-1 memory group at root/memory/path; at the group and
// each ancestor, the limit less the usage that is not page cache.
[[nodiscard]] std::uint64_t cgroupMemoryHeadroom(std::string_view membership, const std::string& root);

// Memory a conversion may still use: the least of the physical memory, what the
// address-space and data-segment limits leave, and the control groups' headroom.
[[nodiscard]] std::uint64_t usableMemoryBytes();

}  // namespace zindrel::internal
