#include "brelloc/data.hpp"

namespace brelloc {

const platform::DataType& hashMapDataType() {
  static const platform::DataType dt("Brelloc.HashMap.Internal.HashMap", {{"fromList", {}, platform::Fixity::Prefix}});
  return dt;
}

const platform::Constr& fromListConstr() { return hashMapDataType().constrs().front(); }

}  // namespace brelloc
