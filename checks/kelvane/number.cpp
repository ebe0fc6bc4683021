// <kelvane/number.hpp> alone: the number types' printing, reading and negation.
#include <kelvane/number.hpp>

#include <cstdint>
#include <string>

// Appends four numbers to one string without separators, so each append must keep the text already
// there.
int main() {
  using namespace kelvane;
  std::string out;
  Number<std::int64_t>::append(-42, out);
  // This integer exceeds 64 bits and must come back digit for digit.
  Number<mpz_class>::append(Number<mpz_class>::read("123456789012345678901234567890"), out);
  Number<Fixed12>::append(Number<Fixed12>::read("1.25"), out);
  // Negating 0.5 gives the final "-0.5".
  Number<double>::append(Number<double>::negate(Number<double>::read("0.5")), out);
  const bool ok = out == "-421234567890123456789012345678901.25-0.5" && Number<std::int64_t>::fromInt(3) == 3;
  return ok ? 0 : 1;
}
