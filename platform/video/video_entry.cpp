// The video library's one exported function: the calls the platform makes into it.
#include "avi/video_calls.h"
#include "video/avi_internal.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const kelv::avi::VideoCalls kCalls = {
    kelv::avi::OpenFile,     kelv::avi::GetStream, kelv::avi::IsFileStream,
    kelv::avi::GetFrameOpen, kelv::avi::GetFrame,  kelv::avi::Save,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const kelv::avi::VideoCalls* KelvVideoCalls() {
  // The libraries print nothing of their own: failures come back as status values.
  av_log_set_level(AV_LOG_QUIET);
  return &kCalls;
}
