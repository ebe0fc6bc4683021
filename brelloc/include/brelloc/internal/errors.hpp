#pragma once
// The errors the map raises, with the call-stack records it documents.
#include "platform/error.hpp"

namespace brelloc::internal {

// Package identifier named in call-stack records and rendered names.
extern const char* const packageId;

platform::ErrorCall undefinedElementError();
// A missing key in `at`; the record is the caller's with one entry on top, or the
// caller's frozen record unchanged.
platform::ErrorCall keyNotFoundError(const platform::CallStack& caller, bool frozen);
platform::ErrorCall testBottomError();
platform::ErrorCall bogusError();

}  // namespace brelloc::internal

namespace brelloc::internal {
// `gunfold` asked for a constructor other than "fromList".
platform::ErrorCall gunfoldError();
}  // namespace brelloc::internal
