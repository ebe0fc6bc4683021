#pragma once
// Decimal digit strings to arbitrary-precision integers.
//
// Every character contributes (its code - 48) times 10 to the power of its distance
// from the last character. Nothing is validated: '0'..'9' give their digit values and
// any other character gives its own value at its position (':' counts 10, '/' counts -1).
#include <cstdint>
#include <string_view>

#include <gmpxx.h>

namespace zindrel {

// UTF-8 text; one code point per position. Nothing past the end of the view is read:
// a truncated or malformed sequence counts as one byte, a character whose code is that
// byte, and decoding resumes at the next byte.
mpz_class textToInteger(std::string_view text);

// Bytes; one byte (0..255) per position.
mpz_class byteStringToInteger(std::string_view bytes);

// Characters; one code point per position.
mpz_class stringToInteger(std::u32string_view chars);

// Characters with a length the caller vouches for. Below 40 the length is ignored and
// the whole list is converted. From 40 on the result has `length` positions: at most
// `length` characters are read (in pairs after a lone first one when `length` is odd; a
// last odd character of a shorter list is dropped) and unfilled positions are zero.
// A length whose result GMP cannot represent throws std::length_error; one whose
// result cannot fit in this machine's memory throws std::bad_alloc.
mpz_class stringToIntegerWithLen(std::u32string_view chars, std::int64_t length);

}  // namespace zindrel
