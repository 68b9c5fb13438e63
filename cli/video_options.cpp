// The movie compression options of `kelvane convert`.
#include "cli/video_options.h"

#include <cctype>

#include "win32/kelv_video.h"
#include "win32/vfw.h"

namespace kelv::cli {

// Parses both options into a handler and a quality, each starting at a value that stands for "not
// given", and then makes at most one call with the pair. Because both are parsed before that call,
// a bad quality leaves the compression unchanged even after a valid compressor. With neither
// option present nothing is set and the result is true.
bool TakeVideoCompression(Args& args, std::string& error) {
  std::string value;
  DWORD handler = 0;
  DWORD quality = 0xFFFFFFFFu;
  if (TakeOption(args, "--video-compressor", value, error)) {
    std::string upper;
    for (char c : value) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "DIB") {
      handler = mmioFOURCC('D', 'I', 'B', ' ');
    } else if (upper == "MJPG") {
      handler = mmioFOURCC('M', 'J', 'P', 'G');
    } else {
      error = "--video-compressor takes DIB (uncompressed) or MJPG, not '" + value + "'";
      return false;
    }
  }
  // A false TakeOption can mean absent or failed; only error tells which.
  if (!error.empty()) return false;
  if (TakeOption(args, "--video-quality", value, error)) {
    // Five digits keep n at 99999 or less, so the sum cannot overflow before the range check.
    bool digits = !value.empty() && value.size() <= 5;
    uint32_t n = 0;
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (!digits || n > 10000) {
      error = "--video-quality takes 0..10000, not '" + value + "'";
      return false;
    }
    quality = n;
  }
  if (!error.empty()) return false;
  if ((handler != 0 || quality != 0xFFFFFFFFu) && !KelvSetVideoCompression(handler, quality)) {
    error = "the movie compression could not be set";
    return false;
  }
  return true;
}

}  // namespace kelv::cli
