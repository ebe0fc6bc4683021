#pragma once
#include "orlith/cxx20.hpp"
// The generic view of plain types: a struct described by its fields, a
// `std::variant` of described alternatives (a sum, in index order), and the empty
// type `Void` (no alternatives). `from` gives a view of a value without copying:
//
//   Fields<T, Lo, Hi>  fields Lo..Hi-1 of a described struct T (by reference)
//                      one field: that field (as `K1`); none: a constructor
//                      without fields (as `U1`)
//   Alts<T, Lo, Hi>    alternatives Lo..Hi-1 of a variant T; none: no values (`V1`)
//
// Describing a struct:
//
//   template <> struct orlith::Describe<Point> {
//     static constexpr auto fields = std::make_tuple(&Point::x, &Point::y);
//   };
//
// An empty struct describes itself with `std::make_tuple()`.
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <variant>

#include "orlith/value/unit.hpp"

namespace orlith {

template <class T>
struct Describe;

template <class T>
struct TypeTag {
  using type = T;
};

template <class T>
concept DescribedStruct = requires { Describe<T>::fields; };

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
concept GenericType = DescribedStruct<T> || IsVariant<T>::value || std::is_same_v<T, Void>;

template <class T>
[[nodiscard]] constexpr std::size_t fieldCount() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(Describe<T>::fields)>>;
}

// The type of field I of a described struct.
template <class T, std::size_t I>
using FieldType =
    std::remove_cvref_t<decltype(std::declval<const T&>().*std::get<I>(Describe<T>::fields))>;

template <class T, std::size_t I>
[[nodiscard]] const FieldType<T, I>& field(const T& t) noexcept {
  return t.*std::get<I>(Describe<T>::fields);
}

template <class T, std::size_t Lo, std::size_t Hi>
struct Fields {
  const T* value;
  static constexpr std::size_t size = Hi - Lo;
};

template <class T, std::size_t Lo, std::size_t Hi>
struct Alts {
  const T* value;
  static constexpr std::size_t size = Hi - Lo;
};

template <class T>
struct IsFields : std::false_type {};
template <class T, std::size_t Lo, std::size_t Hi>
struct IsFields<Fields<T, Lo, Hi>> : std::true_type {};
template <class T>
struct IsAlts : std::false_type {};
template <class T, std::size_t Lo, std::size_t Hi>
struct IsAlts<Alts<T, Lo, Hi>> : std::true_type {};

template <class T>
[[nodiscard]] constexpr std::size_t alternativeCount() {
  if constexpr (std::is_same_v<T, Void>) {
    return 0;
  } else {
    return std::variant_size_v<T>;
  }
}

// The view of a whole value.
template <GenericType T>
[[nodiscard]] auto from(const T& t) noexcept {
  if constexpr (DescribedStruct<T>) {
    return Fields<T, 0, fieldCount<T>()>{&t};
  } else {
    return Alts<T, 0, alternativeCount<T>()>{&t};
  }
}

template <GenericType T>
using RepView = decltype(from(std::declval<const T&>()));

}  // namespace orlith
