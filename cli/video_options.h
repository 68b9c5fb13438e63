// The options of `kelvane convert` that choose how movie frames are compressed.
#pragma once

#include <string>

#include "cli/command.h"

namespace kelv::cli {

// Takes "--video-compressor DIB|MJPG" and "--video-quality 0..10000" from args and makes
// them the compression of every movie this process writes; the user's registry keeps
// its own choice. False with error set for a missing or unknown value.
bool TakeVideoCompression(Args& args, std::string& error);

}  // namespace kelv::cli
