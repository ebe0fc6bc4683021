#pragma once
#include "orlith/cxx20.hpp"
// Everything of distrel: the capability, its providers and generic derivation.
#include "distrel/distributive.hpp"
#include "distrel/generic.hpp"
#include "distrel/instances.hpp"
#include "distrel/version.hpp"
