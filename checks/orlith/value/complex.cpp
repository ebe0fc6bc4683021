// <orlith/value/complex.hpp> alone: complex numbers over any component type.
#include <orlith/value/complex.hpp>

#include <string>

int main() {
  const orlith::Complex<int> z{1, 2};
  const auto text = orlith::Functor<orlith::ComplexK>::fmap([](int v) { return std::to_string(v); }, z);
  return text.real == "1" && text.imag == "2" ? 0 : 1;
}
