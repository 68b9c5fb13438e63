// What kelvane apply and convert keep of a file as a user runs them: every frame and
// layer, 16-bit samples, transparency and the output format's settings, with what a
// format cannot hold named in one line. Outputs are read back by ImageMagick where it
// reads the format, else by the module's import filters.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <utility>

#include "host/file_conversion.h"
#include "interop_support.h"
#include "support/run_command.h"
#include "tests/file_filters/png_builder.h"

namespace kelv::test {
namespace {

using FrameLayer = std::pair<int32_t, int32_t>;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// 3 frames of 2 layers, 4 x 3 pixels of 8-bit colours (what the format holds); every
// picture of its own colours, the top layer translucent in part.
host::Document Layered() {
  host::Document d;
  d.width = 4;
  d.height = 3;
  d.layers.resize(2);
  for (int32_t f = 0; f < 3; ++f) {
    host::Frame& frame = d.AddFrame();
    for (int32_t l = 0; l < 2; ++l) {
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
          const uint8_t alpha = l == 0 || x < 2 ? 255 : 80;
          frame.layers[static_cast<size_t>(l)].at(x, y) =
              Pixel64{host::Widen(static_cast<uint8_t>(40 * x + 7)),
                      host::Widen(static_cast<uint8_t>(60 * y + 11)),
                      host::Widen(static_cast<uint8_t>(70 * f + 30 * l + 13)), host::Widen(alpha)};
        }
      }
    }
  }
  return d;
}

class RoundTrips : public testing::Test {
 protected:
  void SetUp() override { RegisterTheModule(); }
  CommandResult Run(const std::vector<std::string>& args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  std::string Layers() {
    const std::string path = dir_.file("layers.kvd");
    EXPECT_TRUE(host::ExportFile(Layered(), path, {}).ok);
    return path;
  }
  host::Image Magick(const std::string& path) {
    host::Image image;
    std::string error;
    EXPECT_TRUE(DecodeWithMagick(path, image, error)) << error;
    return image;
  }
  std::string Identify(const std::string& format, const std::string& path) {
    return RunCommand("/usr/bin/identify-im6.q16", {"-format", format, path}).out;
  }
  // ImageMagick's count of pixels that differ (colours of clear pixels aside).
  std::string Differing(const std::string& a, const std::string& b) {
    return RunCommand("/usr/bin/compare-im6.q16", {"-metric", "AE", a, b, "null:"}).err;
  }
  // The alpha channel as ImageMagick reads it, 8 bits a pixel.
  std::string Alpha(const std::string& path) {
    return RunCommand("/usr/bin/convert-im6.q16",
                      {path, "-alpha", "extract", "-depth", "8", "gray:-"})
        .out;
  }
  TempDir dir_;
};

// Every frame and layer is filtered, or those --frame and --layer choose (numbers,
// ranges, lists); the others are written as they were.
TEST_F(RoundTrips, ApplyFiltersEveryFrameAndLayerOrThoseChosen) {
  struct Case {
    std::vector<std::string> options;
    std::set<FrameLayer> changed;
  };
  const Case cases[] = {
      {{}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {{"--frame", "1"}, {{1, 0}, {1, 1}}},
      {{"--frame", "0,2", "--layer", "1"}, {{0, 1}, {2, 1}}},
      {{"--frame", "0-1", "--layer", "0"}, {{0, 0}, {1, 0}}},
  };
  const std::string in = Layers();
  const host::Document before = Layered();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"apply", "BMPInvertCF", in, dir_.file("out.kvd")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CommandResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(std::to_string(c.changed.size()) + " of 6 pictures"), std::string::npos)
        << r.out;
    host::Document after;
    ASSERT_TRUE(ImportWithModule(dir_.file("out.kvd"), after).ok);
    ASSERT_EQ(after.frameCount(), 3);
    ASSERT_EQ(after.layerCount(), 2);
    for (int32_t f = 0; f < 3; ++f) {
      for (int32_t l = 0; l < 2; ++l) {
        const bool changed = c.changed.count({f, l}) > 0;
        const host::Image& was = before.frames[f].layers[l];
        const host::Image& now = after.frames[f].layers[l];
        for (size_t i = 0; i < was.pixels.size(); ++i) {
          const Pixel64& a = was.pixels[i];
          const Pixel64& b = now.pixels[i];
          EXPECT_EQ(b.red, changed ? 65535 - a.red : a.red) << "frame " << f << " layer " << l;
          EXPECT_EQ(b.alpha, a.alpha) << "frame " << f << " layer " << l;
        }
      }
    }
  }
}

// What the output's format cannot hold is said in one line, and the command succeeds;
// wrong frame and layer lists are refused before anything is written.
TEST_F(RoundTrips, ApplySaysWhatTheOutputCannotHold) {
  struct Case {
    std::string out;
    std::vector<std::string> options;
    int status;
    std::string err;
  };
  const std::string in = Layers();
  const Case cases[] = {
      {"one.png",
       {},
       0,
       "kelvane: note: PNG Export keeps frame 0 of 3 only; the 2 layers composited into one\n"},
      {"flat.gif", {}, 0, "kelvane: note: GIF Export keeps the 2 layers composited into one\n"},
      {"all.kvd", {}, 0, ""},
      {"bad.kvd", {"--frame", "3"}, 1, "kelvane: --frame 3: the file has 3 (0 to 2)\n"},
      {"bad.kvd",
       {"--layer", "1-0"},
       1,
       "kelvane: --layer takes N, A-B or a comma list of them, not '1-0'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"apply", "BMPInvertCF", in, dir_.file(c.out)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CommandResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.out;
    EXPECT_EQ(r.err, c.err) << c.out;
    std::ifstream written(dir_.file(c.out));
    EXPECT_EQ(written.good(), c.status == 0) << c.out;
  }
}

// Numbered pictures hold every frame, one a file, but not the layers: said once.
TEST_F(RoundTrips, NumberedPicturesSayTheLayersAreComposited) {
  CommandResult r = Run({"convert", Layers(), dir_.file("f-%03d.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kelvane: note: " + dir_.file("f-000.png") +
                       ": each numbered file holds one frame; the 2 layers are composited into "
                       "one\n");
  for (const char* name : {"f-000.png", "f-001.png", "f-002.png"}) {
    EXPECT_TRUE(std::ifstream(dir_.file(name)).good()) << name;
  }
}

// 16-bit samples go through the filter and into the output as they are: no gamma for a
// file without gAMA, no narrowing to 8 bits.
TEST_F(RoundTrips, SixteenBitPicturesStaySixteenBit) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick reads the output";
  const std::vector<uint8_t> row = {0x12, 0x34, 0x80, 0x01, 0x00, 0x05,
                                    0xFF, 0xFE, 0x00, 0x00, 0x7F, 0xFF};
  WriteFile(dir_.file("deep.png"), PngBuilder(2, 1, 16, 2).Image({row}).Finish());
  CommandResult r = Run({"apply", "BMPInvertCF", dir_.file("deep.png"), dir_.file("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Identify("%z", dir_.file("out.png")), "16");
  const host::Image out = Magick(dir_.file("out.png"));
  ASSERT_EQ(out.width, 2);
  EXPECT_EQ(out.at(0, 0).red, 65535 - 0x1234);
  EXPECT_EQ(out.at(0, 0).green, 65535 - 0x8001);
  EXPECT_EQ(out.at(0, 0).blue, 65535 - 0x0005);
  EXPECT_EQ(out.at(1, 0).red, 65535 - 0xFFFE);
  EXPECT_EQ(out.at(1, 0).blue, 65535 - 0x7FFF);
}

// The commands that take a single picture (draw, transition and the rest) read it through
// the import filter too: a 16-bit PNG without gAMA keeps its values (it once came out
// brightened, read as linear light) and write it back at 16 bits where nothing narrowed it.
TEST_F(RoundTrips, SinglePictureCommandsReadSixteenBitPngsAsTheyAre) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick reads the output";
  // 2 x 1 RGB at 16 bits; 0x8001 is no 8-bit value.
  const std::vector<uint8_t> row = {0x80, 0x01, 0x80, 0x01, 0x80, 0x01,
                                    0x40, 0x00, 0x40, 0x00, 0x40, 0x00};
  WriteFile(dir_.file("deep.png"), PngBuilder(2, 1, 16, 2).Image({row}).Finish());
  // A line drawn outside the picture leaves every pixel as it was read.
  CommandResult r = Run({"draw", "BMPDrawLine", dir_.file("deep.png"), dir_.file("out.png"),
                         "--gesture", "down 5,5;up 6,6"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Identify("%z", dir_.file("out.png")), "16");
  const host::Image out = Magick(dir_.file("out.png"));
  ASSERT_EQ(out.width, 2);
  EXPECT_EQ(out.at(0, 0).red, 0x8001);
  EXPECT_EQ(out.at(1, 0).green, 0x4000);
}

// The output keeps the input's own settings where the formats match, else its filter's
// defaults; --out-set changes them, for apply and convert alike.
TEST_F(RoundTrips, OutputSettingsComeFromTheInputOrOutSet) {
  if (!MagickAvailable() || !FixturesPresent()) GTEST_SKIP() << "ImageMagick and the fixtures";
  ASSERT_EQ(RunCommand("/usr/bin/convert-im6.q16",
                       {"-size", "32x32", "gradient:", "-quality", "95", dir_.file("q95.jpg")})
                .status,
            0);
  const std::string interlaced = Fixture("png/pngsuite/png/basi2c08.png");
  struct Case {
    std::vector<std::string> args;
    std::string format;
    std::string expected;
  };
  const Case cases[] = {
      {{"apply", "BMPInvertCF", dir_.file("q95.jpg"), dir_.file("out.jpg")}, "%Q", "95"},
      {{"apply", "BMPInvertCF", dir_.file("q95.jpg"), dir_.file("out.jpg"), "--out-set",
        "quality=60"},
       "%Q",
       "60"},
      {{"convert", dir_.file("q95.jpg"), dir_.file("out.jpg"), "--out-set", "quality=40"},
       "%Q",
       "40"},
      {{"apply", "BMPInvertCF", interlaced, dir_.file("out.png")}, "%[interlace]", "PNG"},
      {{"apply", "BMPInvertCF", interlaced, dir_.file("out.png"), "--out-set", "interlace=0"},
       "%[interlace]",
       "None"},
      {{"apply", "BMPInvertCF", dir_.file("q95.jpg"), dir_.file("out.png")},
       "%[interlace]",
       "None"},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Identify(c.format, c.args[c.args[0] == "apply" ? 3 : 2]), c.expected)
        << c.args[0] << " " << c.args.back();
  }
}

// Transparency survives convert wherever the output holds it: fully transparent
// pictures, palettes with tRNS alpha at every depth, and colour keys whose file gamma
// changes the colours.
TEST_F(RoundTrips, ConvertKeepsTransparency) {
  if (!MagickAvailable() || !FixturesPresent()) GTEST_SKIP() << "ImageMagick and the fixtures";
  WriteFile(
      dir_.file("clear.png"),
      PngBuilder(2, 2, 8, 6).Image({{9, 8, 7, 0, 6, 5, 4, 0}, {3, 2, 1, 0, 0, 0, 0, 0}}).Finish());
  // Pixels 0 and 1: entry 0 of alpha 128, entry 1 clear.
  const std::pair<uint8_t, std::vector<uint8_t>> palettes[] = {
      {1, {0x40}}, {2, {0x10}}, {4, {0x01}}, {8, {0, 1}}};
  for (const auto& [depth, row] : palettes) {
    WriteFile(dir_.file("pal" + std::to_string(depth) + ".png"),
              PngBuilder(2, 1, depth, 3)
                  .Chunk("PLTE", {200, 10, 10, 10, 200, 10})
                  .Chunk("tRNS", {128, 0})
                  .Image({row})
                  .Finish());
  }
  struct Case {
    std::string in;
    std::vector<std::string> steps;  // outputs, each converted from the one before
    bool gamma;
  };
  const Case cases[] = {
      {dir_.file("clear.png"), {"clear.png"}, false},
      {dir_.file("clear.png"), {"clear.kvd", "clear.png"}, false},
      {dir_.file("pal1.png"), {"pal1.png"}, false},
      {dir_.file("pal2.png"), {"pal2.png"}, false},
      {dir_.file("pal4.png"), {"pal4.png"}, false},
      {dir_.file("pal8.png"), {"pal8.png"}, false},
      {Fixture("png/pngsuite/png/tm3n3p02.png"), {"tm3.png"}, false},
      {Fixture("png/pngsuite/png/tbbn3p08.png"), {"tbb.png"}, false},
      {Fixture("png/pngsuite/png/tp1n3p08.png"), {"tp1.png"}, false},
      {Fixture("png/pngsuite/png/tbrn2c08.png"), {"tbr.png"}, true},
      {Fixture("png/pngsuite/png/tbwn0g16.png"), {"tbw.png"}, true},
  };
  for (const Case& c : cases) {
    std::string from = c.in;
    for (const std::string& step : c.steps) {
      const std::string to = dir_.file("out-" + step);
      std::vector<std::string> args = {"convert", from, to};
      if (!c.gamma) args.push_back("--no-gamma");
      CommandResult r = Run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "") << step;
      from = to;
    }
    if (!c.gamma) {
      EXPECT_EQ(Differing(c.in, from), "0") << from;
      continue;
    }
    // The colours change with the file's gamma; the transparent pixels stay those of
    // the key.
    const std::string alpha = Alpha(from);
    EXPECT_EQ(alpha, Alpha(c.in)) << from;
    EXPECT_NE(alpha.find('\0'), std::string::npos) << from << ": some pixels are clear";
  }
}

// Without --select the drop shadow takes the picture's alpha as its selection: a shape on
// a transparent background casts its shadow and keeps its own pixels; an opaque picture
// has no shape of its own and stays as it was.
TEST_F(RoundTrips, DropShadowFollowsThePicturesAlpha) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick reads the output";
  std::vector<std::vector<uint8_t>> logo(30, std::vector<uint8_t>(40 * 4, 0));
  std::vector<std::vector<uint8_t>> opaque(30, std::vector<uint8_t>(40 * 4, 255));
  for (int y = 8; y < 18; ++y) {
    for (int x = 10; x < 20; ++x) {
      logo[y][4 * x] = 255;
      logo[y][4 * x + 3] = 255;
    }
  }
  WriteFile(dir_.file("logo.png"), PngBuilder(40, 30, 8, 6).Image(logo).Finish());
  WriteFile(dir_.file("opaque.png"), PngBuilder(40, 30, 8, 6).Image(opaque).Finish());
  for (const char* name : {"logo.png", "opaque.png"}) {
    CommandResult r = Run({"apply", "BMPShadowCF", dir_.file(name), dir_.file("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const host::Image before = Magick(dir_.file(name)), after = Magick(dir_.file("out.png"));
    int64_t shadow = 0, changed = 0;
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        const Pixel64& a = before.at(x, y);
        const Pixel64& b = after.at(x, y);
        shadow += a.alpha == 0 && b.alpha != 0;
        changed += a.alpha == 65535 && (b.red != a.red || b.alpha != a.alpha);
      }
    }
    EXPECT_EQ(changed, 0) << name << ": the shape itself stays";
    if (std::string(name) == "logo.png") {
      EXPECT_GT(shadow, 50) << "a shadow of the 10 x 10 square";
    } else {
      EXPECT_EQ(shadow, 0);
    }
  }
}

}  // namespace
}  // namespace kelv::test
