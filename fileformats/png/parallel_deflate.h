// The compression stage of the PNG export for large pictures: rows filtered and deflated
// in bands on every core into one zlib stream, each band primed with the 32 KB before it
// as a preset dictionary and ended with a sync flush, so that the bands join into one
// stream as if one compressor had made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelv {

// The filter types the export offers, as the PNG filter type bytes: none, sub, Paeth.
enum PngFilterType : uint8_t { kPngFilterNone = 0, kPngFilterSub = 1, kPngFilterPaeth = 4 };

// Filters one row as the reference library chooses among none, sub and Paeth: the type
// whose bytes, each read as a signed magnitude (v below 128 counts v, else 256 - v), sum
// least, the earlier type on a tie. `previous` is the row above (all zero for the
// first), `bytesPerPixel` the filters' unit (1 for depths below 8 bits). Writes the type
// byte and the filtered bytes to out (rowBytes + 1 bytes).
void FilterPngRow(const uint8_t* row, const uint8_t* previous, size_t rowBytes,
                  uint32_t bytesPerPixel, uint8_t* out);

// One row of the picture in the file's byte order: row y (0 = top) into out.
using PngRowSource = std::function<void(uint32_t y, uint8_t* out)>;

struct PngBands {
  size_t rowBytes = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 1;
  // Rows between sync flushes; bands are whole multiples of it.
  uint32_t flushRows = 50;
  // Compression level, 0..9.
  int level = 9;
};

// Rows per band for a picture: whole flush intervals, about a megabyte of filtered
// bytes or more, so that a band compresses as well as one long stream does.
uint32_t PngBandRows(const PngBands& layout);

// Filters every row and deflates the result in bands on up to `threads` threads (0: one
// per processor) into one zlib stream (header, deflate data, Adler-32), appended to out.
// False when a compressor cannot be made (out of memory).
bool DeflatePngRows(const PngBands& layout, const PngRowSource& rows, unsigned threads,
                    std::vector<uint8_t>* out);

}  // namespace kelv
