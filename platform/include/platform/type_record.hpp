#pragma once
// Run-time type records: the name of a type, capability or constructor with the
// module and the package that define it, known at compile time.
//
//   TypeRecordOf<T>::value         the record of type or capability T
//   ConstructorRecordOf<T>::value  the record of T's constructor (its name starts with an apostrophe)
#include <string_view>

namespace platform {

struct TypeRecord {
  std::string_view name;
  std::string_view module;
  std::string_view package;
  friend constexpr bool operator==(const TypeRecord&, const TypeRecord&) = default;
};

template <class T>
struct TypeRecordOf;
template <class T>
struct ConstructorRecordOf;

template <class T>
constexpr TypeRecord typeRecord() {
  return TypeRecordOf<T>::value;
}
template <class T>
constexpr TypeRecord constructorRecord() {
  return ConstructorRecordOf<T>::value;
}

template <class T>
concept HasTypeRecord = requires { TypeRecordOf<T>::value; };

}  // namespace platform
