#include "brelloc/data.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

const orlith::DataType& hashMapDataType() {
  static const orlith::NeverDestroyed<orlith::DataType> dt(
      "Brelloc.HashMap.Internal.HashMap", std::vector<orlith::ConstrSpec>{{"fromList", {}, orlith::Fixity::Prefix}});
  return *dt;
}

const orlith::Constr& fromListConstr() { return hashMapDataType().constrs().front(); }

}  // namespace brelloc
