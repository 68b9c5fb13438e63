// PNG encoding into a string with libpng.
#include "host/studio/png_bytes.h"

#include <png.h>

#include <vector>

namespace kelv::host::studio {
namespace {

// Encodes pictures as 8-bit RGBA PNG held in a string. PngOfImage and PngOfArgb each repack their
// pixels into red, green, blue and alpha bytes and pass them to Encode, which runs EncodeInto and
// turns a failure into an empty string. libpng writes through Append, which finds the output
// string in the io pointer.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Given a null flush function, libpng would use its own, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// rows: width * 4 bytes each, RGBA. Kept apart from its callers so that nothing but
// libpng's own structures lives across the setjmp.
bool EncodeInto(const uint8_t* rgba, int width, int height, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error inside libpng jumps back to here with a nonzero value. What was written to out by
  // then stays there, and Encode drops it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Append, NoFlush);
  // Pictures for the screen: speed counts more than size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Row 1 of a picture 180 wide starts at byte 720. Widening y first makes the whole product
    // size_t instead of int.
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string Encode(const std::vector<uint8_t>& rgba, int width, int height) {
  std::string out;
  if (width <= 0 || height <= 0 || !EncodeInto(rgba.data(), width, height, &out)) return {};
  return out;
}

}  // namespace

std::string PngOfImage(const Image& image) {
  // The image must hold at least width * height pixels, because EncodeInto reads that many.
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Pixel64& p = image.pixels[i];
    rgba[i * 4 + 0] = Narrow(p.red);
    rgba[i * 4 + 1] = Narrow(p.green);
    rgba[i * 4 + 2] = Narrow(p.blue);
    rgba[i * 4 + 3] = Narrow(p.alpha);
  }
  return Encode(rgba, image.width, image.height);
}

std::string PngOfArgb(const uint32_t* pixels, int width, int height) {
  // A negative side counts as 0, so it cannot turn into a huge size; Encode then answers with an
  // empty string.
  const size_t count = static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    // Alpha is in the top byte: 0x80FF4000 becomes the bytes FF, 40, 00, 80.
    const uint32_t p = pixels[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return Encode(rgba, width, height);
}

}  // namespace kelv::host::studio
