// The JPEG library's error manager with a non-local return.
#include "fileformats/jpeg/jpeg_library.h"

namespace kelv {
namespace {

[[noreturn]] void ExitToFilter(j_common_ptr library) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(library->err);
  library->err->format_message(library, manager->message);
  std::longjmp(manager->jump, 1);
}

void CountMessage(j_common_ptr library, int level) {
  // Level -1 is a warning (for example premature end of data); trace messages have
  // levels of 0 and up. Nothing is shown.
  if (level < 0) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(library->err);
    ++manager->warnings;
    ++library->err->num_warnings;
  }
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager* manager) {
  jpeg_error_mgr* library = jpeg_std_error(&manager->library);
  library->error_exit = &ExitToFilter;
  library->emit_message = &CountMessage;
  manager->warnings = 0;
  manager->message[0] = 0;
  return library;
}

}  // namespace kelv
