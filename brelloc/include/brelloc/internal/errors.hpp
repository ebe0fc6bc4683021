#pragma once
// The errors the map raises, with the call-stack records it documents.
#include "orlith/value/error.hpp"

namespace brelloc::internal {

// Package identifier named in call-stack records and rendered names.
extern const char* const packageId;

orlith::ErrorCall undefinedElementError();
// A missing key in `at`; the record is the caller's with one entry on top, or the
// caller's frozen record unchanged.
orlith::ErrorCall keyNotFoundError(const orlith::CallStack& caller, bool frozen);
orlith::ErrorCall testBottomError();
orlith::ErrorCall bogusError();

}  // namespace brelloc::internal

namespace brelloc::internal {
// `gunfold` asked for a constructor other than "fromList".
orlith::ErrorCall gunfoldError();
}  // namespace brelloc::internal
