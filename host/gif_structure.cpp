// Walking the blocks of a GIF file for inspection.
#include "host/gif_structure.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kelv::host {

bool ReadGifFacts(const std::string& path, GifFacts& out) {
  out = GifFacts{};
  std::ifstream in(path, std::ios::binary);
  // Other files (a movie of a gigabyte, say) are put aside by their first bytes.
  char signature[6] = {};
  // A file shorter than six bytes fails here as well. Only "GIF" is compared now; the exact
  // version is checked once the file is loaded.
  if (!in.read(signature, sizeof(signature)) || std::memcmp(signature, "GIF", 3) != 0) {
    return false;
  }
  in.seekg(0);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  size_t at = 0;
  auto has = [&](size_t n) { return b.size() - at >= n; };
  // GIF stores 16-bit numbers low byte first: the bytes 0x2C 0x01 give 300. Callers check that
  // both bytes exist.
  auto word = [&](size_t p) { return uint32_t{b[p]} | uint32_t{b[p + 1]} << 8; };
  // Passes over a chain of sub-blocks, each a length byte and that many bytes, up to the zero
  // length that ends it. False means the file stops inside the chain.
  auto skipBlocks = [&]() {
    while (has(1)) {
      const uint8_t n = b[at++];
      if (n == 0) return true;
      if (!has(n)) return false;
      at += n;
    }
    return false;
  };
  // The signature takes 6 bytes and the screen descriptor 7; the first table or block follows
  // them.
  if (!has(13)) return false;
  out.version.assign(b.begin(), b.begin() + 6);
  if (out.version != "GIF87a" && out.version != "GIF89a") return false;
  out.screenWidth = word(6);
  out.screenHeight = word(8);
  at = 13;
  if (b[10] & 0x80) {
    // The low three bits give the table size as a power of two, from 2 entries for 0 to 256 for 7,
    // each of three bytes.
    out.globalEntries = 2u << (b[10] & 7);
    if (!has(3 * size_t{out.globalEntries})) return false;
    at += 3 * size_t{out.globalEntries};
  }
  // A graphic control extension describes the image after it, so its values wait here until that
  // image takes them and resets them.
  GifImageFacts pending;
  while (has(1)) {
    const uint8_t introducer = b[at++];
    if (introducer == 0x3B) break;
    if (introducer == 0x21 && has(2)) {
      const uint8_t label = b[at++];
      // at stays on the block's length byte while the fields are read, so that skipBlocks can walk
      // the same block from its start.
      if (label == 0xF9 && has(6) && b[at] == 4) {
        pending.hasControl = true;
        // Disposal sits in bits 2 to 4 and transparency in bit 0: 0x09 means disposal 2 with a
        // transparent index.
        pending.disposal = (b[at + 1] >> 2) & 7;
        pending.transparent = (b[at + 1] & 1) != 0;
        pending.delay = word(at + 2);
        pending.transparentIndex = b[at + 4];
      } else if (label == 0xFF && has(16) && b[at] == 11 &&
                 (std::memcmp(&b[at + 1], "NETSCAPE2.0", 11) == 0 ||
                  std::memcmp(&b[at + 1], "ANIMEXTS1.0", 11) == 0) &&
                 b[at + 12] == 3 && b[at + 13] == 1) {
        out.hasLoop = true;
        out.loopCount = word(at + 14);
      }
      if (!skipBlocks()) break;
      continue;
    }
    // The trailer or an unknown block ends the walk, and the images found so far are kept.
    if (introducer != 0x2C || !has(9)) break;
    GifImageFacts image = pending;
    pending = GifImageFacts{};
    image.left = word(at);
    image.top = word(at + 2);
    image.width = word(at + 4);
    image.height = word(at + 6);
    image.interlaced = (b[at + 8] & 0x40) != 0;
    image.localEntries = (b[at + 8] & 0x80) ? 2u << (b[at + 8] & 7) : 0;
    at += 9 + 3 * size_t{image.localEntries};
    // The image is recorded before its data is walked, so a file cut off inside the pixels still
    // reports it.
    out.images.push_back(image);
    if (!has(1)) break;
    ++at;  // the code size
    if (!skipBlocks()) break;
  }
  return !out.images.empty();
}

std::string GifDisposalName(uint32_t disposal) {
  static const char* const kNames[] = {"unspecified", "none", "background", "previous"};
  return disposal < 4 ? kNames[disposal] : std::to_string(disposal);
}

}  // namespace kelv::host
