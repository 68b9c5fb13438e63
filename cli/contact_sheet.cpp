// The demo's contact sheet of color filters: a generated test picture with each filter
// applied inside an elliptical selection, side by side and labelled, in
// DIR/filters/contact_sheet.png (and the picture itself in DIR/filters/test_picture.png).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/plugin_catalog.h"
#include "host/setting_text.h"

namespace kelv::cli {
namespace {

constexpr int32_t kPictureWidth = 160;
constexpr int32_t kPictureHeight = 120;
constexpr int32_t kColumns = 5;
constexpr int32_t kMargin = 8;
constexpr int32_t kLabelHeight = 14;

// The filters on the sheet, in sheet order (ProgID words), with the changes (as
// kelvane apply's --set, --fill and --band take them) that make filters whose page
// values leave the picture as it is, or show little, show their effect.
struct SheetFilter {
  const char* word;
  std::vector<const char*> overrides;
  std::vector<const char*> bands = {};
  const char* fill = nullptr;
};
const SheetFilter kSheetFilters[] = {
    {"BMPDrawCF", {}},
    {"BMPSharpenCF", {}},
    {"BMPSmudgeCF", {}},
    {"BMPGaussianBlurCF", {"0=40"}},
    {"BMPEmbossCF", {}},
    {"BMPColorizeCF", {}},
    {"BMPBrConCF", {"0=60", "1=80"}},
    {"BMPGrayScaleCF", {}},
    {"BMPGammaCF", {"0=250", "1=180", "2=120"}},
    {"BMPDilateCF", {}},
    {"BMPErodeCF", {}},
    {"BMPFadeCF", {}},
    {"BMPInvertCF", {}},
    {"BMPNoiseCF", {}},
    {"BMPFlipCF", {}},
    {"BMPMirrorCF", {}},
    // Down and to the right, dark and soft, outside the ellipse (a positive vertical
    // offset lowers the shadow: the canvas y points up).
    {"BMPShadowCF", {"0=9", "1=9", "2=7", "3=#000000b0"}},
    // The strip the move uncovers at the left edge shows through (transparent fill).
    {"BMPMoveCF", {"0=30", "1=16"}, {}, "transparent"},
    {"BMPSizeCF", {"0=70", "1=70"}, {}, "transparent"},
    {"BMPRotateCF", {"0=30"}, {}, "transparent"},
    // Four bands across the diagonal.
    {"BMPLinearGradCF", {"66=45"}, {"1=#ff2000", "2=#ffe000", "3=#00c040", "4=#2040ff"}},
    // White in the middle through orange to a see-through violet, the rings spread to
    // about the selection's height.
    {"BMPEllipticalGradCF", {"67=0.7", "68=0.7"}, {"1=#ffffff", "2=#ff8000", "3=#6020a080"}},
};

// ---- a 5 x 7 bitmap font for the labels --------------------------------------------------------

struct Glyph {
  char c;
  uint8_t rows[7];  // bit 4 is the leftmost column
};
constexpr Glyph kGlyphs[] = {
    {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'/', {0b00001, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b10000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010}},
    {')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
};

const Glyph* FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Characters advance by 6 pixels; unknown ones are drawn as a box.
void DrawText(host::Image& image, int32_t x, int32_t y, const std::string& text, Pixel64 colour) {
  constexpr uint8_t kBox[7] = {0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111};
  for (char c : text) {
    const Glyph* glyph = FindGlyph(c);
    const uint8_t* rows = glyph ? glyph->rows : kBox;
    for (int32_t row = 0; row < 7; ++row) {
      for (int32_t column = 0; column < 5; ++column) {
        if ((rows[row] >> (4 - column)) & 1) {
          if (image.contains(x + column, y + row)) image.at(x + column, y + row) = colour;
        }
      }
    }
    x += 6;
  }
}

// ---- the test picture ---------------------------------------------------------------------------

uint16_t Level(double v) {
  return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

void Over(Pixel64& pixel, Pixel64 colour, double opacity) {
  const uint32_t x = Level(opacity) * uint32_t{colour.alpha} / 65535u;
  pixel = host::PaintOver(pixel, colour, x, 65535u - x);
}

// Share of 4 x 4 sample points of pixel (x, y) inside the disc.
double DiscCover(int32_t x, int32_t y, double cx, double cy, double r) {
  int inside = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const double dx = x + (i + 0.5) / 4 - cx, dy = y + (j + 0.5) / 4 - cy;
      if (dx * dx + dy * dy <= r * r) ++inside;
    }
  }
  return inside / 16.0;
}

// Gradients, shapes, fine stripes and small text, and transparency toward one corner with
// a hole punched in it.
host::Image TestPicture() {
  host::Image image(kPictureWidth, kPictureHeight);
  const double w = kPictureWidth - 1, h = kPictureHeight - 1;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      image.at(x, y) = Pixel64{Level(1.0 - x / w), Level(0.25 + 0.6 * y / h), Level(x / w), 65535};
    }
  }
  // A grey ramp across the top.
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      const uint16_t g = Level(x / w);
      image.at(x, y) = Pixel64{g, g, g, 65535};
    }
  }
  // A half-transparent blue rectangle and an opaque yellow disc over it.
  for (int32_t y = 22; y < 62; ++y) {
    for (int32_t x = 14; x < 70; ++x) Over(image.at(x, y), Pixel64{60000, 12000, 8000, 65535}, 0.6);
  }
  for (int32_t y = 14; y < 80; ++y) {
    for (int32_t x = 76; x < 146; ++x) {
      const double cover = DiscCover(x, y, 110.5, 46.5, 30.0);
      if (cover > 0) Over(image.at(x, y), Pixel64{4000, 56000, 65535, 65535}, cover);
    }
  }
  // Fine detail: one-pixel stripes and a two-pixel checker.
  for (int32_t y = 70; y < 108; ++y) {
    for (int32_t x = 8; x < 30; ++x) {
      const uint16_t v = (x % 2) ? 65535 : 0;
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
    for (int32_t x = 30; x < 52; ++x) {
      const uint16_t v = (((x / 2) + (y / 2)) % 2) ? 65535 : 8000;
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
  }
  // Thin diagonal lines.
  for (int32_t i = 0; i < 40; ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t x = 56 + i, y = 68 + i / 2 + 8 * k;
      if (image.contains(x, y)) image.at(x, y) = Pixel64{8000, 8000, 30000, 65535};
    }
  }
  DrawText(image, 58, 104, "KELVANE 1.0", Pixel64{0, 0, 0, 65535});
  // Transparency: the bottom-right corner fades out, with a clear hole.
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      const double fade = std::clamp(((x - 100) / 60.0 + (y - 60) / 60.0) / 2.0, 0.0, 1.0);
      Pixel64& p = image.at(x, y);
      p.alpha = static_cast<uint16_t>(p.alpha * (1.0 - 0.85 * fade));
      const double hole = DiscCover(x, y, 140, 100, 9.0);
      p.alpha = static_cast<uint16_t>(p.alpha * (1.0 - hole));
    }
  }
  return image;
}

// ---- the sheet
// ---------------------------------------------------------------------------------------

// Lays a picture over a grey checkerboard (so its transparency shows) at (left, top).
void Place(host::Image& sheet, const host::Image& picture, int32_t left, int32_t top) {
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint16_t check = (((x / 8) + (y / 8)) % 2) ? 52000 : 40000;
      Pixel64 pixel{check, check, check, 65535};
      const Pixel64& p = picture.at(x, y);
      pixel = host::PaintOver(pixel, p, p.alpha, 65535u - p.alpha);
      if (sheet.contains(left + x, top + y)) sheet.at(left + x, top + y) = pixel;
    }
  }
}

// A cell for a filter that could not run: a cross.
host::Image CrossedOut() {
  host::Image image(kPictureWidth, kPictureHeight, Pixel64{50000, 50000, 50000, 65535});
  for (int32_t i = 0; i < kPictureWidth; ++i) {
    const int32_t y = i * (kPictureHeight - 1) / (kPictureWidth - 1);
    image.at(i, y) = Pixel64{0, 0, 40000, 65535};
    image.at(i, kPictureHeight - 1 - y) = Pixel64{0, 0, 40000, 65535};
  }
  return image;
}

bool MakeDirectory(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + path;
    return false;
  }
  return true;
}

bool WriteContactSheet(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/filters";
  if (!MakeDirectory(folder, error)) return false;
  const host::Image picture = TestPicture();
  if (!host::WritePicture(folder + "/test_picture.png", picture, error)) return false;

  host::Status status = host::EnsurePluginsRegistered();
  if (!status.ok) {
    error = status.message;
    return false;
  }
  const host::Selection selection = host::Selection::Ellipse(
      kPictureWidth, kPictureHeight, RECT{16, 12, kPictureWidth - 16, kPictureHeight - 12});
  host::ApplyOptions options;
  options.selection = &selection;
  options.colors.paint = Pixel64{0, 36000, 65535, 44000};  // a see-through orange

  struct Cell {
    std::string label;
    host::Image image;
  };
  std::vector<Cell> cells{{"Original", picture}};
  for (const SheetFilter& filter : kSheetFilters) {
    host::PluginDescription plugin;
    status = host::FindPlugin(filter.word, plugin);
    if (!status.ok) {
      error = status.message;
      return false;
    }
    host::ColorFilterJob job;
    job.clsid = plugin.registration.clsid;
    job.create = host::RegisteredFilterFactory(job.clsid);
    Cell cell{host::DisplayName(plugin), picture};
    // The page's values with the sheet's changes, when the page can be read.
    host::SettingList settings;
    host::SettingsLayout layout;
    host::SettingGuide guide;
    bool readable = false;
    {
      host::ComPtr<IBitmapColorFilter> probe;
      if (SUCCEEDED(job.create(probe))) {
        status = host::ReadFilterSettings(probe.get(), settings, readable, &layout);
        guide = host::SettingGuide::Of(probe.get());
      }
    }
    if (readable && !settings.empty()) {
      host::SettingChanges changes;
      changes.set.assign(filter.overrides.begin(), filter.overrides.end());
      changes.bands.assign(filter.bands.begin(), filter.bands.end());
      if (filter.fill) changes.fill = filter.fill;
      if (!host::ApplySettingChanges(settings, guide, layout.fills, changes, error)) {
        error = cell.label + ": " + error;
        return false;
      }
      job.settings = &settings;
    }
    host::ApplyReport report;
    status = host::ApplyColorFilter(job, cell.image, options, &report);
    if (!status.ok) {
      if (report.status != E_NOTIMPL) {
        error = cell.label + ": " + status.message;
        return false;
      }
      cell.label += " (not built)";
      cell.image = CrossedOut();
    }
    cells.push_back(std::move(cell));
  }

  const int32_t rows = (static_cast<int32_t>(cells.size()) + kColumns - 1) / kColumns;
  const int32_t cellWidth = kPictureWidth + kMargin;
  const int32_t cellHeight = kPictureHeight + kLabelHeight + kMargin;
  host::Image sheet(kMargin + kColumns * cellWidth, kMargin + rows * cellHeight,
                    Pixel64{62000, 62000, 62000, 65535});
  for (size_t i = 0; i < cells.size(); ++i) {
    const int32_t left = kMargin + static_cast<int32_t>(i % kColumns) * cellWidth;
    const int32_t top = kMargin + static_cast<int32_t>(i / kColumns) * cellHeight;
    Place(sheet, cells[i].image, left, top);
    const std::string label = cells[i].label.substr(0, kPictureWidth / 6);
    DrawText(sheet, left, top + kPictureHeight + 4, label, Pixel64{0, 0, 0, 65535});
  }
  return host::WritePicture(folder + "/contact_sheet.png", sheet, error);
}

const DemoStepRegistration kContactSheet({"color filter contact sheet (filters/contact_sheet.png)",
                                          40, WriteContactSheet});

}  // namespace
}  // namespace kelv::cli
