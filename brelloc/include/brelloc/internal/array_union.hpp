#pragma once
// Union of two arrays of the array module laid out by bitmaps. Kept apart from the
// map's union so that the map's headers do not pull in the array module.
#include <bit>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "brelloc/internal/array.hpp"
#include "brelloc/internal/node.hpp"

namespace brelloc {

// unionArrayBy: merges two arrays laid out by the bitmaps b1 and b2 (ascending bit
// order); a bit in both stores f(x1, x2), evaluated at once. Contract: a1 has
// popcount(b1) slots and a2 popcount(b2) (checked in debug builds).
// f: (const Elem<T>&, const Elem<T>&) -> T or Elem<T>.
template <class T, class F>
[[nodiscard]] internal::array::Array<T> unionArrayBy(F f, internal::Bitmap b1, internal::Bitmap b2,
                                       const internal::array::Array<T>& a1, const internal::array::Array<T>& a2) {
  assert(a1.size() == std::popcount(b1) && a2.size() == std::popcount(b2));
  const internal::Bitmap b = b1 | b2;
  internal::array::MArray<T> out = internal::array::new_<T>(std::popcount(b));
  std::int64_t i = 0, i1 = 0, i2 = 0;
  for (internal::Bitmap rest = b; rest != 0; rest &= rest - 1, ++i) {
    const internal::Bitmap m = rest & (~rest + 1);
    if ((b1 & m) && (b2 & m)) {
      auto r = f(a1[i1++], a2[i2++]);
      if constexpr (std::is_same_v<decltype(r), internal::array::Elem<T>>) {
        r.force();
        out[i] = std::move(r);
      } else {
        out[i] = internal::array::Elem<T>::value(T(std::move(r)));
      }
    } else if (b1 & m) {
      out[i] = a1[i1++];
    } else {
      out[i] = a2[i2++];
    }
  }
  return out.freeze();
}

}  // namespace brelloc
