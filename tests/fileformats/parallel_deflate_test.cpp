// The PNG export's banded compression: its row filters choose as libpng does, and the
// bands join into one zlib stream of the filtered rows, about as small as one serial
// stream, the same on any number of threads.
#include "fileformats/png/parallel_deflate.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace kelv {
namespace {

// A picture that filters and compresses like a photograph: smooth ramps, edges and some
// noise, so that every filter type wins on some rows.
std::vector<uint8_t> Picture(size_t rowBytes, uint32_t height, uint32_t seed) {
  // A seeded engine reduced with % rather than a distribution gives the same picture for the same
  // seed with any standard library, so a failing row can be reproduced.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(rowBytes * height);
  for (uint32_t y = 0; y < height; ++y) {
    // The kind is drawn once per row: a ramp, wide steps, a ramp with noise from 0 to 8, or pure
    // noise. Neighbouring rows often differ in kind, so the row above is not always a good
    // predictor and the filter choice has to change.
    const uint32_t kind = random() % 4;
    for (size_t i = 0; i < rowBytes; ++i) {
      uint32_t v = 0;
      switch (kind) {
        case 0:
          v = static_cast<uint32_t>(i * 3 + y);
          break;
        case 1:
          v = static_cast<uint32_t>((i / 7) * 40 + (y / 5) * 3);
          break;
        case 2:
          v = static_cast<uint32_t>(i + y * 2 + random() % 9);
          break;
        default:
          v = random();
          break;
      }
      // The cast keeps the low eight bits, so ramps wrap: kind 0 at i = 100, y = 0 gives 300,
      // stored as 44.
      bytes[y * rowBytes + i] = static_cast<uint8_t>(v);
    }
  }
  return bytes;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t size) {
  // One spare byte lets a stream that is one byte too long still inflate, so the surplus shows up
  // as a size difference in the caller's comparison.
  std::vector<uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  // zlib returns Z_OK only for a complete stream whose Adler-32 matches. The length goes in as the
  // capacity and comes back as the count produced. EXPECT is used because ASSERT cannot return
  // from a function that yields a value.
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())),
            Z_OK);
  out.resize(length);
  return out;
}

// libpng's filtered rows for a picture: the image data of a file it writes with the
// export's filters, inflated.
std::vector<uint8_t> LibpngFilteredRows(const std::vector<uint8_t>& bytes, uint32_t width,
                                        uint32_t height, int colorType, int depth) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A lambda without captures converts to the plain function pointer libpng takes, so the output
  // vector has to travel as the io pointer.
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, size_t length) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  // These must be the filters FilterPngRow chooses among, or the two sides could pick differently.
  // Naming them also matters for palette pictures, which libpng leaves unfiltered by default.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_PAETH);
  png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette picture cannot be written without a PLTE chunk. Its colours may all be black, since
  // only the indices are compared; the entry count follows the depth, 16 for depth 4.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[256] = {};
    png_set_PLTE(png, info, palette, 1 << depth);
  }
  png_write_info(png, info);
  const size_t rowBytes = bytes.size() / height;
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, bytes.data() + y * rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::vector<uint8_t> stream;
  // Chunks follow the 8-byte signature, each with 4 bytes of length, 4 of type, the data and a
  // 4-byte CRC, hence 12 + length. IHDR at 8 holds 13 bytes, so the next chunk starts at 33. The
  // zlib stream may be split over several IDAT chunks, so their data is joined before inflating.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length =
        (uint32_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      stream.insert(stream.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  return Inflate(stream, (rowBytes + 1) * height);
}

std::vector<uint8_t> OurFilteredRows(const std::vector<uint8_t>& bytes, size_t rowBytes,
                                     uint32_t height, uint32_t bytesPerPixel) {
  // Each output row has one extra byte in front for the filter type. The 0xBD fill makes bytes the
  // filter leaves unwritten stand out.
  std::vector<uint8_t> out((rowBytes + 1) * height, 0xBD);
  const std::vector<uint8_t> zero(rowBytes, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // PNG defines the row above the first one as zeros, so row 0 gets a zero row instead of a
    // pointer before the picture.
    FilterPngRow(bytes.data() + y * rowBytes, y ? bytes.data() + (y - 1) * rowBytes : zero.data(),
                 rowBytes, bytesPerPixel, out.data() + y * (rowBytes + 1));
  }
  return out;
}

TEST(PngFilters, ChooseAsLibpngDoes) {
  struct Case {
    int colorType;
    int depth;
    uint32_t channels;
  } cases[] = {{PNG_COLOR_TYPE_RGB, 8, 3},        {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
               {PNG_COLOR_TYPE_RGB_ALPHA, 16, 4}, {PNG_COLOR_TYPE_PALETTE, 8, 1},
               {PNG_COLOR_TYPE_PALETTE, 4, 1},    {PNG_COLOR_TYPE_PALETTE, 1, 1}};
  uint32_t seed = 3;
  for (const auto& test : cases) {
    const uint32_t width = 37, height = 40;
    // Rounded up to whole bytes: 37 pixels of depth 4 are 148 bits, so 19 bytes, and of depth 1
    // they take 5. The odd width makes the last byte a partial one.
    const size_t rowBytes = (size_t{width} * test.channels * test.depth + 7) / 8;
    // Filters look back by whole bytes, at least one: depth 4 would give 4 / 8 = 0 and becomes 1,
    // while 16-bit RGBA gives 8.
    const uint32_t bpp = std::max(1u, test.channels * test.depth / 8);
    const auto bytes = Picture(rowBytes, height, ++seed);
    const auto ours = OurFilteredRows(bytes, rowBytes, height, bpp);
    const auto theirs = LibpngFilteredRows(bytes, width, height, test.colorType, test.depth);
    ASSERT_EQ(ours.size(), theirs.size());
    for (uint32_t y = 0; y < height; ++y) {
      const auto row = ours.begin() + y * (rowBytes + 1);
      ASSERT_TRUE(std::equal(row, row + rowBytes + 1, theirs.begin() + y * (rowBytes + 1)))
          << "depth " << test.depth << " channels " << test.channels << " row " << y << ": type "
          << int(*row) << ", libpng " << int(theirs[y * (rowBytes + 1)]);
    }
  }
}

TEST(PngBands, JoinIntoOneStreamOfTheFilteredRows) {
  PngBands layout;
  layout.rowBytes = 4 * 1000;
  layout.height = 700;
  layout.bytesPerPixel = 4;
  // With 50 rows per interval and 4001 filtered bytes per row, five intervals make 1,000,250
  // bytes, short of 1,048,576, so a band takes six. The 700 rows split into 300, 300 and 100.
  ASSERT_EQ(PngBandRows(layout), 300u);  // whole flush intervals of at least 1 MB: 3 bands
  const auto bytes = Picture(layout.rowBytes, layout.height, 11);
  const PngRowSource rows = [&](uint32_t y, uint8_t* out) {
    std::memcpy(out, bytes.data() + y * layout.rowBytes, layout.rowBytes);
  };
  const auto filtered = OurFilteredRows(bytes, layout.rowBytes, layout.height, 4);

  std::vector<uint8_t> one, four;
  ASSERT_TRUE(DeflatePngRows(layout, rows, 1, &one));
  ASSERT_TRUE(DeflatePngRows(layout, rows, 4, &four));
  EXPECT_EQ(one, four);
  // Inflating one stream is enough, as the check before has shown that both are equal.
  EXPECT_EQ(Inflate(one, filtered.size()), filtered);  // header and Adler-32 checked too

  // One serial stream of the same rows, flushed as often, as the library makes it.
  z_stream s{};
  ASSERT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 15, 8, Z_FILTERED), Z_OK);
  // deflateBound does not allow for the bytes that sync flushes add, so there is extra room for
  // the 13 flushes of this loop.
  std::vector<uint8_t> serial(deflateBound(&s, static_cast<uLong>(filtered.size())) + 4096);
  s.next_out = serial.data();
  s.avail_out = static_cast<uInt>(serial.size());
  const size_t interval = 50 * (layout.rowBytes + 1);
  for (size_t at = 0; at < filtered.size(); at += interval) {
    s.next_in = const_cast<Bytef*>(filtered.data() + at);
    s.avail_in = static_cast<uInt>(std::min(interval, filtered.size() - at));
    // The last interval finishes the stream and the others end in a sync flush. The serial stream
    // thus pays the same flushing cost as the banded one, which keeps the 1% size limit below a
    // fair comparison.
    deflate(&s, at + interval >= filtered.size() ? Z_FINISH : Z_SYNC_FLUSH);
  }
  const size_t serialSize = s.total_out;
  deflateEnd(&s);
  EXPECT_LT(static_cast<double>(one.size()), serialSize * 1.01) << serialSize;
}

}  // namespace
}  // namespace kelv
