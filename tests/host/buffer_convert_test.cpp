// Buffer formats 0 to 9: layout (bottom-up rows, padded strides), conversion both ways,
// transparency modes and palette matching.
#include "host/buffer_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "host/palette_cases.h"
#include "support/guarded_buffer.h"

namespace kelv::host {
namespace {

// A small picture with every kind of pixel: opaque colours, grey, half and fully
// transparent.
Image TestPicture(int32_t w = 5, int32_t h = 3) {
  Image image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The channels are whole 8-bit values widened to 16, so formats with 8 bits a channel can
      // hold them. The pixel (4, 2) has blue 160, green 160 and red 135. The values fit a byte up
      // to a width of 7 and a height of 4.
      image.at(x, y) =
          Pixel64{Widen(static_cast<uint8_t>(40 * x)), Widen(static_cast<uint8_t>(80 * y)),
                  Widen(static_cast<uint8_t>(255 - 30 * x)), 65535};
    }
  }
  // This pixel keeps its colour at alpha 0. The two special pixels need a picture of at least 3 x
  // 2.
  image.at(1, 1).alpha = 0;
  image.at(2, 1).alpha = Widen(128);
  return image;
}

// Clear, black, white and red, with the channels in blue, green, red, alpha order. A 1-bit buffer
// can address just the first two.
const PaletteEntry kFour[4] = {
    {0, 0, 0, 0}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}};

TEST(FrameBuffer, AllocatesPaddedStrideAndRefusesHugeOrOddFormats) {
  FrameBuffer b;
  struct Case {
    // Rows are rounded up to a multiple of four bytes: 33 pixels of 1 bit need 5 bytes and take 8;
    // five pixels of 3 bytes need 15 and take 16.
    int32_t format, width;
    uint32_t stride;
  } cases[] = {{0, 1, 4}, {0, 33, 8}, {1, 9, 8},  {2, 5, 8},  {3, 3, 8}, {4, 3, 4},
               {5, 3, 8}, {6, 2, 4},  {7, 5, 16}, {8, 3, 12}, {9, 3, 24}};
  for (const Case& c : cases) {
    ASSERT_TRUE(b.Allocate(c.format, c.width, 2).ok);
    EXPECT_EQ(b.stride, c.stride) << "format " << c.format;
    EXPECT_EQ(b.bytes.size(), c.stride * 2);
  }
  // 9 is the highest format, and a width of zero is refused as well.
  EXPECT_FALSE(b.Allocate(10, 4, 4).ok);
  EXPECT_FALSE(b.Allocate(8, 0, 4).ok);
  // At four bytes a pixel this would be 40 000 000 000 bytes, more than 32 bits can count.
  Status huge = b.Allocate(8, 100000, 100000);
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(huge.message.find("too large"), std::string::npos);
}

TEST(DecodeFrame, RowsAreBottomUpAndIndexedBitsMostSignificantFirst) {
  FrameBuffer b;
  // Ten pixels use two bytes of a 4-byte row, so the second memory row begins at byte 4.
  ASSERT_TRUE(b.Allocate(kBuffer1Bit, 10, 2).ok);
  b.palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  b.bytes[0] = 0x80;  // memory row 0 = bottom row: first pixel white
  b.bytes[4] = 0x00;
  // Pixel 8 is the top bit of the row's second byte and pixel 9 the next one down, 0x40.
  b.bytes[5] = 0x40;  // top row: pixel 9 white
  Image out;
  ASSERT_TRUE(DecodeFrame(b, out).ok);
  // Image rows count from the top, so memory row 0 of this two-row buffer is y = 1.
  EXPECT_EQ(out.at(0, 1).red, 65535);
  EXPECT_EQ(out.at(1, 1).red, 0);
  EXPECT_EQ(out.at(9, 0).red, 65535);
  EXPECT_EQ(out.at(0, 0).red, 0);

  ASSERT_TRUE(b.Allocate(kBuffer4Bit, 3, 1).ok);
  b.palette.assign(16, PaletteEntry{0, 0, 0, 255});
  b.palette[2] = {0, 0, 200, 255};
  b.palette[7] = {0, 0, 70, 128};
  // The high half of a byte is the left pixel: index 2, then index 7.
  b.bytes[0] = 0x27;
  b.bytes[1] = 0x90;  // index 9 lies beyond what the file gave: opaque black
  // Cut to eight entries after filling, so that index 9 has no entry.
  b.palette.resize(8);
  ASSERT_TRUE(DecodeFrame(b, out).ok);
  EXPECT_EQ(out.at(0, 0).red, Widen(200));
  EXPECT_EQ(out.at(1, 0).red, Widen(70));
  EXPECT_EQ(out.at(1, 0).alpha, Widen(128));
  EXPECT_EQ(out.at(2, 0).red, 0);
  EXPECT_EQ(out.at(2, 0).alpha, 65535);
}

TEST(DecodeFrame, DirectFormats) {
  FrameBuffer b;
  Image out;
  ASSERT_TRUE(b.Allocate(kBuffer555, 2, 1).ok);
  // Low byte first: 0x7FFF has all three channels at 31, and 0x801F has only the lowest five bits,
  // blue, besides the unused top bit. The format has no alpha, so pixels come out opaque.
  b.bytes = {0xFF, 0x7F, 0x1F, 0x80, 0, 0, 0, 0};  // white; blue 31 with the unused bit set
  ASSERT_TRUE(DecodeFrame(b, out).ok);
  EXPECT_EQ(out.at(0, 0).red, 65535);
  EXPECT_EQ(out.at(0, 0).blue, 65535);
  EXPECT_EQ(out.at(1, 0).blue, 65535);
  EXPECT_EQ(out.at(1, 0).red, 0);
  EXPECT_EQ(out.at(1, 0).alpha, 65535);

  ASSERT_TRUE(b.Allocate(kBufferBGRA64, 1, 1).ok);
  // Each channel is two bytes, low byte first, in the order blue, green, red, alpha.
  b.bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  ASSERT_TRUE(DecodeFrame(b, out).ok);
  EXPECT_EQ(out.at(0, 0).blue, 0x0201);
  EXPECT_EQ(out.at(0, 0).green, 0x0403);
  EXPECT_EQ(out.at(0, 0).red, 0x0605);
  EXPECT_EQ(out.at(0, 0).alpha, 0x0807);
}

TEST(DecodeFrame, ThirtyTwoBitsKeepTheirAlpha) {
  FrameBuffer b;
  Image out;
  ASSERT_TRUE(b.Allocate(kBufferBGRA32, 2, 1).ok);
  b.bytes = {10, 20, 30, 0, 40, 50, 60, 9};
  ASSERT_TRUE(DecodeFrame(b, out).ok);
  // The colour survives at alpha 0: decoding neither clears nor scales it.
  EXPECT_EQ(out.at(0, 0).alpha, 0);
  EXPECT_EQ(out.at(0, 0).red, Widen(30));
  EXPECT_EQ(out.at(1, 0).alpha, Widen(9));
}

TEST(PrepareForMode, ModesOneTwoFour) {
  const Pixel64 white{65535, 65535, 65535, 65535};
  const Pixel64 half{0, 0, 65535, 32768};
  const Pixel64 faint{0, 0, 65535, 1000};
  // Mode 1 blends over the background and gives an opaque pixel: half of white's 65535 shows
  // through in blue, about 32767, while red is full in both.
  Pixel64 p = PrepareForMode(half, 1, white);
  EXPECT_EQ(p.alpha, 65535);
  EXPECT_EQ(p.red, 65535);
  EXPECT_NEAR(p.blue, 32767, 1);
  // Mode 2 makes a pixel either opaque or fully clear: alpha 32768 becomes 65535, while 1000
  // becomes 0 and takes the colour with it.
  p = PrepareForMode(half, 2, white);
  EXPECT_EQ(p.alpha, 65535);
  p = PrepareForMode(faint, 2, white);
  EXPECT_EQ(p.alpha, 0);
  EXPECT_EQ(p.red, 0);
  // Mode 4 passes colour and alpha through as they are.
  p = PrepareForMode(faint, 4, white);
  EXPECT_EQ(p.alpha, 1000);
  EXPECT_EQ(p.red, 65535);
}

// Every format, written and read back: lossless where the format holds the picture,
// padding zero, nothing written beyond stride x height.
TEST(EncodeFrame, EveryFormatRoundTripsWithinItsPrecision) {
  const Image picture = TestPicture();
  struct Case {
    int32_t format;
    int32_t mode;
    // Five-bit levels lie 65535 / 31, about 2114, apart, so 2200 allows for an error of one level.
    int tolerance;  // in 16-bit units, per channel
    bool alphaKept;
  } cases[] = {{kBuffer1Bit, 2, 65535, true},   {kBuffer4Bit, 4, 65535, true},
               {kBuffer8Bit, 4, 128, true},     {kBuffer16BitIndexed, 4, 128, true},
               {kBufferGray8, 1, 65535, false}, {kBuffer16Bit, 1, 65535, false},
               {kBuffer555, 1, 2200, false},    {kBufferBGR24, 1, 128, false},
               {kBufferBGRA32, 4, 128, true},   {kBufferBGRA64, 4, 0, true}};
  // A palette that holds every colour of the picture, for the indexed formats that can
  // address them all.
  std::vector<PaletteEntry> all;
  // Keeps each colour once. The picture has 15 pixels, so the list fits an 8-bit index, and it
  // holds a single entry with alpha 0.
  for (const Pixel64& p : picture.pixels) {
    PaletteEntry e = ToEntry(p);
    if (std::find(all.begin(), all.end(), e) == all.end()) all.push_back(e);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    FrameBuffer b;
    ASSERT_TRUE(b.Allocate(c.format, picture.width, picture.height).ok);
    const size_t size = b.bytes.size();
    test::GuardedBuffer<uint8_t> encoded(size, 0, 16);
    EncodeRequest request;
    request.format = c.format;
    request.transparencyMode = c.mode;
    if (IsIndexedFormat(c.format)) {
      // The 1-bit and 4-bit formats get the four fixed colours, of which 1 bit reaches two; the
      // wider indexed formats get the full list.
      request.palette = c.format <= kBuffer4Bit ? kFour : all.data();
      request.paletteCount = c.format <= kBuffer4Bit ? 4 : static_cast<int32_t>(all.size());
      // Decoding looks indexes up in the frame's palette, so it must be the one the encoder
      // matched against.
      b.palette.assign(request.palette, request.palette + request.paletteCount);
    }
    ASSERT_TRUE(EncodeFrame(picture, request, encoded.data(), size).ok);
    ASSERT_TRUE(encoded.GuardsIntact());
    b.bytes = encoded.Contents();
    // Bytes of a row that hold pixels, rounded up: 5 pixels of 1 bit use 1 byte, 5 of 24 bits use
    // 15, which leaves one padding byte in the stride of 16.
    const uint32_t used = (BufferFormatBits(c.format) * picture.width + 7) / 8;
    for (int32_t row = 0; row < picture.height; ++row) {
      for (uint32_t i = used; i < b.stride; ++i)
        EXPECT_EQ(b.bytes[row * b.stride + i], 0) << "padding";
    }
    Image back;
    ASSERT_TRUE(DecodeFrame(b, back).ok);
    // A tolerance of 65535 accepts any channel value, so comparing pixels would show nothing.
    if (c.tolerance >= 65535) continue;  // reduced formats: layout checked above
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      // The encoder applies the mode before it writes, so the picture has to go through the same
      // step. Formats without alpha are compared with the blended, opaque pixel of mode 1.
      const Pixel64 expected =
          PrepareForMode(picture.pixels[i], c.alphaKept ? c.mode : 1, request.background);
      const Pixel64& actual = back.pixels[i];
      // In direct formats the colour behind alpha 0 is not checked. Indexed formats go on to the
      // full comparison, because the palette's one clear entry was made from this very pixel.
      if (expected.alpha == 0 && c.alphaKept && !IsIndexedFormat(c.format)) {
        EXPECT_EQ(actual.alpha, 0);
        continue;
      }
      const int tolerance = c.tolerance;  // 128: the rounding of 8-bit channels
      EXPECT_NEAR(actual.blue, expected.blue, tolerance) << i;
      EXPECT_NEAR(actual.green, expected.green, tolerance) << i;
      EXPECT_NEAR(actual.red, expected.red, tolerance) << i;
      EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << i;
    }
  }
}

TEST(EncodeFrame, GrayAndFiveBitValues) {
  Image image(3, 1);
  image.at(0, 0) = Pixel64{65535, 65535, 65535, 65535};
  image.at(1, 0) = Pixel64{0, 0, 65535, 65535};  // pure red
  image.at(2, 0) = Pixel64{0, 0, 0, 0};          // transparent over white background
  // Filled with a nonzero value, so the 0 expected in the fourth byte shows that padding is
  // written too.
  uint8_t gray[4] = {0xBD, 0xBD, 0xBD, 0xBD};
  EncodeRequest request;
  request.format = kBufferGray8;
  request.transparencyMode = 1;
  ASSERT_TRUE(EncodeFrame(image, request, gray, sizeof(gray)).ok);
  EXPECT_EQ(gray[0], 255);
  EXPECT_EQ(gray[1], 76);  // 0.299 x 255
  EXPECT_EQ(gray[2], 255);
  EXPECT_EQ(gray[3], 0);
  uint8_t five[8];
  request.format = kBuffer555;
  ASSERT_TRUE(EncodeFrame(image, request, five, sizeof(five)).ok);
  EXPECT_EQ(five[0] | (five[1] << 8), 0x7FFF);
  // Red takes bits 10 to 14, and 31 << 10 is 0x7C00.
  EXPECT_EQ(five[2] | (five[3] << 8), 0x7C00);
}

TEST(EncodeFrame, ModeTwoSendsTransparentPixelsToTheFirstClearEntry) {
  Image image(3, 1, Pixel64{0, 0, 65535, 65535});
  // Faint enough for mode 2 to make it fully clear.
  image.at(1, 0).alpha = 100;
  const PaletteEntry palette[3] = {{0, 0, 255, 255}, {9, 9, 9, 0}, {0, 0, 0, 0}};
  uint8_t out[4] = {};
  EncodeRequest request;
  request.format = kBuffer8Bit;
  request.transparencyMode = 2;
  request.palette = palette;
  request.paletteCount = 3;
  ASSERT_TRUE(EncodeFrame(image, request, out, sizeof(out)).ok);
  EXPECT_EQ(out[0], 0);
  // Entries 1 and 2 both have alpha 0. The cleared pixel equals entry 2 exactly, yet the first
  // clear entry is chosen.
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 0);
  // Only the entries a 1-bit format can address are used.
  const PaletteEntry far[3] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}};
  // The third entry is exactly red, but one bit reaches indexes 0 and 1 only. Red differs from
  // black in one channel and from white in two.
  request.format = kBuffer1Bit;
  request.palette = far;
  ASSERT_TRUE(EncodeFrame(image, request, out, sizeof(out)).ok);
  // The top three bits of the byte are the row's three pixels.
  EXPECT_EQ(out[0] >> 5, 0b000) << "red is nearer to black than to white";
}

TEST(EncodeFrame, RefusesWhatItCannotDo) {
  Image image(4, 2);
  std::vector<uint8_t> buffer(64);
  EncodeRequest request;
  request.format = kBufferBGRA32;
  // Four pixels of 4 bytes make a 16-byte row, and two rows make 32.
  EXPECT_FALSE(EncodeFrame(image, request, buffer.data(), 31).ok);  // 32 needed
  EXPECT_TRUE(EncodeFrame(image, request, buffer.data(), 32).ok);
  request.transparencyMode = 3;
  EXPECT_FALSE(EncodeFrame(image, request, buffer.data(), 64).ok);
  // Back to a valid mode, so that the missing palette is what the next refusal depends on.
  request.transparencyMode = 4;
  request.format = kBuffer8Bit;
  EXPECT_FALSE(EncodeFrame(image, request, buffer.data(), 64).ok) << "no palette";
  request.format = 11;
  EXPECT_FALSE(EncodeFrame(image, request, buffer.data(), 64).ok);
}

}  // namespace
}  // namespace kelv::host

namespace kelv::host {
namespace {

TEST(PaletteMatcher, MatchesAPlainScanOfThePalette) {
  // Small and full 8-bit palettes, one larger than 8 bits index, with repeated entries
  // (ties) and translucent ones; pixels near entries, on cell edges and anywhere.
  std::mt19937 random(5);
  for (size_t size : {1u, 2u, 16u, 255u, 256u, 700u}) {
    std::vector<PaletteEntry> palette = test::RandomPalette(size, random);
    // Built once per palette; the vector stays alive and unchanged while the matcher is in use.
    PaletteMatcher matcher(palette.data(), static_cast<int32_t>(size));
    for (int i = 0; i < 20000; ++i) {
      const uint32_t bits = random();
      PaletteEntry p{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), 255};
      // The remainder of i picks the kind of pixel: 0 stays random and opaque, 1 gets a random
      // alpha, 2 moves red to a cell's edge and 3 starts from a palette entry.
      if (i % 4 == 1) p.alpha = uint8_t(bits >> 24);
      // Keeps the high four bits and sets the low four: red 0x53 becomes 0x5F.
      if (i % 4 == 2) p.red = uint8_t((p.red & 0xF0) | 0x0F);  // a cell's last value
      if (i % 4 == 3) {
        p = palette[random() % size];
        // One step away from an entry in green; 255 wraps to 0 and lands far from it.
        p.green = uint8_t(p.green + 1);
      }
      if (p.alpha == 0) p.alpha = 1;  // alpha 0 goes to the transparent entry instead
      // With repeated entries several are equally near, so the matcher must also break ties the
      // way the scan does.
      ASSERT_EQ(matcher.Match(p), test::NearestByScan(palette, p)) << "palette of " << size;
    }
  }
}

}  // namespace
}  // namespace kelv::host
