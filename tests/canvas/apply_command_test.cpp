// kelvane apply as a user runs it: real filters of the module on pictures the test
// writes, selections, colours, settings, threads, and every kind of wrong input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/image.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

using host::Image;

// Drives kelvane apply from outside and judges it by exit status, printed text and the PNG it
// leaves behind. A test writes a source picture into the fixture's temporary directory, passes
// paths and options to the command, then reads the result back and compares pixels. That directory
// is the state these steps share, and it also holds the registry file named through
// KELVANE_REGISTRY. A picture has to be written before the command names it, and the exit status
// is asserted before an output is read.
class ApplyCommand : public testing::Test {
 protected:
  CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "apply");
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  // An opaque picture whose 8-bit channels vary with the position.
  std::string Picture(int32_t width, int32_t height, const std::string& name = "in.png") {
    Image image(width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Channels are stored blue, green, red, alpha, and the casts wrap: at x = 40, y = 3 blue
        // is 283 - 256 = 27. The differing slopes make a shifted or swapped pixel show in a
        // comparison.
        image.at(x, y) = Pixel64{host::Widen(static_cast<uint8_t>(x * 7 + y)),
                                 host::Widen(static_cast<uint8_t>(y * 5)),
                                 host::Widen(static_cast<uint8_t>(x * y)), 65535};
      }
    }
    std::string error;
    // A failed write is recorded without ending the test, because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(host::WritePngImage(dir_.file(name), image, error)) << error;
    return dir_.file(name);
  }
  Image Read(const std::string& name) {
    Image image;
    std::string error;
    EXPECT_TRUE(host::ReadPngImage(dir_.file(name), image, error)) << error;
    return image;
  }
  TempDir dir_;
};

TEST_F(ApplyCommand, InvertsTheWholePictureKeepingItsAlpha) {
  const std::string in = Picture(20, 10);
  CommandResult r = Run({"BMPInvertCF", in, dir_.file("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "applied Invert Colors to 20x10 pixels: " + dir_.file("out.png") + "\n");
  const Image before = Read("in.png"), after = Read("out.png");
  ASSERT_EQ(after.width, 20);
  // Full scale is 65535, so a level of 1000 has to come out as 64535, while alpha stays as it was.
  for (size_t i = 0; i < before.pixels.size(); ++i) {
    EXPECT_EQ(after.pixels[i].blue, 65535 - before.pixels[i].blue) << i;
    EXPECT_EQ(after.pixels[i].red, 65535 - before.pixels[i].red) << i;
    EXPECT_EQ(after.pixels[i].alpha, 65535) << i;
  }
}

// Settings go by the names the filter's rows give them, in any case, as by number.
TEST_F(ApplyCommand, SettingsByNameAreSettingsByNumber) {
  const std::string in = Picture(24, 16);
  // Element 0 is the filter and the rest are options; the loop puts the input and output paths
  // between them.
  struct Case {
    std::vector<std::string> byName;
    std::vector<std::string> byNumber;
  } cases[] = {
      {{"BMPBrConCF", "--set", "brightness=70"}, {"BMPBrConCF", "--set", "0=70"}},
      {{"BMPBrConCF", "--set", "Contrast=20", "--set", "brightness=35"},
       {"BMPBrConCF", "--set", "1=20", "--set", "0=35"}},
      {{"BMPGaussianBlurCF", "--set", "radius=30"}, {"BMPGaussianBlurCF", "--set", "0=30"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> named = {c.byName[0], in, dir_.file("named.png")};
    named.insert(named.end(), c.byName.begin() + 1, c.byName.end());
    std::vector<std::string> numbered = {c.byNumber[0], in, dir_.file("numbered.png")};
    numbered.insert(numbered.end(), c.byNumber.begin() + 1, c.byNumber.end());
    ASSERT_EQ(Run(named).status, 0) << c.byName[2];
    ASSERT_EQ(Run(numbered).status, 0) << c.byNumber[2];
    const Image a = Read("named.png"), b = Read("numbered.png"), original = Read("in.png");
    // memcmp reads a's byte count from both buffers, so unequal sizes have to stop the test first.
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Pixel64)), 0)
        << c.byName[2];
    // Without this check, two runs that both ignored their settings would agree and pass.
    EXPECT_NE(
        std::memcmp(a.pixels.data(), original.pixels.data(), a.pixels.size() * sizeof(Pixel64)), 0)
        << c.byName[2] << " changes the picture";
  }
}

TEST_F(ApplyCommand, SettingsAndSelectionsAreApplied) {
  const std::string in = Picture(30, 20);
  // Contrast 0 flattens every channel to brightness x 65535 / 100 (50: 32767).
  CommandResult r =
      Run({"BMPBrConCF", in, dir_.file("out.png"), "--set", "1=0", "--select", "rect:5,4,10,8"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Image before = Read("in.png"), after = Read("out.png");
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      // The numbers after rect are left, top, width and height, so 5 + 10 = 15 and 4 + 8 = 12 are
      // the first column and row outside.
      const bool inside = x >= 5 && x < 15 && y >= 4 && y < 12;
      const Pixel64& p = after.at(x, y);
      if (inside) {
        EXPECT_EQ(p.red, host::Widen(127)) << x << "," << y;
        EXPECT_EQ(p.green, host::Widen(127)) << x << "," << y;
      } else {
        EXPECT_EQ(std::memcmp(&p, &before.at(x, y), sizeof(p)), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(ApplyCommand, SolidColourPaintsWithTheGivenColours) {
  Image white(4, 4, Pixel64{65535, 65535, 65535, 65535});
  std::string error;
  ASSERT_TRUE(host::WritePngImage(dir_.file("white.png"), white, error));
  // A half-transparent red over white: the paint composited over the picture.
  CommandResult r =
      Run({"BMPDrawCF", dir_.file("white.png"), dir_.file("red.png"), "--color", "ff000080"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Image red = Read("red.png");
  // The digits run red, green, blue, alpha, so 80 is 128 of 255: green and blue come to 255 x (255
  // - 128) / 255 = 127, and red stays at 255.
  EXPECT_EQ(host::Narrow(red.at(2, 2).red), 255);
  EXPECT_EQ(host::Narrow(red.at(2, 2).green), 127);
  EXPECT_EQ(host::Narrow(red.at(2, 2).blue), 127);
  EXPECT_EQ(host::Narrow(red.at(2, 2).alpha), 255);
  // The alternate colour, opaque, replaces the picture.
  r = Run({"BMPDrawCF", dir_.file("white.png"), dir_.file("green.png"), "--alternate",
           "--alt-color", "#00ff00"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Image green = Read("green.png");
  // Six digits give an opaque paint, so nothing of the white remains and red drops to exactly 0.
  for (const Pixel64& p : green.pixels) {
    EXPECT_EQ(p.green, 65535);
    EXPECT_EQ(p.red, 0);
    EXPECT_EQ(p.alpha, 65535);
  }
}

// Regions may run on any number of threads; a neighbourhood filter reads the untouched
// picture around each region, and the noise filter keeps to one thread, so the result
// never depends on --threads.
TEST_F(ApplyCommand, ThreadsDoNotChangeTheResult) {
  const std::string in = Picture(300, 270);
  // The two runs differ just in thread count and output name. For the noise filter, equal bytes
  // also require that separate runs produce the same noise.
  for (const char* filter : {"BMPGaussianBlurCF", "BMPNoiseCF", "BMPEmbossCF"}) {
    CommandResult one = Run({filter, in, dir_.file("one.png"), "--threads", "1"});
    ASSERT_EQ(one.status, 0) << filter << ": " << one.err;
    CommandResult four = Run({filter, in, dir_.file("four.png"), "--threads", "4"});
    ASSERT_EQ(four.status, 0) << filter << ": " << four.err;
    const Image a = Read("one.png"), b = Read("four.png");
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Pixel64)), 0)
        << filter;
  }
}

// The input picture is good in all but the missing.png case, so a failure comes from the argument
// under test. Among the settings, 101 is one past the range, and 1e400, too large for a double,
// has to be quoted back as typed.
TEST_F(ApplyCommand, WrongInputGivesOneClearLine) {
  const std::string in = Picture(8, 8);
  const std::string out = dir_.file("out.png");
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found somewhere in the error text: a whole sentence for some cases, just
    // the offending name for others.
    const char* message;
  } cases[] = {
      {{"NoSuchFilter", in, out}, "NoSuchFilter"},
      {{"BMPImport", in, out}, "not a color filter"},
      {{"BMPInvertCF", dir_.file("missing.png"), out}, "missing.png"},
      {{"BMPInvertCF", in, out, "--select", "rect:1,2"}, "--select"},
      {{"BMPInvertCF", in, out, "--select", "mask:" + dir_.file("none.png")}, "none.png"},
      {{"BMPInvertCF", in, out, "--color", "red"}, "--color"},
      {{"BMPInvertCF", in, out, "--replace-color"}, "--replace-color needs a value"},
      {{"BMPBrConCF", in, out, "--set", "5=1"},
       "Brightness/Contrast: there is no setting 5; the settings are brightness (0), contrast (1)"},
      {{"BMPBrConCF", in, out, "--set", "0=101"},
       "setting 'brightness' (0) takes a whole number from 0 to 100, not '101'"},
      {{"BMPBrConCF", in, out, "--set", "contrast=1e400"},
       "setting 'contrast' (1) takes a whole number from 0 to 100, not '1e400'"},
      {{"BMPBrConCF", in, out, "--set", "0=abc"}, "whole number"},
      {{"BMPBrConCF", in, out, "--set", "brightness"},
       "--set takes NAME=VALUE or INDEX=VALUE, not 'brightness'"},
      {{"BMPInvertCF", in, out, "--threads", "0"}, "--threads"},
      {{"BMPInvertCF", in, out, "--bogus"}, "unknown option '--bogus'"},
      {{"BMPInvertCF", in}, "usage: kelvane apply"},
      {{"BMPInvertCF", in, dir_.file("no/such/dir/out.png")}, "out.png"},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    const std::string shown = c.args.empty() ? "" : c.args.back();
    EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(r.err.rfind("kelvane: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
}  // namespace kelv::test
