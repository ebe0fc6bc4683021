#pragma once
// zindrel: decimal digit strings to arbitrary-precision integers (GMP's mpz_class).
//
//   #include <zindrel/zindrel.hpp>
//
//   mpz_class a = zindrel::textToInteger("12345678901234567890");  // UTF-8 text
//   mpz_class b = zindrel::byteStringToInteger("00042");           // 42
//   mpz_class c = zindrel::stringToInteger(U"9876543210");         // code points
//   mpz_class d = zindrel::textToInteger("-5");                    // -25: see below
//
// Every character contributes (its code - 48) times 10 to the power of its distance
// from the last character. Nothing is validated: '0'..'9' give their digit values and
// any other character gives its own value at its position (':' counts 10, '/' counts -1).
//
// Cost: an input of decimal digits only goes through GMP's radix conversion; any other
// input is folded digit by digit up to 40 characters and above that combined pairwise,
// pass after pass, with GMP multiplications (subquadratic in the length). The functions
// hold no state and may be called from any number of threads at once.
#include <cstdint>
#include <string_view>

#include <gmpxx.h>

namespace zindrel {

// UTF-8 text; one code point per position. Nothing past the end of the view is read:
// a truncated or malformed sequence counts as one byte, a character whose code is that
// byte, and decoding resumes at the next byte.
[[nodiscard]] mpz_class textToInteger(std::string_view text);

// Bytes; one byte (0..255) per position.
[[nodiscard]] mpz_class byteStringToInteger(std::string_view bytes);

// Characters; one code point per position.
[[nodiscard]] mpz_class stringToInteger(std::u32string_view chars);

// Characters with a length the caller vouches for. Below 40 the length is ignored and
// the whole list is converted. From 40 on the result has `length` positions: at most
// `length` characters are read (in pairs after a lone first one when `length` is odd; a
// last odd character of a shorter list is dropped) and unfilled positions are zero.
// A length whose result GMP cannot represent throws std::length_error.
//
// Every function throws std::bad_alloc, before GMP is asked for anything, when the
// conversion would need more memory than this process may use: physical memory, what
// its address-space and data limits (setrlimit) leave, and the headroom under its
// control groups' memory limits. GMP itself would abort the process.
[[nodiscard]] mpz_class stringToIntegerWithLen(std::u32string_view chars, std::int64_t length);

}  // namespace zindrel
