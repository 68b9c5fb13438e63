// PNG reading and writing of host images with libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "host/image.h"
#include "host/output_file.h"

namespace kelv::host {

bool ReadPngImage(const std::string& path, Image& out, std::string& error) {
  png_image png;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // 8-bit sRGB channels; the simplified reader's 16-bit format is linear light, which
  // would change the values.
  png.format = PNG_FORMAT_BGRA;
  // The size follows from the format set just above and the dimensions read from the header: four
  // bytes per pixel.
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(png));
  // The zero stride asks for rows packed without gaps, top row first, which lets the loop below
  // treat the buffer as one run of pixels.
  if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  out = Image(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height));
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const uint8_t* p = &buffer[i * 4];
    // The bytes lie in the order blue, green, red, alpha, as the fields of Pixel64 do. Multiplying
    // by 257 maps 255 to 65535 and 128 to 32896.
    out.pixels[i] = Pixel64{Widen(p[0]), Widen(p[1]), Widen(p[2]), Widen(p[3])};
  }
  return true;
}

bool WritePngImage(const std::string& path, const Image& image, std::string& error) {
  // A picture without pixels is refused before the signed sizes are cast to libpng's unsigned
  // ones.
  if (image.empty()) {
    error = path + ": empty image";
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  // Pictures written for looking at favour speed over size.
  png.flags |= PNG_IMAGE_FLAG_FAST;
  bool ok = false;
  {
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> buffer(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const Pixel64& p = image.pixels[i];
      // Narrow undoes Widen exactly: 32896 becomes 128 again. Other 16-bit values are rounded, so
      // they lose precision in the file.
      buffer[i * 4 + 0] = Narrow(p.blue);
      buffer[i * 4 + 1] = Narrow(p.green);
      buffer[i * 4 + 2] = Narrow(p.red);
      buffer[i * 4 + 3] = Narrow(p.alpha);
    }
    // The callback writes to the temporary name it is handed, but its message names path, the file
    // the caller asked for. buffer and png must outlive this call, since the callback captures
    // them by reference.
    ok = WriteOutput(
        path,
        [&](const std::string& temporary, std::string& message) {
          if (png_image_write_to_file(&png, temporary.c_str(), 0, buffer.data(), 0, nullptr))
            return true;
          message = path + ": " + png.message;
          return false;
        },
        error);
  }
  return ok;
}

}  // namespace kelv::host
