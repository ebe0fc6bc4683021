#include "zindrel/zindrel.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/lazy.hpp"
#include "zindrel/internal/convert.hpp"

namespace zindrel {
namespace internal {
namespace {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// ---------------------------------------------------------------------------
// Digit sources: each yields the digit values (code - 48) of its input in order,
// most significant first.

struct ByteSource {
  const unsigned char* p;
  [[nodiscard]] std::int64_t next() { return std::int64_t{*p++} - 48; }
};

struct CharSource {
  const char32_t* p;
  [[nodiscard]] std::int64_t next() { return std::int64_t{*p++} - 48; }
};

// Decodes the character at p (p < end) into `code` and returns its length in bytes.
// The length comes from the leading one bits of the first byte. A sequence is taken
// whole when it announces 2 to 4 bytes, all of them lie before `end` and the trailing
// ones are continuation bytes; anything else (an ASCII byte, a stray continuation
// byte, a bad lead byte, a truncated or broken sequence) is one byte whose code is
// that byte. Nothing at or past `end` is read.
[[nodiscard]] inline std::size_t decodeUtf8(const unsigned char* p, const unsigned char* end,
                              std::int64_t& code) {
  const unsigned char b0 = p[0];
  const int len = std::countl_one(b0);
  if (len >= 2 && len <= 4 && end - p >= len) {
    std::uint32_t cp = b0 & (0x7Fu >> len);
    int k = 1;
    for (; k < len && (p[k] & 0xC0u) == 0x80u; ++k) cp = (cp << 6) | (p[k] & 0x3Fu);
    if (k == len) {
      code = cp;
      return static_cast<std::size_t>(len);
    }
  }
  code = b0;
  return 1;
}

struct TextSource {
  const unsigned char* p;
  const unsigned char* end;
  [[nodiscard]] std::int64_t next() {
    std::int64_t code;
    p += decodeUtf8(p, end, code);
    return code - 48;
  }
};

// ---------------------------------------------------------------------------
// Pairing.
//
// Cell 0 is the most significant group. A pass combines neighbouring cells as
// hi * base + lo, keeping cell 0 alone when the count is odd, so groups stay aligned
// on the last digit; the base is then squared. Every order of evaluation gives the same
// integer, so the work is scheduled for speed. The first passes run on machine
// integers: a leaf holds a right-aligned group of g digits (the first leaf holds the
// remainder), which is what log2(g) passes over one-digit cells produce. A few leaves
// are folded directly; more are folded into GMP cells of eight leaves, which are then
// paired down to a single cell.

[[nodiscard]] constexpr u128 pow10u(int k) {
  u128 r = 1;
  while (k-- > 0) r *= 10;
  return r;
}

void setMagnitude(mpz_ptr z, bool negative, const mp_limb_t* limbs, mp_size_t n) {
  while (n > 0 && limbs[n - 1] == 0) --n;
  if (n == 0) {
    mpz_set_ui(z, 0);
    return;
  }
  mp_limb_t* d = mpz_limbs_write(z, n);
  std::copy(limbs, limbs + n, d);
  mpz_limbs_finish(z, negative ? -n : n);
}

[[nodiscard]] u128 magnitude(i128 v) { return v < 0 ? -static_cast<u128>(v) : static_cast<u128>(v); }

void setI128(mpz_ptr z, i128 v) {
  const u128 m = magnitude(v);
  const mp_limb_t l[2] = {static_cast<mp_limb_t>(m), static_cast<mp_limb_t>(m >> 64)};
  setMagnitude(z, v < 0, l, 2);
}

void release(mpz_class& c) {
  mpz_class empty;
  c.swap(empty);
}

// z = value of leaves[0..count) at base 10^g, by the plain fold acc * base + leaf.
// `scratch` holds each leaf on its way in.
void foldLeaves(mpz_ptr z, const i128* leaves, std::size_t count, int g, mpz_ptr scratch) {
  // 10^g as one or two word multipliers (g <= 32).
  constexpr unsigned long tenTo16 = 10'000'000'000'000'000UL;
  setI128(z, leaves[0]);
  for (std::size_t k = 1; k < count; ++k) {
    if (g == 32) {
      mpz_mul_ui(z, z, tenTo16);
      mpz_mul_ui(z, z, tenTo16);
    } else {
      mpz_mul_ui(z, z, static_cast<unsigned long>(pow10u(g)));
    }
    setI128(scratch, leaves[k]);
    mpz_add(z, z, scratch);
  }
}

// Leaves folded into one GMP cell: a right-aligned group of this many leaves is what
// three passes produce, and folding it costs fewer allocations than pairing it.
constexpr std::size_t leavesPerCell = 8;
// At most this many leaves are folded at once, as short inputs are.
constexpr std::size_t foldLeavesUpTo = 40;

// Value of the leaves, each a group of g digits at base 10^g.
[[nodiscard]] mpz_class pairLeaves(const i128* leaves, std::size_t m, int g) {
  mpz_class result;
  mpz_class scratch;
  if (m <= foldLeavesUpTo) {
    foldLeaves(result.get_mpz_t(), leaves, m, g, scratch.get_mpz_t());
    return result;
  }
  std::size_t count = (m + leavesPerCell - 1) / leavesPerCell;
  std::vector<mpz_class> cells(count);
  std::size_t first = m - (count - 1) * leavesPerCell;
  foldLeaves(cells[0].get_mpz_t(), leaves, first, g, scratch.get_mpz_t());
  for (std::size_t k = 1; k < count; ++k) {
    foldLeaves(cells[k].get_mpz_t(), leaves + first + (k - 1) * leavesPerCell, leavesPerCell,
               g, scratch.get_mpz_t());
  }

  // base = 10^e = 5^e * 2^e: multiplying by the odd part and shifting is cheaper.
  auto e = static_cast<unsigned long>(g) * leavesPerCell;
  mpz_class pow5;
  mpz_ui_pow_ui(pow5.get_mpz_t(), 5, e);
  mpz_class& product = scratch;  // reused by every combination
  while (count > 1) {
    std::size_t i = count & 1;
    std::size_t w = i;
    for (; i < count; i += 2, ++w) {
      mpz_ptr hi = cells[i].get_mpz_t();
      mpz_mul(product.get_mpz_t(), hi, pow5.get_mpz_t());
      mpz_mul_2exp(hi, product.get_mpz_t(), e);
      mpz_add(hi, hi, cells[i + 1].get_mpz_t());
      release(cells[i + 1]);
      // cells[w] was consumed earlier in this pass and is empty.
      if (w != i) cells[w].swap(cells[i]);
    }
    count = (count + 1) / 2;
    if (count > 1) {
      mpz_mul(pow5.get_mpz_t(), pow5.get_mpz_t(), pow5.get_mpz_t());
      e *= 2;
    }
  }
  result.swap(cells[0]);
  return result;
}

// Value of n digits read from `src`, grouped g to a leaf (g = 16 or 32, the result of
// four or five passes over one-digit cells). Every digit value d must satisfy
// |d| * (10^g - 1) / 9 < 2^127.
template <class Source>
[[nodiscard]] mpz_class pairDigits(std::size_t n, Source src, int g) {
  if (n == 0) return mpz_class{};
  const std::size_t m = (n + g - 1) / g;
  const std::size_t first = n - (m - 1) * g;
  // Up to four leaves on the stack. Every write is checked against the buffer
  // actually chosen, so a wrong choice stops here instead of writing past it.
  i128 local[4] = {};
  std::unique_ptr<i128[]> heap;
  std::span<i128> leaves(local);
  if (m > std::size(local)) {
    heap = std::make_unique_for_overwrite<i128[]>(m);
    leaves = std::span<i128>(heap.get(), m);
  }
  for (std::size_t k = 0; k < m; ++k) {
    // Eight digits at a time in a machine word (|d| < 2^32 keeps such a group below
    // 2^56); the groups are independent, so their work overlaps.
    std::size_t take = k == 0 ? first : static_cast<std::size_t>(g);
    std::size_t part = take % 8 == 0 ? 8 : take % 8;
    i128 acc = 0;
    for (; take > 0; take -= part, part = 8) {
      std::int64_t group = 0;
      for (std::size_t j = 0; j < part; ++j) group = group * 10 + src.next();
      acc = acc * 100'000'000 + group;
    }
    assert(k < leaves.size());
    leaves[k] = acc;
  }
  return pairLeaves(leaves.data(), m, g);
}

// Largest code point a text decodes to (a 4-byte sequence with lead byte 0xF7);
// with digit values of at most this size a group of 32 digits fits in 127 bits.
constexpr std::int64_t maxTextCode = 0x1FFFFF;

// ---------------------------------------------------------------------------
// All-digits shortcut: when every unit is '0'..'9' GMP's own radix conversion gives
// the same integer.

constexpr std::size_t stackDigits = 512;

template <class Unit>
[[nodiscard]] bool digitsToInteger(const Unit* s, std::size_t n, mpz_class& out) {
  unsigned char local[stackDigits];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* buf = local;
  if (n > stackDigits) {
    heap = std::make_unique_for_overwrite<unsigned char[]>(n);
    buf = heap.get();
  }
  using U = std::make_unsigned_t<Unit>;
  constexpr std::size_t block = 4096;
  for (std::size_t at = 0; at < n; at += block) {
    const std::size_t stop = std::min(n, at + block);
    bool bad = false;
    for (std::size_t i = at; i < stop; ++i) {
      const U u = static_cast<U>(static_cast<U>(s[i]) - U{'0'});
      bad |= u > 9;
      buf[i] = static_cast<unsigned char>(u);
    }
    if (bad) return false;
  }
  std::size_t lead = 0;
  while (lead < n && buf[lead] == 0) ++lead;
  const std::size_t len = n - lead;
  if (len == 0) {
    out = 0;
    return true;
  }
  // log2(10) < 3.322: room for any len-digit number plus the extra limb GMP asks for.
  const auto limbs = static_cast<mp_size_t>((len * 3322 / 1000 + 1) / GMP_NUMB_BITS + 2);
  mp_ptr rp = mpz_limbs_write(out.get_mpz_t(), limbs);
  const mp_size_t rn = mpn_set_str(rp, buf + lead, len, 10);
  mpz_limbs_finish(out.get_mpz_t(), rn);
  return true;
}

// Results above this many positions are checked against the memory the process may
// use (a conversion of this size takes tens of milliseconds; the check a few reads of
// small files).
constexpr std::uint64_t checkedDigits = 10'000'000;

void guardResultDigits(std::uint64_t digits) {
  if (digits > checkedDigits) checkResultDigits(digits, usableMemoryBytes());
}

// The all-digits shortcut when it applies, else `pair`.
template <class View>
[[nodiscard]] mpz_class convert(View s, mpz_class (*pair)(View)) {
  guardResultDigits(s.size());
  mpz_class r;
  if (digitsToInteger(s.data(), s.size(), r)) return r;
  return pair(s);
}

}  // namespace

namespace {
template <class View>
[[nodiscard]] std::optional<mpz_class> shortcutOf(View units) {
  mpz_class r;
  if (!digitsToInteger(units.data(), units.size(), r)) return std::nullopt;
  return r;
}
}  // namespace

std::optional<mpz_class> digitShortcut(std::string_view units) { return shortcutOf(units); }
std::optional<mpz_class> digitShortcut(std::u32string_view units) { return shortcutOf(units); }

mpz_class pairBytes(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return pairDigits(bytes.size(), ByteSource{p}, 32);
}

mpz_class pairChars(std::u32string_view chars) {
  const bool textRange = std::all_of(chars.begin(), chars.end(),
                                     [](char32_t c) { return c <= maxTextCode; });
  if (textRange) return pairDigits(chars.size(), CharSource{chars.data()}, 32);
  return pairDigits(chars.size(), CharSource{chars.data()}, 16);
}

mpz_class pairText(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  // ASCII decodes to itself, one byte a character.
  if (std::all_of(p, end, [](unsigned char b) { return b < 0x80; }))
    return pairDigits(text.size(), ByteSource{p}, 32);
  std::size_t n = 0;
  std::int64_t code;
  for (const auto* q = p; q < end; ++n) q += decodeUtf8(q, end, code);
  return pairDigits(n, TextSource{p, end}, 32);
}

void checkResultDigits(std::uint64_t digits, std::uint64_t memoryBytes) {
  if (digits > maxResultDigits)
    throw std::length_error("zindrel: a result of " + std::to_string(digits) +
                            " decimal positions exceeds the largest GMP integer");
  // The result takes log2(10)/8 < 0.42 bytes a position; with the digit buffer and
  // GMP's scratch space a conversion maps up to about 4 bytes a position at its peak.
  if (digits * bytesPerDigitAtPeak > memoryBytes) throw std::bad_alloc();
}

std::uint64_t physicalMemoryBytes() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

namespace {

[[nodiscard]] std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number a cgroup file starts with; none for a missing file or "max".
[[nodiscard]] std::optional<std::uint64_t> readCount(const std::string& path) {
  const std::string text = readFile(path);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  return v;
}

// The value of `key` in a memory.stat file (lines "key value"); 0 when absent.
[[nodiscard]] std::uint64_t readStat(const std::string& path, std::string_view key) {
  const std::string text = readFile(path);
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t eol = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(std::min(eol + 1, rest.size()));
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
      std::uint64_t v = 0;
      std::from_chars(line.data() + key.size() + 1, line.data() + line.size(), v);
      return v;
    }
  }
  return 0;
}

// Whether a comma-separated list of controllers ("cpu,memory") names `name`.
[[nodiscard]] bool namesController(std::string_view list, std::string_view name) {
  for (;;) {
    const std::size_t comma = std::min(list.find(','), list.size());
    if (list.substr(0, comma) == name) return true;
    if (comma == list.size()) return false;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

std::uint64_t cgroupMemoryHeadroom(std::string_view membership, const std::string& root) {
  std::uint64_t room = UINT64_MAX;
  while (!membership.empty()) {
    const std::size_t eol = std::min(membership.find('\n'), membership.size());
    const std::string_view line = membership.substr(0, eol);
    membership.remove_prefix(std::min(eol + 1, membership.size()));
    // "hierarchy-id:controllers:path"
    const std::size_t c1 = line.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, c1);
    const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
    std::string path(line.substr(c2 + 1));
    const bool v2 = id == "0" && controllers.empty();
    if (!v2 && !namesController(controllers, "memory")) continue;
    const std::string base = v2 ? root : root + "/memory";
    const char* limitFile = v2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usageFile = v2 ? "/memory.current" : "/memory.usage_in_bytes";
    // Page cache counts as used but is given back under pressure.
    const std::string_view cacheKey = v2 ? "file" : "total_cache";
    // The group and each of its ancestors, whose limits hold for it too.
    for (;;) {
      const std::string dir = base + (path == "/" ? "" : path);
      const auto limit = readCount(dir + limitFile);
      const auto usage = readCount(dir + usageFile);
      if (limit && usage) {
        const std::uint64_t cache = readStat(dir + "/memory.stat", cacheKey);
        const std::uint64_t used = *usage > cache ? *usage - cache : 0;
        room = std::min(room, *limit > used ? *limit - used : 0);
      }
      const std::size_t slash = path.find_last_of('/');
      if (path.empty() || path == "/" || slash == std::string::npos) break;
      path.resize(slash == 0 ? 1 : slash);
    }
  }
  return room;
}

std::uint64_t usableMemoryBytes() {
  std::uint64_t room = physicalMemoryBytes();
  room = std::min<std::uint64_t>(room, orlith::mappableHeadroom());
  room = std::min(room, cgroupMemoryHeadroom(readFile("/proc/self/cgroup"), "/sys/fs/cgroup"));
  return room;
}

}  // namespace internal

// ASCII digits decode to themselves, so digit-only text takes the shortcut too.
mpz_class textToInteger(std::string_view text) {
  return internal::convert(text, &internal::pairText);
}

mpz_class byteStringToInteger(std::string_view bytes) {
  return internal::convert(bytes, &internal::pairBytes);
}

mpz_class stringToInteger(std::u32string_view chars) {
  return internal::convert(chars, &internal::pairChars);
}

mpz_class stringToIntegerWithLen(std::u32string_view chars, std::int64_t length) {
  if (length < 40) return stringToInteger(chars);
  const auto n = static_cast<std::uint64_t>(length);
  internal::guardResultDigits(n);
  const std::uint64_t have = chars.size();
  // Characters read: an odd length puts a lone first character in the top cell and
  // reads the rest in pairs; pairs stop at the end of the list, a single character
  // left over, or when every cell is written.
  std::uint64_t used;
  if (n % 2 == 1) {
    if (have == 0) return mpz_class{};
    used = 1 + 2 * std::min((n - 1) / 2, (have - 1) / 2);
  } else {
    used = 2 * std::min(n / 2, have / 2);
  }
  mpz_class v = stringToInteger(chars.substr(0, used));
  // Unwritten cells are zero: the value read moves up by the unfilled positions.
  const std::uint64_t zeros = n - used;
  if (zeros > 0 && v != 0) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 5, zeros);
    v *= p;
    mpz_mul_2exp(v.get_mpz_t(), v.get_mpz_t(), zeros);
  }
  return v;
}

}  // namespace zindrel
