// libpng structures with quiet error routines.
#include "fileformats/png/png_library.h"

namespace kelv {
namespace {

constexpr png_uint_32 kMaxPngSide = 65535;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxStoredChunks = 64;

// Errors end the library work; neither errors nor warnings are shown.
[[noreturn]] void QuietError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

png_structp CreatePngReadStruct() {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
  if (!png) return nullptr;
  // What a file can make the library allocate stays bounded: sides the host could hold,
  // one chunk (an ICC profile, once inflated) of at most kMaxChunkBytes, and few stored
  // ancillary chunks. Text and suggested palettes are never read, so they are skipped
  // unread: each would otherwise be inflated and kept until the file closes.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxStoredChunks);
  static const png_byte kSkipped[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0,
                                      'i', 'T', 'X', 't', 0, 's', 'P', 'L', 'T', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 4);
  return png;
}

png_structp CreatePngWriteStruct() {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
}

}  // namespace kelv
