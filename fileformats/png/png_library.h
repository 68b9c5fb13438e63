// libpng as the PNG filters use it: the installed library's own version string and
// error routines that return (non-locally) into the filter call without printing.
//
// A filter call sets the jump point with setjmp(png_jmpbuf(png)) before its first
// library call on that structure and keeps only objects constructed before that point
// (or plain values) alive across the library calls.
#pragma once

#include <png.h>

namespace kelv {

// Read and write structures with the quiet error routines; null when the library
// cannot make one.
png_structp CreatePngReadStruct();
png_structp CreatePngWriteStruct();

}  // namespace kelv
