// libpng structures with quiet error routines.
#include "fileformats/png/png_library.h"

namespace kelv {
namespace {

// Errors end the library work; neither errors nor warnings are shown.
[[noreturn]] void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

png_structp CreatePngReadStruct() {
  return png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
}

png_structp CreatePngWriteStruct() {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
}

}  // namespace kelv
