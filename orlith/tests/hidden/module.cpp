/*
 * Forwards to the library's header templates, so their code is instantiated inside this module.
 */
#include "module.hpp"

namespace hidden_module {

int force(const orlith::Lazy<int>& x) { return x.force(); }

orlith::Constr constrOf(const std::optional<int>& x) { return orlith::toConstr(x); }
orlith::Constr constrOf(int x) { return orlith::toConstr(x); }

}  // namespace hidden_module
