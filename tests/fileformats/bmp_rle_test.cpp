// RLE8 and RLE4 coding of BMP pixel data: the documented code sequences, round trips
// of encoder output through the decoders, and the buffer bounds of both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "fileformats/bmp/bmp_rle.h"
#include "support/guarded_buffer.h"

namespace kelv {
namespace {

struct ProgressLog {
  std::vector<float> fractions;
  int cancelAt = -1;  // index of the call that answers negative
  HRESULT answer = -7;
  static HRESULT Report(void* context, float fraction) {
    auto* log = static_cast<ProgressLog*>(context);
    log->fractions.push_back(fraction);
    return static_cast<int>(log->fractions.size()) - 1 == log->cancelAt ? log->answer : S_OK;
  }
  ProgressReporter reporter() { return ProgressReporter{&Report, this}; }
};

std::vector<uint8_t> Encode(bool fourBit, const std::vector<uint8_t>& pixels, uint32_t stride,
                            int32_t height) {
  test::GuardedBuffer<uint8_t> out(BmpRleCapacity(stride, height), 0, 16);
  size_t length = 0;
  auto encode = fourBit ? &EncodeBmpRle4 : &EncodeBmpRle8;
  HRESULT hr =
      encode(pixels.data(), stride, height, out.data(), out.size(), &length, ProgressReporter{});
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(out.GuardsIntact());
  std::vector<uint8_t> code = out.Contents();
  code.resize(length);
  return code;
}

// Decodes into a buffer of stride x height bytes followed by guard bytes.
std::vector<uint8_t> Decode(bool fourBit, const std::vector<uint8_t>& data, uint32_t stride,
                            int32_t height, uint8_t fill = 0) {
  const size_t size = size_t{stride} * height;
  test::GuardedBuffer<uint8_t> buffer(size, 0, 32);
  std::memset(buffer.data(), fill, size);
  RleDestination destination{buffer.data(), size, stride, height};
  auto decode = fourBit ? &DecodeBmpRle4 : &DecodeBmpRle8;
  EXPECT_EQ(decode(data.data(), data.size(), destination, ProgressReporter{}), S_OK);
  EXPECT_TRUE(buffer.GuardsIntact());
  return buffer.Contents();
}

TEST(BmpRle8, EncodesTheDocumentedRow) {
  std::vector<uint8_t> row = {1, 2, 2, 2, 3, 0, 0, 0};
  EXPECT_EQ(Encode(false, row, 8, 1), (std::vector<uint8_t>{1, 1, 3, 2, 1, 3, 3, 0, 0, 0, 0, 1}));
}

TEST(BmpRle8, SplitsLongRunsAt255) {
  std::vector<uint8_t> row(300, 0x42);
  EXPECT_EQ(Encode(false, row, 300, 1), (std::vector<uint8_t>{255, 0x42, 45, 0x42, 0, 0, 0, 1}));
}

TEST(BmpRle8, WritesLiteralsWithPadding) {
  // No two equal neighbours: one absolute run of 5 bytes, padded to an even length,
  // then the row's three zero padding bytes as a run.
  std::vector<uint8_t> row = {9, 8, 7, 6, 5, 0, 0, 0};
  EXPECT_EQ(Encode(false, row, 8, 1),
            (std::vector<uint8_t>{0, 5, 9, 8, 7, 6, 5, 0, 3, 0, 0, 0, 0, 1}));
}

TEST(BmpRle4, AlternatingPairBecomesOneRun) {
  // Pixels 1, 2, 1, 2, 1, 2, then 3: the code (6, 0x12).
  std::vector<uint8_t> row = {0x12, 0x12, 0x12, 0x30};
  std::vector<uint8_t> encoded = Encode(true, row, 4, 1);
  ASSERT_GE(encoded.size(), 2u);
  EXPECT_EQ(encoded[0], 6);
  EXPECT_EQ(encoded[1], 0x12);
  EXPECT_EQ(Decode(true, encoded, 4, 1), row);
}

TEST(BmpRle4, DeltaMovesRightAndDown) {
  // 0, 2, 3, 1 moves three pixels right and one row on; then one pixel of colour 5.
  std::vector<uint8_t> data = {0, 2, 3, 1, 1, 0x50, 0, 1};
  std::vector<uint8_t> out = Decode(true, data, 4, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x05, 0, 0}));
}

TEST(BmpRle4, HighNibbleSetsTheByteLowNibbleIsOred) {
  // Prefilled with 0xFF: a pixel in a high nibble clears the low one, a pixel in a
  // low nibble is ORed into what is there.
  std::vector<uint8_t> data = {1, 0x30, 0, 2, 2, 0, 1, 0x40, 0, 1};
  std::vector<uint8_t> out = Decode(true, data, 4, 1, 0xFF);
  EXPECT_EQ(out[0], 0x30);
  EXPECT_EQ(out[1], 0xFF);  // column 3: 0xFF | 4
}

TEST(BmpRle8, DeltaAndAbsoluteRun) {
  std::vector<uint8_t> data = {0, 2, 1, 1, 0, 3, 7, 8, 9, 0, 0, 1};
  std::vector<uint8_t> out = Decode(false, data, 4, 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 7, 8, 9}));
}

struct RoundTripCase {
  const char* name;
  bool fourBit;
  uint32_t stride;
  int32_t height;
  int pattern;  // 0 random, 1 random with runs, 2 alternating, 3 three-pixel literals
};

class BmpRleRoundTrip : public testing::TestWithParam<RoundTripCase> {};

std::vector<uint8_t> MakePixels(const RoundTripCase& c) {
  std::mt19937 rng(1234 + c.stride * 7 + c.height);
  std::vector<uint8_t> pixels(size_t{c.stride} * c.height);
  const int values = c.fourBit ? 16 : 256;
  for (size_t i = 0; i < pixels.size(); ++i) {
    switch (c.pattern) {
      case 0:
        pixels[i] = static_cast<uint8_t>(rng());
        break;
      case 1:
        pixels[i] = (rng() % 5 == 0) ? static_cast<uint8_t>(rng()) : (i > 0 ? pixels[i - 1] : 0);
        break;
      case 2:
        pixels[i] = c.fourBit ? 0x12 : static_cast<uint8_t>(i % 2 ? 1 : 2);
        break;
      default: {
        // Nibbles 1 2 3 1 2 4 ...: literals the walk stops after three pixels.
        static const uint8_t kCycle[] = {0x12, 0x31, 0x24, 0x15, 0x26, 0x17};
        pixels[i] =
            c.fourBit ? kCycle[i % 6] : static_cast<uint8_t>((i % 3 == 2) ? pixels[i - 1] : i);
        break;
      }
    }
    (void)values;
  }
  return pixels;
}

TEST_P(BmpRleRoundTrip, DecodesBackToTheInput) {
  const RoundTripCase& c = GetParam();
  std::vector<uint8_t> pixels = MakePixels(c);
  std::vector<uint8_t> encoded = Encode(c.fourBit, pixels, c.stride, c.height);
  EXPECT_LE(encoded.size(), BmpRleCapacity(c.stride, c.height));
  EXPECT_EQ(Decode(c.fourBit, encoded, c.stride, c.height), pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRleRoundTrip,
                         testing::Values(RoundTripCase{"rle8_random", false, 12, 7, 0},
                                         RoundTripCase{"rle8_runs", false, 520, 9, 1},
                                         RoundTripCase{"rle8_alternating", false, 16, 3, 2},
                                         RoundTripCase{"rle8_pairs", false, 24, 5, 3},
                                         RoundTripCase{"rle8_one_column", false, 4, 11, 0},
                                         RoundTripCase{"rle4_random", true, 12, 7, 0},
                                         RoundTripCase{"rle4_runs", true, 300, 9, 1},
                                         RoundTripCase{"rle4_alternating", true, 8, 3, 2},
                                         RoundTripCase{"rle4_literals_of_three", true, 24, 6, 3},
                                         RoundTripCase{"rle4_narrow", true, 4, 5, 0}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                           return std::string(info.param.name);
                         });

// RLE8 as a plain walk over the bytes: at each position, the bytes before the first
// pair of equal neighbours (within 255) go as an absolute run when there are at least
// three, else the run of the first byte goes as a run code.
std::vector<uint8_t> EncodeRle8ByteByByte(const std::vector<uint8_t>& pixels, uint32_t stride,
                                          int32_t height) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + size_t{stride} * y;
    uint32_t x = 0;
    while (x < stride) {
      const uint32_t n = std::min<uint32_t>(stride - x, 255);
      uint32_t literal = n;
      for (uint32_t j = 0; j + 1 < n; ++j) {
        if (row[x + j] == row[x + j + 1]) {
          literal = j;
          break;
        }
      }
      if (literal < 3) {
        uint32_t run = 1;
        while (run < n && row[x + run] == row[x]) ++run;
        out.insert(out.end(), {static_cast<uint8_t>(run), row[x]});
        x += run;
      } else {
        out.insert(out.end(), {0, static_cast<uint8_t>(literal)});
        out.insert(out.end(), row + x, row + x + literal);
        if (literal & 1) out.push_back(0);
        x += literal;
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

TEST(BmpRle8, EncodesAsAPlainWalkOverTheBytes) {
  // Rows of every width up to a few words and past the 255 limit, with runs of every
  // length, pairs at every offset within a word, few and many values.
  std::mt19937 rng(77);
  std::vector<uint32_t> strides;
  for (uint32_t w = 1; w <= 40; ++w) strides.push_back(w);
  for (uint32_t w : {254u, 255u, 256u, 257u, 511u, 1000u, 4096u}) strides.push_back(w);
  for (uint32_t stride : strides) {
    for (int pattern = 0; pattern < 5; ++pattern) {
      const int32_t height = 3;
      std::vector<uint8_t> pixels(size_t{stride} * height);
      uint8_t value = 0;
      uint32_t left = 0;
      for (uint8_t& p : pixels) {
        switch (pattern) {
          case 0:  // many values: long literals with rare pairs
            p = static_cast<uint8_t>(rng());
            break;
          case 1:  // two values: pairs and short runs everywhere
            p = static_cast<uint8_t>(rng() & 1);
            break;
          case 2:  // runs of 1 to 600
            if (left == 0) {
              value = static_cast<uint8_t>(rng());
              left = 1 + rng() % 600;
            }
            --left;
            p = value;
            break;
          case 3:  // runs of 1 to 12, around a word
            if (left == 0) {
              value = static_cast<uint8_t>(rng() % 7);
              left = 1 + rng() % 12;
            }
            --left;
            p = value;
            break;
          default:  // one value
            p = 9;
            break;
        }
      }
      ASSERT_EQ(Encode(false, pixels, stride, height), EncodeRle8ByteByByte(pixels, stride, height))
          << "stride " << stride << ", pattern " << pattern;
    }
  }
}

TEST(BmpRleEncoder, StopsAtTheCapacityItIsGiven) {
  std::vector<uint8_t> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  for (bool fourBit : {false, true}) {
    test::GuardedBuffer<uint8_t> out(20, 0, 20);
    size_t length = 99;
    auto encode = fourBit ? &EncodeBmpRle4 : &EncodeBmpRle8;
    EXPECT_EQ(encode(pixels.data(), 16, 4, out.data(), 20, &length, ProgressReporter{}), E_FAIL);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(BmpRleEncoder, WorstCaseFitsTheCapacity) {
  // One 4-byte row "a b b c" takes 8 bytes plus the end of picture: more than twice
  // the image size.
  std::vector<uint8_t> row = {5, 6, 6, 7};
  std::vector<uint8_t> encoded = Encode(false, row, 4, 1);
  EXPECT_EQ(encoded.size(), 10u);
  EXPECT_EQ(Decode(false, encoded, 4, 1), row);
}

TEST(BmpRleEncoder, ReportsRowsAndCancels) {
  std::vector<uint8_t> pixels(8 * 4, 1);
  std::vector<uint8_t> out(BmpRleCapacity(8, 4));
  size_t length = 0;
  ProgressLog log;
  ASSERT_EQ(EncodeBmpRle8(pixels.data(), 8, 4, out.data(), out.size(), &length, log.reporter()),
            S_OK);
  EXPECT_EQ(log.fractions, (std::vector<float>{0.0625f, 0.125f, 0.1875f, 0.25f}));
  ProgressLog cancel;
  cancel.cancelAt = 1;
  EXPECT_EQ(EncodeBmpRle4(pixels.data(), 8, 4, out.data(), out.size(), &length, cancel.reporter()),
            -7);
  EXPECT_EQ(cancel.fractions.size(), 2u);
}

TEST(BmpRleDecoder, ReportsEachEndOfLineAndCancels) {
  std::vector<uint8_t> data = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1};
  std::vector<uint8_t> buffer(12);
  RleDestination destination{buffer.data(), buffer.size(), 4, 3};
  ProgressLog log;
  EXPECT_EQ(DecodeBmpRle8(data.data(), data.size(), destination, log.reporter()), S_OK);
  EXPECT_EQ(log.fractions, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
  ProgressLog cancel;
  cancel.cancelAt = 0;
  cancel.answer = -3;
  EXPECT_EQ(DecodeBmpRle4(data.data(), data.size(), destination, cancel.reporter()), -3);
}

struct HostileCase {
  const char* name;
  bool fourBit;
  std::vector<uint8_t> data;
};

class BmpRleHostile : public testing::TestWithParam<HostileCase> {};

// Runs, absolute runs and deltas past the buffer, and input that stops in the middle
// of a code: nothing is written past the buffer and nothing is read past the input.
TEST_P(BmpRleHostile, StaysInsideTheBuffers) {
  const HostileCase& c = GetParam();
  std::vector<uint8_t> input(c.data);  // exact size, so that ASan sees any over-read
  Decode(c.fourBit, input, 4, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRleHostile,
    testing::Values(HostileCase{"rle8_long_run", false, {255, 1, 255, 2, 255, 3}},
                    HostileCase{"rle8_absolute_past_end", false, {0, 0, 0, 200, 1, 2, 3}},
                    HostileCase{"rle8_delta_far", false, {0, 2, 255, 255, 0, 2, 255, 255, 5, 9}},
                    HostileCase{"rle8_rows_past_end", false, {0, 0, 0, 0, 0, 0, 0, 0, 8, 1}},
                    HostileCase{"rle8_cut_delta", false, {0, 2, 3}},
                    HostileCase{"rle8_cut_pair", false, {7}},
                    HostileCase{"rle4_long_run", true, {255, 0x12, 255, 0x34}},
                    HostileCase{"rle4_absolute_past_end", true, {0, 255, 0x12, 0x34}},
                    HostileCase{"rle4_delta_far", true, {0, 2, 200, 0, 0, 2, 255, 3, 9, 0x77}},
                    HostileCase{"rle4_odd_absolute", true, {0, 3, 0x12, 0x30, 0, 5, 0x12}}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv
