// Builds small PNG files byte by byte for the import tests: chunks with their CRCs and
// image data as stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::test {

// Assembles a PNG in memory: the constructor writes the signature and IHDR, Chunk and Image append
// in call order and return the builder for chaining, and Finish adds IEND, so it comes last. Crc32
// works bit by bit without a table, and an earlier result passed as crc carries the sum on.
// FindChunk goes the other way and walks a file from chunk to chunk. Rows are not compared with
// the header, so the caller has to match them to the size and depth.
inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

class PngBuilder {
 public:
  PngBuilder(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
             uint8_t interlace = 0)
      : bytes_{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} {
    std::vector<uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, interlace});
    Chunk("IHDR", ihdr);
  }
  PngBuilder& Chunk(const std::string& type, const std::vector<uint8_t>& data) {
    Put32(bytes_, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, hence the separate body.
    std::vector<uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    Put32(bytes_, Crc32(body.data(), body.size()));
    return *this;
  }
  // rows: raw scanlines without filter bytes (each gets filter type 0).
  PngBuilder& Image(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
      raw.push_back(0);
      raw.insert(raw.end(), row.begin(), row.end());
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // A stored block holds at most 65,535 bytes because its length has 16 bits: 70,000 bytes
    // become blocks of 65,535 and 4,465, the second marked final. The loop runs once even without
    // data, since the stream needs a final block.
    do {
      const size_t n = std::min<size_t>(65535, raw.size() - at);
      z.push_back(at + n == raw.size() ? 1 : 0);
      z.push_back(static_cast<uint8_t>(n));
      z.push_back(static_cast<uint8_t>(n >> 8));
      z.push_back(static_cast<uint8_t>(~n));
      z.push_back(static_cast<uint8_t>(~n >> 8));
      z.insert(z.end(), raw.begin() + static_cast<long>(at),
               raw.begin() + static_cast<long>(at + n));
      at += n;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes, filter bytes included: the bytes 0, 1 give a = 2 and b
    // = 3, stored as 0x00030002.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return Chunk("IDAT", z);
  }
  std::vector<uint8_t> Finish() {
    Chunk("IEND", {});
    return bytes_;
  }
  static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Finds a chunk's data in a PNG file; empty when absent.
inline std::vector<uint8_t> FindChunk(const std::vector<uint8_t>& png, const std::string& type) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length =
        (uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (std::string(png.begin() + static_cast<long>(at + 4),
                    png.begin() + static_cast<long>(at + 8)) == type) {
      return std::vector<uint8_t>(png.begin() + static_cast<long>(at + 8),
                                  png.begin() + static_cast<long>(at + 8 + length));
    }
    // Length, type and CRC add 12 bytes to the data, so after a 13-byte IHDR at 8 the next chunk
    // starts at 33.
    at += 12 + length;
  }
  return {};
}

}  // namespace kelv::test
