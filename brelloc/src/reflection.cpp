#include "brelloc/data.hpp"

namespace brelloc {

const orlith::DataType& hashMapDataType() {
  static const orlith::DataType dt("Brelloc.HashMap.Internal.HashMap", {{"fromList", {}, orlith::Fixity::Prefix}});
  return dt;
}

const orlith::Constr& fromListConstr() { return hashMapDataType().constrs().front(); }

}  // namespace brelloc
