// Converts a few decimal strings in each of the three input forms.
#include <iostream>
#include <string>

#include <zindrel/zindrel.hpp>

int main() {
  const std::string digits = "123456789012345678901234567890123456789012345678901234567890";
  std::cout << "text:       " << zindrel::textToInteger(digits) << '\n';
  std::cout << "bytes:      " << zindrel::byteStringToInteger("00042") << '\n';
  std::cout << "characters: " << zindrel::stringToInteger(U"9876543210") << '\n';
  // The given length pads with zero positions: "12" read as 41 positions.
  std::cout << "with len:   " << zindrel::stringToIntegerWithLen(U"12", 41) << '\n';
  // Nothing is validated: '-' counts -3 and '5' counts 5, so "-5" is -25.
  std::cout << "non-digits: " << zindrel::textToInteger("-5") << '\n';
  const bool ok = zindrel::textToInteger(digits) == zindrel::stringToInteger(
                      std::u32string(digits.begin(), digits.end())) &&
                  zindrel::textToInteger("-5") == -25;
  return ok ? 0 : 1;
}
