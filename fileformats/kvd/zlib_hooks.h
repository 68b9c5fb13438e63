// The zlib hooks of the native document filters: payloads of 512 bytes or more are
// stored as zlib streams (one-call compression at the default level).
#pragma once

#include "fileformats/kvd/record_file.h"

namespace kelv {

// Payloads shorter than this are stored as they are.
constexpr int32_t kMinCompressedPayload = 512;

// The one hooks object; it holds no state.
const RecordHooks& ZlibRecordHooks();

}  // namespace kelv
