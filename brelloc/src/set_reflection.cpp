#include "brelloc/data.hpp"

namespace brelloc {

const orlith::DataType& hashSetDataType() {
  static const orlith::DataType dt("Brelloc.HashSet.Internal.HashSet", {{"fromList", {}, orlith::Fixity::Prefix}});
  return dt;
}

const orlith::Constr& hashSetFromListConstr() { return hashSetDataType().constrs().front(); }

namespace internal {
orlith::ErrorCall setGunfoldError() {
  return orlith::errorAt("gunfold", packageId, "Brelloc.HashSet.Internal", "./Brelloc/HashSet/Internal", 234, 14, 19);
}
}  // namespace internal

}  // namespace brelloc
