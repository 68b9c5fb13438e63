// Demo step: a generated picture written in every format variant of the BMP, PNG, JPEG
// GIF, AVI and native document filters, read back, and the readings rendered as PNG files into
// DIR/formats/, with a summary of sizes and errors.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/buffer_convert.h"
#include "host/export_driver.h"
#include "host/file_conversion.h"

namespace kelv::cli {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// Colour ramps, a disc, a checker and a fading stripe of alpha: smooth areas for the
// quantizers and JPEG, hard edges for the RLE encoders, transparency for PNG and kvd.
host::Image MakePicture(int32_t phase) {
  host::Image image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      Pixel64& p = image.at(x, y);
      p.red = static_cast<uint16_t>(65535 * x / (kWidth - 1));
      p.green = static_cast<uint16_t>(65535 * y / (kHeight - 1));
      p.blue = static_cast<uint16_t>(65535 - 65535 * (x + y) / (kWidth + kHeight - 2));
      p.alpha = 65535;
      const int32_t dx = x - 50 - phase * 12, dy = y - 60;
      if (dx * dx + dy * dy < 30 * 30) p = Pixel64{8000, 52000, 65535, 65535};
      if (x >= 100 && x < 148 && y >= 12 && y < 60 && ((x / 8 + y / 8) % 2 == 0)) {
        p = Pixel64{0, 0, 0, 65535};
      }
      if (y >= 96) p.alpha = static_cast<uint16_t>(65535 * x / (kWidth - 1));
    }
  }
  return image;
}

struct Variant {
  const char* file;
  int32_t format;  // -1: the filter's default
  std::vector<std::string> settings;
  const char* what;
};

const Variant kVariants[] = {
    {"picture-24.bmp", 7, {}, "BMP, 24-bit"},
    {"picture-32.bmp", 8, {}, "BMP, 32-bit"},
    {"picture-555.bmp", 6, {}, "BMP, 16-bit 5-5-5"},
    {"picture-8.bmp", 2, {}, "BMP, 256 colours"},
    {"picture-8-rle.bmp", 2, {"8=1"}, "BMP, 256 colours, RLE8"},
    {"picture-4-rle.bmp", 1, {"8=1"}, "BMP, 16 colours, RLE4"},
    {"picture-1.bmp", 0, {}, "BMP, 2 colours"},
    {"picture.png", -1, {}, "PNG, RGBA"},
    {"picture-rgb.png", 7, {}, "PNG, RGB"},
    {"picture-64.png", 9, {}, "PNG, 16 bits a channel"},
    {"picture-interlaced.png", 8, {"8=1"}, "PNG, RGBA, Adam7"},
    {"picture-palette.png", 2, {}, "PNG, 256 colours with transparency"},
    {"picture-16.png", 1, {}, "PNG, 16 colours"},
    {"picture.jpg", -1, {}, "JPEG, quality 75"},
    {"picture-q95-progressive.jpg", -1, {"8=95", "9=1"}, "JPEG, quality 95, progressive"},
    {"picture.gif", -1, {}, "GIF89a, 256 colours"},
    {"picture-87a-interlaced.gif", -1, {"8=0", "9=1"}, "GIF87a, interlaced, no transparency"},
    {"picture.kvd", -1, {}, "Kelvane document"},
    {"picture.avi", -1, {}, "AVI, uncompressed 24-bit frames"},
};

// Formats with an importer only: their files come from other programs (see the step
// that writes DIR/psd/).
constexpr const char* kImportOnly = "PSD (layered documents at 8 and 16 bits)";

// The largest and the mean channel difference (8-bit units) between what was written,
// as its transparency mode renders it, and what was read back; colour is not compared
// where both are fully transparent.
void Compare(const host::Image& expected, const host::Image& actual, double& maxError,
             double& meanError) {
  maxError = 0;
  meanError = 0;
  if (expected.width != actual.width || expected.height != actual.height) {
    maxError = meanError = 255;
    return;
  }
  double sum = 0;
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    const Pixel64& e = expected.pixels[i];
    const Pixel64& a = actual.pixels[i];
    const bool clear = e.alpha == 0 && a.alpha == 0;
    const int d[4] = {clear ? 0 : std::abs(e.blue - a.blue),
                      clear ? 0 : std::abs(e.green - a.green), clear ? 0 : std::abs(e.red - a.red),
                      std::abs(e.alpha - a.alpha)};
    for (int c : d) {
      maxError = std::max(maxError, c / 257.0);
      sum += c / 257.0;
    }
  }
  meanError = sum / (4.0 * static_cast<double>(expected.pixels.size()));
}

bool RoundTrip(const std::string& folder, std::string& error) {
  const host::Image picture = MakePicture(0);
  const host::Document document = host::Document::SinglePicture(picture);
  if (!host::WritePngImage(folder + "/original.png", picture, error)) return false;

  std::string summary =
      "file                              bytes  format  mode  max error  mean error  what\n";
  for (const Variant& v : kVariants) {
    const std::string path = folder + "/" + v.file;
    host::ConvertOptions options;
    if (v.format >= 0) options.format = v.format;
    options.assignments = v.settings;
    host::ConvertReport report;
    host::Status status = host::ExportFile(document, path, options, &report);
    if (!status.ok) {
      error = status.message;
      return false;
    }
    host::Document back;
    status = host::ImportFile(path, {}, back);
    if (!status.ok) {
      error = status.message;
      return false;
    }
    const host::Image reading = back.Composite(0);
    if (!host::WritePngImage(path + ".png", reading, error)) return false;

    const int32_t format = host::IntegerSetting(report.exportSettings, host::kSettingFormat, -1);
    const int32_t mode =
        host::IntegerSetting(report.exportSettings, host::kSettingTransparencyMode, 1);
    host::Image expected = picture;
    for (Pixel64& p : expected.pixels) {
      p = host::PrepareForMode(p, host::IsTransparencyMode(mode) ? mode : 1, document.background);
    }
    double maxError = 0, meanError = 0;
    Compare(expected, reading, maxError, meanError);
    struct stat st {};
    stat(path.c_str(), &st);
    char line[256];
    std::snprintf(line, sizeof(line), "%-30s %8lld  %6d  %4d  %9.1f  %10.2f  %s\n", v.file,
                  static_cast<long long>(st.st_size), format, mode, maxError, meanError, v.what);
    summary += line;
  }
  summary += std::string("\nread only, no export filter: ") + kImportOnly + "\n";
  return WriteTextFile(folder + "/summary.txt", summary, error);
}

// A native document of three frames and two layers (the disc moves over a fixed
// background layer) written and read back, each frame rendered.
bool Animation(const std::string& folder, std::string& error) {
  host::Document document;
  document.width = kWidth;
  document.height = kHeight;
  document.layers.resize(2);
  document.layers[0].name = u"background";
  document.layers[1].name = u"disc";
  // Phase -100 puts the disc outside the picture: the background alone.
  const host::Image background = MakePicture(-100);
  for (int32_t f = 0; f < 3; ++f) {
    host::Frame& frame = document.AddFrame(200000000);
    frame.name = u"step " + std::u16string(1, static_cast<char16_t>(u'1' + f));
    host::Image full = MakePicture(f);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t dx = x - 50 - f * 12, dy = y - 60;
        const bool disc = dx * dx + dy * dy < 30 * 30;
        frame.layers[0].at(x, y) = background.at(x, y);
        frame.layers[1].at(x, y) = disc ? full.at(x, y) : Pixel64{0, 0, 0, 0};
      }
    }
  }
  const std::string path = folder + "/animation.kvd";
  host::Status status = host::ExportFile(document, path, {});
  host::Document back;
  if (status.ok) status = host::ImportFile(path, {}, back);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  for (int32_t f = 0; f < back.frameCount(); ++f) {
    if (!host::WritePngImage(folder + "/animation.kvd.frame" + std::to_string(f) + ".png",
                             back.Composite(f), error)) {
      return false;
    }
  }
  return true;
}

bool FormatsDemo(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/formats";
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + folder;
    return false;
  }
  return RoundTrip(folder, error) && Animation(folder, error);
}

const DemoStepRegistration kFormatsStep(
    {"file formats round trip (formats/summary.txt, formats/*.png)", 50, FormatsDemo});

}  // namespace
}  // namespace kelv::cli
