// PNG bytes of pictures, read back by the host's own reader.
#include "host/studio/png_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace kelv::host::studio {
namespace {

// Checks PNG encoding by a round trip: a picture is encoded to bytes, ReadBack puts them in a
// temporary file, and the host's reader turns them into an Image again. The tests then compare
// sizes and channels after Narrow, so differences below that precision do not count.
Image ReadBack(const std::string& bytes) {
  const std::string path = testing::TempDir() + "studio_png_bytes.png";
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before
  // the reader opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  Image image;
  std::string error;
  EXPECT_TRUE(ReadPngImage(path, image, error)) << error;
  std::remove(path.c_str());
  return image;
}

TEST(PngBytes, AnImageKeepsItsSizeAndItsNarrowedChannels) {
  Image image(3, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      // Each channel follows its own pattern, so swapped channels or axes would show; the largest
      // red is 2 * 20000 = 40000, which fits in 16 bits.
      image.at(x, y) = Pixel64{static_cast<uint16_t>(x * 20000), static_cast<uint16_t>(y * 65535),
                               static_cast<uint16_t>(1000 + x), static_cast<uint16_t>(65535 - x)};
    }
  }
  const Image back = ReadBack(PngOfImage(image));
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      const Pixel64& a = image.at(x, y);
      const Pixel64& b = back.at(x, y);
      EXPECT_EQ(Narrow(b.red), Narrow(a.red)) << x << "," << y;
      EXPECT_EQ(Narrow(b.green), Narrow(a.green));
      EXPECT_EQ(Narrow(b.blue), Narrow(a.blue));
      EXPECT_EQ(Narrow(b.alpha), Narrow(a.alpha));
    }
  }
}

TEST(PngBytes, ArgbPixelsComeOutAsRedGreenBlueAlpha) {
  // Alpha is the top byte: 0x80FF0000 is red at alpha 0x80. The third pixel has alpha 0 and must
  // still keep its blue.
  const uint32_t pixels[] = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFF123456u};
  const Image back = ReadBack(PngOfArgb(pixels, 2, 2));
  ASSERT_EQ(back.width, 2);
  EXPECT_EQ(Narrow(back.at(0, 0).red), 0xFF);
  EXPECT_EQ(Narrow(back.at(0, 0).alpha), 0x80);
  EXPECT_EQ(Narrow(back.at(1, 0).green), 0xFF);
  EXPECT_EQ(Narrow(back.at(0, 1).blue), 0xFF);
  EXPECT_EQ(Narrow(back.at(0, 1).alpha), 0x00);
  EXPECT_EQ(Narrow(back.at(1, 1).red), 0x12);
  EXPECT_EQ(Narrow(back.at(1, 1).green), 0x34);
  EXPECT_EQ(Narrow(back.at(1, 1).blue), 0x56);
  // A width of zero gives no bytes at all.
  EXPECT_TRUE(PngOfArgb(pixels, 0, 2).empty());
}

}  // namespace
}  // namespace kelv::host::studio
