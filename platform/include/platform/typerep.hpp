#pragma once
// Type representations: a type constructor record (name, module, package, number
// of type parameters) applied to the representations of its arguments, compared
// structurally. `TypeRep::show()` prints it as "Con Arg1 (Con2 Arg)".
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TyCon {
  std::string name;
  std::string module;
  std::string package;
  int arity = 0;

  friend bool operator==(const TyCon&, const TyCon&) = default;
};

struct TypeRep {
  TyCon con;
  std::vector<TypeRep> args;

  friend bool operator==(const TypeRep&, const TypeRep&) = default;

  std::string show() const {
    std::string out = con.name;
    for (const TypeRep& a : args) {
      out += ' ';
      out += a.args.empty() ? a.show() : "(" + a.show() + ")";
    }
    return out;
  }
};

inline TypeRep mkTyConApp(TyCon con, std::vector<TypeRep> args = {}) { return TypeRep{std::move(con), std::move(args)}; }

// The module and package of the platform's own types.
inline constexpr const char* platformPackage = "platform";
inline constexpr const char* platformTypesModule = "Platform.Types";

inline TyCon platformTyCon(std::string name, int arity = 0) {
  return TyCon{std::move(name), platformTypesModule, platformPackage, arity};
}

}  // namespace platform
