#include "module.hpp"

namespace hidden_module {

int force(const orlith::Lazy<int>& x) { return x.force(); }

}  // namespace hidden_module
