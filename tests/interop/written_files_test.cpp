// The files the export filters write, read back by other programs: libpng and
// ImageMagick see exactly the pixels the import filters read back (lossless formats),
// libjpeg-turbo and ImageMagick the same JPEG pixels, within the usual JPEG error of
// the original; native documents keep frames, layers, names and durations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/buffer_convert.h"
#include "host/export_driver.h"
#include "host/file_conversion.h"
#include "host/peer_codecs.h"
#include "interop_support.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// Smooth ramps, hard edges, a few flat areas and an alpha ramp at the bottom.
host::Image Picture(int32_t w = 67, int32_t h = 45) {
  // Both dimensions must be at least 2, because the ramps divide by w - 1 and h - 1.
  host::Image image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      Pixel64& p = image.at(x, y);
      // Red runs from 0 in the first column to exactly 65535 in the last, and green does the same
      // down the rows. Blue alternates in 8 by 8 squares: (0, 0) gives 7000, while (8, 0) gives 1
      // * 50000 + 7000 = 57000.
      p = Pixel64{static_cast<uint16_t>(65535 * x / (w - 1)),
                  static_cast<uint16_t>(65535 * y / (h - 1)),
                  static_cast<uint16_t>(((x / 8 + y / 8) % 2) * 50000 + 7000), 65535};
      // The corner is given in fixed coordinates, so at the default size it covers columns 41 to
      // 66 of rows 0 to 19, and a picture 41 or fewer pixels wide has none of it.
      if (x > 40 && y < 20) p = Pixel64{0, 0, 65535, 65535};
      // Only alpha changes here, so the colours stay under the transparent pixels. At the default
      // height these are rows 37 to 44, clear of the blue corner.
      if (y >= h - 8) p.alpha = static_cast<uint16_t>(65535 * x / (w - 1));
    }
  }
  return image;
}

// Smooth ramps and a soft disc, the kind of picture JPEG is for.
host::Image SmoothPicture(int32_t w = 96, int32_t h = 64) {
  host::Image image(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      // The disc is 1 at the centre and falls towards 0 without an edge, which takes red from
      // about 0.8 of full scale in the middle down to about 0.2 far from it.
      const double disc = std::exp(-(dx * dx + dy * dy) / 300.0);
      image.at(x, y) = Pixel64{static_cast<uint16_t>(65535.0 * (0.2 + 0.6 * disc)),
                               static_cast<uint16_t>(65535.0 * y / (h - 1)),
                               static_cast<uint16_t>(65535.0 * x / (w - 1)), 65535};
    }
  }
  return image;
}

// One file to write. The name matters beyond the path: palette8.png and index8.bmp have the same
// format and settings, so only the extension tells the exporter which kind of file is wanted.
struct Variant {
  const char* file;
  int32_t format;  // -1: the filter's default
  std::vector<std::string> settings;
};

class WrittenFiles : public testing::Test {
 protected:
  void SetUp() override { RegisterTheModule(); }

  // Writes the picture and reads it back through the module.
  void WriteAndRead(const Variant& v, std::string& path, host::Image& back,
                    host::ConvertReport& report) {
    // The results go out through references because the ASSERT macros need a function returning
    // void. A failed ASSERT leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    path = dir_.file(v.file);
    host::ConvertOptions options;
    if (v.format >= 0) options.format = v.format;
    options.assignments = v.settings;
    // The picture is taken from the fixture at the time of the call, so a test that wants another
    // one must replace picture_ first.
    host::Status status =
        host::ExportFile(host::Document::SinglePicture(picture_), path, options, &report);
    ASSERT_TRUE(status.ok) << status.message;
    host::Document document;
    status = ImportWithModule(path, document, host::kImportOptionNoGamma);
    ASSERT_TRUE(status.ok) << status.message;
    back = document.frames[0].layers[0];
  }

  // All variants of a test share this directory, so their file names must differ. The JPEG test
  // opens two of its files again after its loop.
  TempDir dir_;
  // GoogleTest builds a new fixture for each test, so replacing the picture in one test does not
  // reach the others.
  host::Image picture_ = Picture();
};

// Formats 7, 8 and 9 are also checked against the source picture. The others, indexed or 5-bit,
// cannot hold all its colours, so for them only the readers are compared with each other.
const Variant kLossless[] = {
    {"rgba.png", 8, {}},           {"rgb.png", 7, {}},      {"rgba64.png", 9, {}},
    {"adam7.png", 8, {"8=1"}},     {"palette8.png", 2, {}}, {"palette4.png", 1, {}},
    {"palette1.png", 0, {}},       {"bgr24.bmp", 7, {}},    {"bgra32.bmp", 8, {}},
    {"rgb555.bmp", 6, {}},         {"index8.bmp", 2, {}},   {"index8rle.bmp", 2, {"8=1"}},
    {"index4rle.bmp", 1, {"8=1"}}, {"index1.bmp", 0, {}},
};

bool IsPng(const std::string& path) {
  return path.size() > 4 && path.substr(path.size() - 4) == ".png";
}

// The module's own reading, back, is the common side of every comparison: first against the
// expected pixels, then against libpng for PNG files, then against ImageMagick if it is installed.
TEST_F(WrittenFiles, LosslessFilesReadTheSameEverywhere) {
  for (const Variant& v : kLossless) {
    SCOPED_TRACE(v.file);
    std::string path;
    host::Image back;
    host::ConvertReport report;
    ASSERT_NO_FATAL_FAILURE(WriteAndRead(v, path, back, report));
    // What was written is the picture as its format and transparency mode render it.
    const int32_t mode =
        host::IntegerSetting(report.exportSettings, host::kSettingTransparencyMode, 1);
    if (v.format == 8 || v.format == 9 || v.format == 7) {
      host::Image expected = picture_;
      // Format 7 is expected as mode 1 whatever mode the report gives; formats 8 and 9 follow the
      // reported mode.
      const bool alpha = v.format != 7 && mode != 1;
      for (Pixel64& p : expected.pixels) {
        p = host::PrepareForMode(p, alpha ? mode : 1, Pixel64{65535, 65535, 65535, 65535});
      }
      Difference d = Compare(expected, back, CompareRules{});
      EXPECT_EQ(d.pixels, 0) << "read back by the filters: " << Describe(d);
    }
    std::string error;
    if (IsPng(path)) {
      host::Image libpng;
      ASSERT_TRUE(host::ReadPngWithLibpng(path, libpng, error)) << error;
      Difference d = Compare(libpng, back, CompareRules{});
      EXPECT_EQ(d.pixels, 0) << "libpng: " << Describe(d);
      if (v.format == 9) {
        // At full precision too.
        EXPECT_EQ(libpng.pixels.size(), back.pixels.size());
        // A pixel counts once however many of its channels differ. The loop stops at the shorter
        // picture, since the size check above only records a failure and lets the test go on.
        size_t differ = 0;
        for (size_t i = 0; i < libpng.pixels.size() && i < back.pixels.size(); ++i) {
          const Pixel64& a = libpng.pixels[i];
          const Pixel64& b = back.pixels[i];
          differ += a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha;
        }
        EXPECT_EQ(differ, 0u) << "16-bit samples";
      }
    }
    if (MagickAvailable()) {
      host::Image magick;
      std::string complaint;
      ASSERT_TRUE(DecodeWithMagick(path, magick, error, &complaint)) << error;
      // A successful decode is not enough: any text ImageMagick leaves in complaint fails the
      // variant too.
      EXPECT_EQ(complaint, "");
      CompareRules rules;
      // A 32-bit bitmap's fourth byte is alpha to the filters but not to every reader.
      rules.alpha = std::string(v.file) != "bgra32.bmp";
      // The same 5-bit values: ImageMagick widens them by repeating bits (3 -> 24), the
      // filters' host by scaling (3 -> 25, as the bitmap suite's references do).
      if (v.format == 6) rules.tolerance = 1;
      Difference d = Compare(magick, back, rules);
      EXPECT_EQ(d.pixels, 0) << "ImageMagick: " << Describe(d);
    }
  }
}

TEST_F(WrittenFiles, JpegFilesReadTheSameEverywhereAndCloseToTheOriginal) {
  // The order matters: q95 is compared with the mean error left by the entry before it, so q75 has
  // to come directly first.
  const Variant variants[] = {{"q75.jpg", -1, {}},
                              {"q95.jpg", -1, {"8=95"}},
                              {"progressive.jpg", -1, {"8=90", "9=1"}},
                              {"q20.jpg", -1, {"8=20"}}};
  // This must happen before the first WriteAndRead, which exports whatever picture_ holds.
  picture_ = SmoothPicture();
  const host::Image& flat = picture_;
  double previous = 0;
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.file);
    std::string path;
    host::Image back;
    host::ConvertReport report;
    ASSERT_NO_FATAL_FAILURE(WriteAndRead(v, path, back, report));
    std::string error;
    host::Image direct;
    ASSERT_TRUE(host::ReadJpegWithLibjpeg(path, direct, error)) << error;
    // No difference is allowed here, while the ImageMagick comparison below accepts one step per
    // sample.
    EXPECT_EQ(Compare(direct, back, CompareRules{}).pixels, 0) << "libjpeg-turbo";
    if (MagickAvailable()) {
      host::Image magick;
      ASSERT_TRUE(DecodeWithMagick(path, magick, error)) << error;
      CompareRules rules;
      rules.tolerance = 1;
      Difference d = Compare(magick, back, rules);
      EXPECT_EQ(d.pixels, 0) << "ImageMagick: " << Describe(d);
    }
    CompareRules lossy;
    // Tolerance counts 8-bit steps, so 255 accepts any pixel. This comparison serves only for its
    // mean error, which is checked below.
    lossy.tolerance = 255;
    Difference d = Compare(flat, back, lossy);
    // Mean errors of about 1 (q75) to 3 (q20) are what libjpeg gives such a picture.
    const double bound = std::string(v.file) == "q20.jpg" ? 4.0 : 2.0;
    EXPECT_LT(d.meanError, bound) << Describe(d);
    if (std::string(v.file) == "q95.jpg") {
      EXPECT_LT(d.meanError, previous) << "q95 is closer than q75";
    }
    previous = d.meanError;
  }
  if (MagickAvailable()) {
    // The progressive setting writes a progressive file, the default a sequential one.
    CommandResult r = RunCommand("/usr/bin/identify-im6.q16",
                                 {"-format", "%[interlace]", dir_.file("progressive.jpg")});
    EXPECT_EQ(r.out, "JPEG") << r.err;
    r = RunCommand("/usr/bin/identify-im6.q16", {"-format", "%[interlace]", dir_.file("q75.jpg")});
    EXPECT_EQ(r.out, "None") << r.err;
  }
}

TEST_F(WrittenFiles, NativeDocumentsKeepFramesLayersAndNames) {
  host::Document d;
  d.width = 23;
  d.height = 17;
  d.dpiX = 300;
  d.dpiY = 150;
  // The layers are set up before the first AddFrame, because the loop below writes to layers 0 to
  // 2 of each new frame straight away.
  d.layers.resize(3);
  d.layers[0].name = u"paper";
  d.layers[1].name = u"ink";
  // Only the middle layer gets special values, and they all differ, so swapped fields or values
  // landing on a neighbouring layer show up. The negative numbers and 123456 also need their sign
  // and more than 16 bits kept.
  d.layers[1].field80 = 0;
  d.layers[1].field84 = 55;
  d.layers[1].field88 = 7;
  d.layers[1].field90 = -9;
  d.layers[1].field94 = 123456;
  d.layers[1].field98 = -2;
  d.layers[1].field100 = 99;
  d.layers[2].name = u"notes";
  for (int32_t f = 0; f < 4; ++f) {
    // Each frame gets its own duration, 40000000 to 43000000, and a name from "frame A" to "frame
    // D", so frames read back in the wrong order are noticed.
    host::Frame& frame = d.AddFrame(40000000 + f * 1000000);
    frame.name = u"frame " + std::u16string(1, static_cast<char16_t>(u'A' + f));
    for (int32_t l = 0; l < 3; ++l) {
      for (int32_t y = 0; y < d.height; ++y) {
        for (int32_t x = 0; x < d.width; ++x) {
          // The third channel depends only on frame and layer and is different for all twelve
          // pictures, such as 1 * 60 + 2 * 20 = 100 for frame 1, layer 2. The alpha sum can pass
          // 255 and wraps in the cast: (22 + 16 + 2) * 7 = 280 becomes 24.
          frame.layers[l].at(x, y) = Pixel64{host::Widen(static_cast<uint8_t>(x * 11 + f)),
                                             host::Widen(static_cast<uint8_t>(y * 13 + l)),
                                             host::Widen(static_cast<uint8_t>(f * 60 + l * 20)),
                                             host::Widen(static_cast<uint8_t>((x + y + l) * 7))};
        }
      }
    }
  }
  const std::string path = dir_.file("animation.kvd");
  ASSERT_TRUE(host::ExportFile(d, path, {}).ok);
  host::Document back;
  host::Status status = ImportWithModule(path, back);
  ASSERT_TRUE(status.ok) << status.message;
  // The counts are asserted, not just expected, because the loops below index frames and layers by
  // them.
  ASSERT_EQ(back.frameCount(), 4);
  ASSERT_EQ(back.layerCount(), 3);
  // The test never sets the class on d; 2 is what a document written from it must report when read
  // back.
  EXPECT_EQ(back.documentClass, 2);
  EXPECT_EQ(back.dpiX, 300);
  EXPECT_EQ(back.dpiY, 150);
  for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(back.layers[l], d.layers[l]) << "layer " << l;
  for (int32_t f = 0; f < 4; ++f) {
    EXPECT_EQ(back.frames[f].name, d.frames[f].name);
    EXPECT_EQ(back.frames[f].duration, d.frames[f].duration);
    for (int32_t l = 0; l < 3; ++l) {
      Difference diff =
          Compare(d.frames[f].layers[l], back.frames[f].layers[l], CompareRules{0, true, true});
      EXPECT_EQ(diff.pixels, 0) << "frame " << f << " layer " << l << ": " << Describe(diff);
    }
  }
}

}  // namespace
}  // namespace kelv::test
