/*
 * Describes the set to generic code as a data type whose one constructor is fromList, and builds
 * the error for a failed gunfold.
 */
#include "brelloc/data.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

const orlith::DataType& hashSetDataType() {
  static constinit orlith::BuiltOnce<orlith::DataType> dt;
  return dt.get([] {
    return orlith::DataType("Brelloc.HashSet.Internal.HashSet",
                            std::vector<orlith::ConstrSpec>{{"fromList", {}, orlith::Fixity::Prefix}});
  });
}

// front() is valid because the type is built with exactly one constructor.
const orlith::Constr& hashSetFromListConstr() { return hashSetDataType().constrs().front(); }

namespace internal {
orlith::ErrorCall setGunfoldError() {
  return orlith::errorAt("gunfold", packageId, "Brelloc.HashSet.Internal", "./Brelloc/HashSet/Internal", 234, 14, 19);
}
}  // namespace internal

}  // namespace brelloc
