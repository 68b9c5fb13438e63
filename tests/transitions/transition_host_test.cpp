// The host's frames for transitions: the canvas frame (frame row 0 is the picture's bottom
// row), clipping of rectangles past the edges, composition of writes by alpha, blending
// and copying, and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "host/transition_host.h"
#include "support/pixel_compare.h"

namespace kelv::test {
namespace {

// Colour and alpha are set apart from each other: the colour is stored as given, not scaled by the
// alpha, and the pixel is opaque unless a second value is passed.
Pixel64 Grey(uint16_t v, uint16_t alpha = 65535) {
  return Pixel64{v, v, v, alpha};
}

// A 4 x 3 picture whose pixel (x, row) holds x + 10 * row in every colour channel.
host::Image Numbered() {
  // The twelve pixels hold 0 to 23 with no value twice, so a wrong column or a flipped row shows
  // in the number that is read.
  host::Image image(4, 3);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t x = 0; x < 4; ++x) image.at(x, row) = Grey(static_cast<uint16_t>(x + 10 * row));
  }
  return image;
}

TEST(TransitionFrames, FrameRowZeroIsThePicturesBottomRow) {
  host::TransitionFrames frames;
  const uint32_t f = frames.Add(Numbered());
  Pixel64 row[4];
  // Rectangles run left, top, right, bottom with the last two exclusive, so (0, 0, 4, 1) is one
  // row of four pixels.
  ASSERT_EQ(frames.ReadFramePixels(f, 0, 0, 4, 1, row), S_OK);
  EXPECT_EQ(row[1], Grey(21));  // picture row 2
  ASSERT_EQ(frames.ReadFramePixels(f, 0, 2, 4, 3, row), S_OK);
  EXPECT_EQ(row[3], Grey(3));  // picture row 0
  const Pixel64 mark = Grey(500);
  // Frame row 0 of three is picture row 2, so the mark must land at picture (2, 2). It is opaque,
  // so composing it over the old pixel replaces that pixel.
  ASSERT_EQ(frames.WriteFramePixels(f, 2, 0, 3, 1, &mark), S_OK);
  EXPECT_EQ(frames.Find(f)->at(2, 2), mark);
}

TEST(TransitionFrames, ReadsPastTheEdgesGiveTransparentBlack) {
  host::TransitionFrames frames;
  const uint32_t f = frames.Add(Numbered());
  // The filler is neither transparent black nor a value of the picture, so a pixel that the read
  // skips is caught.
  std::vector<Pixel64> buffer(6 * 5, Grey(0xBDBD));
  ASSERT_EQ(frames.ReadFramePixels(f, -1, -1, 5, 4, buffer.data()), S_OK);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
      // Buffer (x, y) is frame (x - 1, y - 1), which is picture row 2 - (y - 1) = 3 - y. Buffer
      // (1, 1) is thus picture (0, 2) and holds 0 + 10 * 2 = 20.
      const Pixel64 want = inside ? Grey(static_cast<uint16_t>((x - 1) + 10 * (3 - y))) : Pixel64{};
      EXPECT_EQ(buffer[y * 6 + x], want) << x << ", " << y;
    }
  }
  Pixel32 narrow[2] = {{1, 2, 3, 4}, {1, 2, 3, 4}};
  // Two pixels of frame row 2: x = 3 is the picture's last column, x = 4 lies past it.
  ASSERT_EQ(frames.ReadFramePixels32(f, 3, 2, 5, 3, narrow), S_OK);
  EXPECT_EQ(narrow[0], (Pixel32{0, 0, 0, 255}));  // 3 in 16 bits narrows to 0
  EXPECT_EQ(narrow[1], (Pixel32{0, 0, 0, 0}));
}

TEST(TransitionFrames, WritesAreClippedAndComposedByAlpha) {
  host::TransitionFrames frames;
  const uint32_t f = frames.Add(host::Image(3, 2, Grey(40000)));
  // A 5 x 4 rectangle from (-1, -1): only the 3 x 2 inside lands.
  std::vector<Pixel32> buffer(5 * 4, Pixel32{255, 255, 255, 255});
  buffer[1 * 5 + 1] = Pixel32{0, 0, 0, 0};          // frame (0, 0): transparent, leaves it
  buffer[1 * 5 + 2] = Pixel32{255, 255, 255, 128};  // frame (1, 0): half over
  ASSERT_EQ(frames.WriteFramePixels32(f, -1, -1, 4, 3, buffer.data(), 1000), S_OK);
  // Find gives the picture itself, so rows count from the top here: frame row 0 is picture row 1
  // of two.
  const host::Image& image = *frames.Find(f);
  EXPECT_EQ(image.at(0, 1), Grey(40000));
  // The 8-bit alpha 128 widens by 257 to 32896.
  EXPECT_EQ(image.at(1, 1), host::ComposeOver(Grey(40000), Pixel64{65535, 65535, 65535, 32896}));
  EXPECT_EQ(image.at(2, 1), Grey(65535));
  EXPECT_EQ(image.at(0, 0), Grey(65535));
  // The call differs from the accepted one in its last argument too: 1000 passes above, 1001 is
  // refused.
  EXPECT_EQ(frames.WriteFramePixels32(f, 0, 0, 1, 1, buffer.data(), 1001), E_INVALIDARG);
}

TEST(TransitionFrames, BlendAndCopy) {
  host::TransitionFrames frames;
  const uint32_t a = frames.Add(host::Image(2, 2, Grey(0, 0)));
  const uint32_t b = frames.Add(host::Image(2, 2, Grey(40000)));
  const uint32_t small = frames.Add(host::Image(1, 2));
  ASSERT_EQ(frames.BlendFrame(b, a, 0.25f), S_OK);
  // Colour and alpha move by the same share: 40000 * 0.25 = 10000, and 65535 * 0.25 = 16383.75,
  // rounded to 16384.
  EXPECT_EQ(frames.Find(a)->at(1, 1), Grey(10000, 16384));
  ASSERT_EQ(frames.BlendFrame(b, a, 0.0f), S_OK);
  EXPECT_EQ(frames.Find(a)->at(0, 0), Grey(10000, 16384));
  ASSERT_EQ(frames.BlendFrame(b, a, 1.0f), S_OK);
  EXPECT_EQ(frames.Find(a)->at(0, 1), Grey(40000));
  // Blending needs two frames of one size, whereas the copy below gives its destination the size
  // of the source.
  EXPECT_EQ(frames.BlendFrame(b, small, 0.5f), E_INVALIDARG);
  ASSERT_EQ(frames.CopyFrame(small, a), S_OK);
  EXPECT_EQ(frames.Find(a)->width, 1);
}

TEST(TransitionFrames, RefusesUnknownFramesInvertedRectanglesAndNullBuffers) {
  host::TransitionFrames frames;
  const uint32_t f = frames.Add(host::Image(2, 2));
  Pixel64 p{};
  EXPECT_EQ(frames.ReadFramePixels(0, 0, 0, 1, 1, &p), E_INVALIDARG);
  EXPECT_EQ(frames.ReadFramePixels(f + 1, 0, 0, 1, 1, &p), E_INVALIDARG);
  EXPECT_EQ(frames.ReadFramePixels(f, 1, 0, 0, 1, &p), E_INVALIDARG);
  EXPECT_EQ(frames.WriteFramePixels(f, 0, 0, 1, 1, nullptr), E_POINTER);
  EXPECT_EQ(frames.CopyFrame(f, 7), E_INVALIDARG);
  // Left equals right, so nothing is read even though the rectangle lies outside the 2 x 2
  // picture. Only left past right, as in the (1, 0, 0, 1) case above, is an error.
  EXPECT_EQ(frames.ReadFramePixels(f, 5, 5, 5, 9, &p), S_OK) << "an empty rectangle";
}

}  // namespace
}  // namespace kelv::test
