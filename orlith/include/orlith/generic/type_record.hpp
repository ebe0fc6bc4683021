#pragma once
#include "orlith/cxx20.hpp"
// Type records, in two forms:
//   - compile-time records: the name of a type, capability or constructor with the
//     module and the package that define it;
//       TypeRecordOf<T>::value         the record of type or capability T
//       ConstructorRecordOf<T>::value  the record of T's constructor (its name starts with an apostrophe)
//   - run-time type representations: a type constructor (`TyCon`: name, module,
//     package, number of type parameters) applied to the representations of its
//     arguments, compared structurally; `TypeRep::show()` prints it as
//     "Con Arg1 (Con2 Arg)".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlith {

struct TypeRecord {
  std::string_view name;
  std::string_view module;
  std::string_view package;
  [[nodiscard]] friend constexpr bool operator==(const TypeRecord&, const TypeRecord&) = default;
};

template <class T>
struct TypeRecordOf;
template <class T>
struct ConstructorRecordOf;

template <class T>
[[nodiscard]] constexpr TypeRecord typeRecord() {
  return TypeRecordOf<T>::value;
}
template <class T>
[[nodiscard]] constexpr TypeRecord constructorRecord() {
  return ConstructorRecordOf<T>::value;
}

template <class T>
concept HasTypeRecord = requires { TypeRecordOf<T>::value; };

struct TyCon {
  std::string name;
  std::string module;
  std::string package;
  int arity = 0;

  [[nodiscard]] friend bool operator==(const TyCon&, const TyCon&) = default;
};

struct TypeRep {
  TyCon con;
  std::vector<TypeRep> args;

  [[nodiscard]] friend bool operator==(const TypeRep&, const TypeRep&) = default;

  [[nodiscard]] std::string show() const {
    std::string out = con.name;
    for (const TypeRep& a : args) {
      out += ' ';
      out += a.args.empty() ? a.show() : "(" + a.show() + ")";
    }
    return out;
  }
};

[[nodiscard]] inline TypeRep mkTyConApp(TyCon con, std::vector<TypeRep> args = {}) { return TypeRep{std::move(con), std::move(args)}; }

// The module and package of the platform's own types.
inline constexpr const char* platformPackage = "platform";
inline constexpr const char* platformTypesModule = "Platform.Types";

[[nodiscard]] inline TyCon platformTyCon(std::string name, int arity = 0) {
  return TyCon{std::move(name), platformTypesModule, platformPackage, arity};
}

}  // namespace orlith
