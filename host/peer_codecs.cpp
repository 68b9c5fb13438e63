// libpng and libjpeg-turbo readers, independent of the module's filters.
#include "host/peer_codecs.h"

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace kelv::host {
namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct JpegError {
  // Must stay the first member: libjpeg knows only the address of manager, and OnJpegError casts
  // it back to the whole JpegError.
  jpeg_error_mgr manager;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, and its default one ends the process. The text is
// formatted into JpegError before the jump, while the state it describes still exists.
void OnJpegError(j_common_ptr info) {
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  longjmp(error->back, 1);
}

// Reads with libpng; kept apart from the caller's C++ objects because of longjmp.
bool DecodePng(std::FILE* file, std::vector<uint16_t>& samples, uint32_t& width, uint32_t& height,
               std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_bytep> rows;
  // setjmp returns 0 when called directly; a later libpng error comes back here with a nonzero
  // value, and both structures are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "libpng failed";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  // The file's own depth, taken before the conversions below: 16 stays 16, and the smaller depths
  // all arrive as 8 bits per sample.
  const int depth = png_get_bit_depth(png, info);
  png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha only where the file supplies none, so with the two conversions above
  // every pixel has four samples in the order red, green, blue, alpha.
  png_set_add_alpha(png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  if (depth == 16) png_set_swap(png);  // little-endian samples
  // Applies the requested conversions to info, so it has to come before the row size is read: a
  // row of 10 pixels is then 40 bytes at 8 bits and 80 at 16.
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> pixels(rowBytes * height);
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  samples.resize(size_t{width} * height * 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    // After the swap the low byte comes first, so bytes 0x34, 0x12 give 0x1234. Multiplying an
    // 8-bit sample by 257 maps 0 to 0 and 255 to 65535.
    samples[i] = depth == 16 ? static_cast<uint16_t>(pixels[2 * i] | (pixels[2 * i + 1] << 8))
                             : static_cast<uint16_t>(pixels[i] * 257);
  }
  return true;
}

bool DecodeJpeg(std::FILE* file, std::vector<uint8_t>& samples, uint32_t& width, uint32_t& height,
                uint32_t& components, std::string& error) {
  jpeg_decompress_struct info;
  JpegError jerr;
  // The error handler and its jump target are set up before jpeg_create_decompress, because that
  // call can already report an error through them.
  info.err = jpeg_std_error(&jerr.manager);
  jerr.manager.error_exit = OnJpegError;
  if (setjmp(jerr.back)) {
    jpeg_destroy_decompress(&info);
    error = jerr.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // The output sizes and component count are settled by jpeg_start_decompress, so the buffer is
  // sized only after it.
  width = info.output_width;
  height = info.output_height;
  components = static_cast<uint32_t>(info.output_components);
  samples.resize(size_t{width} * height * components);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, which both moves this row pointer on and ends
    // the loop.
    JSAMPROW row = samples.data() + size_t{info.output_scanline} * width * components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool ReadPngWithLibpng(const std::string& path, Image& out, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::vector<uint16_t> samples;
  uint32_t width = 0, height = 0;
  if (!DecodePng(file.get(), samples, width, height, error)) {
    error = path + ": " + (error.empty() ? "not a PNG" : error);
    return false;
  }
  // Replaced only once decoding has succeeded, so a failed read leaves the caller's picture as it
  // was.
  out = Image(static_cast<int32_t>(width), static_cast<int32_t>(height));
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const uint16_t* s = &samples[i * 4];  // red, green, blue, alpha
    // Pixel64 is filled blue first, so red and blue change places.
    out.pixels[i] = Pixel64{s[2], s[1], s[0], s[3]};
  }
  return true;
}

bool ReadJpegWithLibjpeg(const std::string& path, Image& out, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::vector<uint8_t> samples;
  uint32_t width = 0, height = 0, components = 0;
  if (!DecodeJpeg(file.get(), samples, width, height, components, error)) {
    error = path + ": " + error;
    return false;
  }
  // JPEGs with four components, such as CMYK ones, are refused here, since the code below only
  // handles gray and red, green, blue.
  if (components != 1 && components != 3) {
    error = path + ": " + std::to_string(components) + " components";
    return false;
  }
  out = Image(static_cast<int32_t>(width), static_cast<int32_t>(height));
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const uint8_t* s = &samples[i * components];
    // A gray sample is repeated in all three colours.
    const uint8_t r = s[0], g = components == 3 ? s[1] : s[0], b = components == 3 ? s[2] : s[0];
    out.pixels[i] = Pixel64{Widen(b), Widen(g), Widen(r), 65535};
  }
  return true;
}

}  // namespace kelv::host
