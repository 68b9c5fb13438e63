// The JPEG library as the JPEG filters use it: the standard error manager with the
// fatal-error handler replaced by a non-local return into the filter call.
//
// A filter call that starts library work sets the manager's jump point with setjmp
// before its first library call and keeps only objects constructed before that point
// (or plain values) alive across the library calls, so that the non-local return skips
// no destructor.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kelv {

struct JpegErrorManager {
  jpeg_error_mgr library;  // first, so that the library's pointer is the manager's
  std::jmp_buf jump;
  int warnings;
  // The last fatal message, formatted and kept, never shown.
  char message[JMSG_LENGTH_MAX];
};

// Fills the manager with the library's standard error routines, replacing the fatal
// handler (format the message, jump back) and the message output (warnings are counted
// and otherwise ignored). Returns the pointer to store in the library object's err.
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager* manager);

}  // namespace kelv
