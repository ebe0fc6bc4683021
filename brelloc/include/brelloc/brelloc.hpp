#pragma once
#include "orlith/cxx20.hpp"
// Everything brelloc offers in one include: the lazy and strict map interfaces, the
// set, printed and parsed forms, reflection, deep evaluation and source rendering
// with the raw constructors that rendered source calls. Include the single headers
// instead to compile only what you use (see the header table in the README).
#include "brelloc/data.hpp"
#include "brelloc/hash_map.hpp"
#include "brelloc/hash_map_strict.hpp"
#include "brelloc/hash_set.hpp"
#include "brelloc/lift.hpp"
#include "brelloc/nfdata.hpp"
#include "brelloc/raw.hpp"
#include "brelloc/text.hpp"
