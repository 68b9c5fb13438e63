// Palette building: exact palettes, quantized palettes within the count, the
// transparent entry.
#include "host/palette_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include "host/palette_cases.h"

namespace kelv::host {
namespace {

const Pixel64 kWhite{65535, 65535, 65535, 65535};

// Blue grows with x and green with y, so up to 37 columns and 29 rows no two pixels share a
// colour: 36 * 7 and 28 * 9 are both 252 and still fit in a byte. Larger sizes would wrap round
// and repeat values.
Image Ramp(int32_t w, int32_t h) {
  Image image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      image.at(x, y) =
          Pixel64{Widen(static_cast<uint8_t>(x * 7)), Widen(static_cast<uint8_t>(y * 9)),
                  Widen(static_cast<uint8_t>((x * y) & 255)), 65535};
    }
  }
  return image;
}

TEST(BuildPalette, FewColoursGiveExactlyThoseColours) {
  Image image(4, 1);
  image.at(0, 0) = Pixel64{Widen(1), Widen(2), Widen(3), 65535};
  image.at(1, 0) = Pixel64{Widen(200), 0, 0, 65535};
  image.at(2, 0) = image.at(0, 0);
  image.at(3, 0) = Pixel64{0, Widen(99), 0, 65535};
  std::vector<PaletteEntry> palette;
  ASSERT_TRUE(BuildPalette({&image}, 256, 1, kWhite, palette).ok);
  ASSERT_EQ(palette.size(), 3u);
  // A set, because the order of the palette's entries is not part of what is promised.
  std::set<uint32_t> colours;
  for (const PaletteEntry& e : palette) {
    EXPECT_EQ(e.alpha, 255);
    colours.insert(e.blue | (e.green << 8) | (e.red << 16));
  }
  EXPECT_EQ(colours, (std::set<uint32_t>{1 | 2 << 8 | 3 << 16, 200, 99 << 8}));
}

TEST(BuildPalette, ManyColoursAreReducedToTheCount) {
  // 37 x 29 gives 1073 different colours, more than the largest count asked for, so each palette
  // has to be a reduced one.
  Image image = Ramp(37, 29);
  for (int32_t count : {2, 16, 100, 256}) {
    std::vector<PaletteEntry> palette;
    ASSERT_TRUE(BuildPalette({&image}, count, 1, kWhite, palette).ok) << count;
    EXPECT_LE(palette.size(), static_cast<size_t>(count));
    EXPECT_GE(palette.size(), 2u);
    for (const PaletteEntry& e : palette) EXPECT_EQ(e.alpha, 255);
  }
  // A count of 1 stands apart because the loop expects at least two entries.
  std::vector<PaletteEntry> one;
  ASSERT_TRUE(BuildPalette({&image}, 1, 1, kWhite, one).ok);
  ASSERT_EQ(one.size(), 1u);
}

TEST(BuildPalette, ModeTwoPutsTheTransparentEntryFirstOnlyWhenNeeded) {
  Image image = Ramp(20, 20);
  std::vector<PaletteEntry> palette;
  ASSERT_TRUE(BuildPalette({&image}, 16, 2, kWhite, palette).ok);
  for (const PaletteEntry& e : palette) EXPECT_EQ(e.alpha, 255) << "no transparent pixel";
  // On the 65535 scale, 100 is almost fully transparent. This single pixel is enough to make the
  // transparent entry appear.
  image.at(3, 3).alpha = 100;
  ASSERT_TRUE(BuildPalette({&image}, 16, 2, kWhite, palette).ok);
  ASSERT_FALSE(palette.empty());
  // The transparent entry counts towards the 16, which leaves at most 15 for colours.
  EXPECT_LE(palette.size(), 16u);
  EXPECT_EQ(palette[0], (PaletteEntry{0, 0, 0, 0}));
  for (size_t i = 1; i < palette.size(); ++i) EXPECT_EQ(palette[i].alpha, 255);
}

TEST(BuildPalette, ModeFourKeepsAlphaAndFramesShareOnePalette) {
  // Opaque red in one image and half-transparent blue in the other: two entries can only come from
  // looking at both images together.
  Image a(2, 1, Pixel64{0, 0, 65535, 65535});
  Image b(2, 1, Pixel64{65535, 0, 0, Widen(128)});
  std::vector<PaletteEntry> palette;
  ASSERT_TRUE(BuildPalette({&a, &b}, 256, 4, kWhite, palette).ok);
  ASSERT_EQ(palette.size(), 2u);
  std::set<uint8_t> alphas{palette[0].alpha, palette[1].alpha};
  EXPECT_EQ(alphas, (std::set<uint8_t>{128, 255}));
}

TEST(BuildPalette, RefusesBadCountsAndModes) {
  Image image(1, 1);
  std::vector<PaletteEntry> palette;
  // The counts 0 and 257 lie just outside the accepted range; 1 and 256 are used successfully
  // above.
  EXPECT_FALSE(BuildPalette({&image}, 0, 1, kWhite, palette).ok);
  EXPECT_FALSE(BuildPalette({&image}, 257, 1, kWhite, palette).ok);
  EXPECT_FALSE(BuildPalette({&image}, 16, 3, kWhite, palette).ok);
}

TEST(PaletteLookup, GivesTheMatchersEntryForEveryColourAndRepeat) {
  // Palettes with ties and translucent entries, one with an entry of alpha 0; every
  // colour asked for again later (from the tables) after others that may have taken its
  // slot, and again at once.
  std::mt19937 random(11);
  for (size_t size : {1u, 2u, 16u, 256u, 700u}) {
    std::vector<PaletteEntry> palette = test::RandomPalette(size, random);
    if (size == 16) palette[5].alpha = 0;
    std::vector<PaletteEntry> pixels(30000);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t bits = random();
      PaletteEntry& p = pixels[i];
      p = PaletteEntry{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), 255};
      // The order of these three lines matters, as a later one overrides an earlier one. Pixel 23
      // first gets alpha 0 (23 % 7 is 2) and then becomes a palette entry as a whole (23 % 5 is
      // 3).
      if (i % 3 == 1) p.alpha = uint8_t(bits >> 24);
      if (i % 7 == 2) p.alpha = 0;
      if (i % 5 == 3) p = palette[random() % size];
    }
    PaletteMatcher matcher(palette.data(), static_cast<int32_t>(size));
    PaletteLookup lookup(palette.data(), static_cast<int32_t>(size));
    for (int pass = 0; pass < 2; ++pass) {
      for (const PaletteEntry& p : pixels) {
        const uint32_t expected = matcher.Match(p);
        // The scan goes by distance alone, so it is not used as the reference for pixels of alpha
        // 0. For those the lookup still has to agree with the matcher.
        if (p.alpha != 0) {
          ASSERT_EQ(expected, test::NearestByScan(palette, p));
        }
        ASSERT_EQ(lookup.Match(p), expected) << "palette of " << size << ", pass " << pass;
        ASSERT_EQ(lookup.Match(p), expected) << "palette of " << size << ", repeated";
      }
    }
  }
}

TEST(PaletteLookup, IndicesBeyondSixteenBitsLessOneAreSearchedEachTime) {
  // The last index of a 65,536-entry palette has no room in the opaque table.
  std::vector<PaletteEntry> palette(65536);
  for (uint32_t i = 0; i < palette.size(); ++i) {
    // The low byte of the index goes into blue and the high byte into green, so all 65,536 entries
    // differ and each colour has one exact match. Index 300 is blue 44, green 1.
    palette[i] = PaletteEntry{uint8_t(i), uint8_t(i >> 8), 7, 255};
  }
  PaletteLookup lookup(palette.data(), static_cast<int32_t>(palette.size()));
  // 65535 is asked for three times with others in between, so a wrong answer remembered from an
  // earlier call would show.
  for (uint32_t i : {65535u, 0u, 65534u, 65535u, 300u, 65535u}) {
    EXPECT_EQ(lookup.Match(palette[i]), i);
  }
}

}  // namespace
}  // namespace kelv::host
