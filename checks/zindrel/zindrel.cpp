// <zindrel/zindrel.hpp> alone: the four conversions.
#include <zindrel/zindrel.hpp>

// Returns 0 only if the conversions give the expected numbers; in "-5" the minus counts as digit
// 45 - 48 = -3, so -3 * 10 + 5 = -25.
int main() {
  const bool ok = zindrel::textToInteger("12345678901234567890") == mpz_class("12345678901234567890") &&
                  zindrel::byteStringToInteger("00042") == 42 && zindrel::stringToInteger(U"9876543210") == 9876543210 &&
                  zindrel::stringToIntegerWithLen(U"12", 41) > 0 && zindrel::textToInteger("-5") == -25;
  return ok ? 0 : 1;
}
