#pragma once
// Everything the library exports.
#include "taskarn/byte_streams.hpp"
#include "taskarn/config.hpp"
#include "taskarn/exceptions.hpp"
#include "taskarn/handle.hpp"
#include "taskarn/paths.hpp"
#include "taskarn/process.hpp"
#include "taskarn/runners.hpp"
#include "taskarn/stm.hpp"
#include "taskarn/stream_settings.hpp"
#include "taskarn/types.hpp"
