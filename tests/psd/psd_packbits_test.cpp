// PackBits rows: runs, windows and malformed runs.
#include "fileformats/psd/psd_packbits.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelv::psd {
namespace {

// Runs DecodePackBits over a table of rows, each with a window given by skip and outBytes, and
// checks the bytes written, the decoded length and the truncated flag. A header n below 128 copies
// n + 1 literal bytes, and one above 128 repeats the next byte 257 - n times.
struct PackBitsCase {
  const char* name;
  std::vector<uint8_t> input;
  size_t skip;
  size_t outBytes;
  std::vector<uint8_t> expected;  // out after decoding (starts as 0xBD)
  size_t decoded;
  bool truncated;
};

TEST(PackBits, DecodesRunsIntoTheWindowOnly) {
  const std::vector<PackBitsCase> cases = {
      {"literal", {2, 1, 2, 3}, 0, 3, {1, 2, 3}, 3, false},
      {"repeat", {0xFE, 7}, 0, 3, {7, 7, 7}, 3, false},
      {"128 is a no-op", {128, 0, 9}, 0, 1, {9}, 1, false},
      {"longest repeat is 128", {0x81, 5}, 0, 2, {5, 5}, 128, false},
      {"run past the row is dropped", {0xFB, 4, 1, 8, 9}, 0, 4, {4, 4, 4, 4}, 8, false},
      {"short row leaves the rest", {0, 6}, 0, 3, {6, 0xBD, 0xBD}, 1, false},
      {"window skips the first bytes", {3, 1, 2, 3, 4, 0xFE, 5}, 2, 3, {3, 4, 5}, 7, false},
      {"window inside a repeat", {0xF9, 2}, 3, 2, {2, 2}, 8, false},
      {"literal cut by the input", {4, 1, 2}, 0, 5, {1, 2, 0xBD, 0xBD, 0xBD}, 2, true},
      {"repeat without its byte", {1, 1, 2, 0xFE}, 0, 3, {1, 2, 0xBD}, 2, true},
      {"empty input", {}, 0, 2, {0xBD, 0xBD}, 0, false},
  };
  for (const PackBitsCase& c : cases) {
    // Four extra bytes follow the window, and must still hold 0xBD afterwards.
    std::vector<uint8_t> out(c.outBytes + 4, 0xBD);
    const PackBitsResult r =
        DecodePackBits(c.input.data(), c.input.size(), c.skip, out.data(), c.outBytes);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(c.outBytes)),
              c.expected)
        << c.name;
    // decoded counts the whole row, not the window: 0xFB repeats 6 times and the literal adds 2,
    // giving 8 although 4 bytes are stored.
    EXPECT_EQ(r.decoded, c.decoded) << c.name;
    EXPECT_EQ(r.truncated, c.truncated) << c.name;
    for (size_t i = c.outBytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xBD) << c.name;
  }
}

}  // namespace
}  // namespace kelv::psd
