#pragma once
#include "orlith/cxx20.hpp"
// Complex numbers over any component type (std::complex takes only floating
// types): `Complex<A>` with `real` and `imag`, both evaluated when the number is
// built. Kind tag `ComplexK`; mapping maps the real part, then the imaginary part.
#include <functional>
#include <utility>

#include "orlith/capability/functor.hpp"

namespace orlith {

template <class A>
struct Complex {
  A real;
  A imag;
  [[nodiscard]] friend bool operator==(const Complex&, const Complex&) = default;
};

struct ComplexK {
  template <class A>
  using type = Complex<A>;
};

template <>
struct Functor<ComplexK> {
  template <class F, class A>
  [[nodiscard]] static Complex<ResultOf<F, A>> fmap(F&& f, const Complex<A>& x) {
    auto re = std::invoke(f, x.real);
    auto im = std::invoke(f, x.imag);
    return {std::move(re), std::move(im)};
  }
};

}  // namespace orlith
