#pragma once
#include "orlith/cxx20.hpp"
// The map's equality: part of <brelloc/hash_map.hpp>, which this header includes.
#include "brelloc/hash_map.hpp"
