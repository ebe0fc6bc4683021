/*
 * Describes the map to generic code as a data type with one constructor, fromList, kept in a
 * function-local static that both accessors share.
 */
#include "brelloc/data.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

const orlith::DataType& hashMapDataType() {
  static constinit orlith::BuiltOnce<orlith::DataType> dt;
  return dt.get([] {
    return orlith::DataType("Brelloc.HashMap.Internal.HashMap",
                            std::vector<orlith::ConstrSpec>{{"fromList", {}, orlith::Fixity::Prefix}});
  });
}

const orlith::Constr& fromListConstr() { return hashMapDataType().constrs().front(); }

}  // namespace brelloc
