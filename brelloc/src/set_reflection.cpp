#include "brelloc/data.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

const orlith::DataType& hashSetDataType() {
  static const orlith::NeverDestroyed<orlith::DataType> dt(
      "Brelloc.HashSet.Internal.HashSet", std::vector<orlith::ConstrSpec>{{"fromList", {}, orlith::Fixity::Prefix}});
  return *dt;
}

const orlith::Constr& hashSetFromListConstr() { return hashSetDataType().constrs().front(); }

namespace internal {
orlith::ErrorCall setGunfoldError() {
  return orlith::errorAt("gunfold", packageId, "Brelloc.HashSet.Internal", "./Brelloc/HashSet/Internal", 234, 14, 19);
}
}  // namespace internal

}  // namespace brelloc
