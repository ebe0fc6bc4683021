#include "brelloc/hash_set.hpp"

namespace brelloc {

const platform::DataType& hashSetDataType() {
  static const platform::DataType dt("Brelloc.HashSet.Internal.HashSet", {{"fromList", {}, platform::Fixity::Prefix}});
  return dt;
}

const platform::Constr& hashSetFromListConstr() { return hashSetDataType().constrs().front(); }

namespace internal {
platform::ErrorCall setGunfoldError() {
  return platform::errorAt("gunfold", packageId, "Brelloc.HashSet.Internal", "./Brelloc/HashSet/Internal", 234, 14, 19);
}
}  // namespace internal

}  // namespace brelloc
