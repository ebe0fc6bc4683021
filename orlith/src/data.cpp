// The reflection descriptors and the instances of the types the library fixes.
#include <string>
#include <utility>
#include <vector>

#include "orlith/generic/data.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/error.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {

// Gives types a descriptor that numbers their constructors from 1, and supplies the descriptors
// and constructor lookups for String, Bool and Unit. A descriptor passes its own address to each
// Constr it makes, so a constructor can lead back to its type. Bool and Unit pick their
// constructor from the descriptor by number, while String wraps the shown text in a primitive one.
DataType::DataType(std::string name, std::vector<ConstrSpec> constrs) : name_(std::move(name)), algebraic_(true) {
  constrs_.reserve(constrs.size());
  int i = 1;
  for (ConstrSpec& s : constrs) constrs_.push_back(Constr(std::move(s.name), std::move(s.fields), s.fixity, i++, this));
}

const Constr& DataType::indexConstr(int i) const {
  // Numbers start at 1, so with two constructors 1 and 2 are accepted while 0 and 3 throw, as does
  // any number on a non-algebraic type.
  if (!algebraic_ || i < 1 || i > static_cast<int>(constrs_.size())) {
    throw ErrorCall("indexConstr: no constructor " + std::to_string(i) + " in " + name_);
  }
  return constrs_[static_cast<std::size_t>(i - 1)];
}

int constrIndex(const Constr& c) {
  if (!c.isAlgebraic()) {
    throw errorAt("constrIndex is not supported for " + c.dataType().name() + ", as it is not an algebraic data type.",
                  platformPackage, reflectionModule, reflectionFile, 1, 1, 1);
  }
  return c.index_;
}

ErrorCall emptyOptionalError() {
  return ErrorCall("Maybe.fromJust: Nothing",
                   CallStack{{SrcLoc{"error", platformPackage, "Platform.Maybe", "./Platform/Maybe", 1, 1, 1, 1},
                              SrcLoc{"fromJust", platformPackage, reflectionModule, reflectionFile, 1, 1, 1, 1}}});
}

TypeRep Data<std::string>::typeRep() { return mkTyConApp(platformTyCon("String")); }
const DataType& Data<std::string>::dataTypeOf(const std::string&) {
  // constinit requires constant initialisation of the holder itself; the descriptor's strings and
  // vectors are left to the lambda given to get.
  static constinit BuiltOnce<DataType> dt;
  return dt.get([] { return DataType("Prelude.String"); });
}
Constr Data<std::string>::toConstr(const std::string& x) { return Constr::primitive(dataTypeOf(x), show(x)); }

TypeRep Data<bool>::typeRep() { return mkTyConApp(platformTyCon("Bool")); }
const DataType& Data<bool>::dataTypeOf(const bool&) {
  static constinit BuiltOnce<DataType> dt;
  // The order fixes the numbers: False is 1 and True is 2, which toConstr relies on.
  return dt.get([] { return DataType("Prelude.Bool", std::vector<ConstrSpec>{{"False", {}}, {"True", {}}}); });
}
Constr Data<bool>::toConstr(const bool& x) { return dataTypeOf(x).indexConstr(x ? 2 : 1); }

TypeRep Data<Unit>::typeRep() { return mkTyConApp(platformTyCon("()")); }
const DataType& Data<Unit>::dataTypeOf(const Unit&) {
  static constinit BuiltOnce<DataType> dt;
  return dt.get([] { return DataType("Prelude.()", std::vector<ConstrSpec>{{"()", {}}}); });
}
Constr Data<Unit>::toConstr(const Unit& x) { return dataTypeOf(x).indexConstr(1); }

}  // namespace orlith
