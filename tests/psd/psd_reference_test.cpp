// Layers and merged images of the shared fixture files against the renderings their
// suites ship: each layer cropped to its rectangle (layer-N.png, the N-th layer with
// pixels in record order) and the composite (canvas.png) of files that have no layer
// records, whose merged image is what gets delivered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileformats/psd/psd_document.h"
#include "fileformats/psd/psd_pixels.h"
#include "host/image.h"

namespace kelv::psd {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = "../shared/fixtures/psd";

struct LoadedFile {
  std::vector<uint8_t> bytes;
  Document document;
  bool ok = false;
};

LoadedFile Load(const fs::path& path) {
  LoadedFile f;
  std::ifstream in(path, std::ios::binary);
  f.bytes.assign(std::istreambuf_iterator<char>(in), {});
  MemorySource source(f.bytes.data(), f.bytes.size());
  f.ok = ReadDocument(source, f.document) == Status::kOk;
  return f;
}

// One picture as the filter delivers it: blue, green, red, alpha of 8 or 16 bits.
struct Delivered {
  std::vector<uint8_t> pixels;
  uint32_t stride = 0;
  PixelStatus status = PixelStatus::kOk;
  bool wide = false;

  // Sample c (0 blue .. 3 alpha) of canvas pixel (x, y) narrowed to 8 bits.
  uint8_t At(const Header& h, uint32_t x, uint32_t y, int c) const {
    const uint8_t* row = pixels.data() + size_t{h.height - 1 - y} * stride;
    if (!wide) return row[4 * x + c];
    uint16_t v = 0;
    std::memcpy(&v, row + 8 * x + 2 * c, 2);
    return host::Narrow(v);
  }
};

Delivered Deliver(LoadedFile& f, int32_t layer) {
  const Header& h = f.document.header;
  Delivered d;
  d.wide = h.depth == 16;
  d.stride = h.width * (d.wide ? 8 : 4);
  d.pixels.assign(size_t{d.stride} * h.height, 0xBD);
  MemorySource source(f.bytes.data(), f.bytes.size());
  const Canvas canvas{d.pixels.data(), d.pixels.size(), h.width, h.height, d.stride};
  d.status = layer < 0 ? ReadMergedPixels(source, f.document, canvas, {})
                       : ReadLayerPixels(source, f.document, layer, canvas, {});
  return d;
}

bool HasMask(const Layer& l) {
  for (const Channel& c : l.channels) {
    if (c.id == kChannelUserMask) return true;
  }
  return false;
}

// Compares the part of the reference (placed at left, top) that lies on the canvas. The
// renderings went through premultiplied pixels, so colours of nearly transparent pixels
// lost their precision: colours are compared premultiplied, within 2 of 255.
int Compare(const Header& h, const Delivered& d, const host::Image& ref, int32_t left, int32_t top,
            std::string& first) {
  int bad = 0;
  for (int32_t ry = 0; ry < ref.height; ++ry) {
    for (int32_t rx = 0; rx < ref.width; ++rx) {
      const int64_t x = int64_t{left} + rx;
      const int64_t y = int64_t{top} + ry;
      if (x < 0 || y < 0 || x >= h.width || y >= h.height) continue;
      const Pixel64& p = ref.at(rx, ry);
      const uint8_t want[4] = {host::Narrow(p.blue), host::Narrow(p.green), host::Narrow(p.red),
                               host::Narrow(p.alpha)};
      const uint32_t ux = static_cast<uint32_t>(x);
      const uint32_t uy = static_cast<uint32_t>(y);
      bool same = std::abs(d.At(h, ux, uy, 3) - want[3]) <= 1;
      for (int c = 0; c < 3; ++c) {
        same = same && std::abs(d.At(h, ux, uy, c) - want[c]) * want[3] <= 2 * 255;
      }
      if (!same && bad++ == 0) {
        first = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": got " +
                std::to_string(d.At(h, ux, uy, 2)) + "/" + std::to_string(d.At(h, ux, uy, 1)) +
                "/" + std::to_string(d.At(h, ux, uy, 0)) + "/" +
                std::to_string(d.At(h, ux, uy, 3)) + ", want " + std::to_string(want[2]) + "/" +
                std::to_string(want[1]) + "/" + std::to_string(want[0]) + "/" +
                std::to_string(want[3]);
      }
    }
  }
  return bad;
}

TEST(PsdReferences, LayersMatchTheirRenderings) {
  const fs::path suite = kFixtures / "ag-psd";
  if (!fs::exists(suite)) GTEST_SKIP() << suite << " is not there";
  int compared = 0;
  for (const fs::directory_entry& dir : fs::directory_iterator(suite)) {
    const fs::path psd = dir.path() / "src.psd";
    if (!fs::exists(psd)) continue;
    LoadedFile f = Load(psd);
    if (!f.ok || f.document.layers.empty()) continue;
    std::vector<int32_t> withPixels;
    for (size_t k = 0; k < f.document.layers.size(); ++k) {
      if (!f.document.layers[k].rect.Empty()) withPixels.push_back(static_cast<int32_t>(k));
    }
    for (size_t n = 0; n < withPixels.size(); ++n) {
      const fs::path png = dir.path() / ("layer-" + std::to_string(n) + ".png");
      if (!fs::exists(png)) continue;
      const Layer& layer = f.document.layers[static_cast<size_t>(withPixels[n])];
      // The renderings leave the user mask out; the filter applies it.
      if (HasMask(layer) || !layer.unreadable.empty()) continue;
      host::Image ref;
      std::string error;
      ASSERT_TRUE(host::ReadPngImage(png.string(), ref, error)) << png << ": " << error;
      ASSERT_EQ(static_cast<uint32_t>(ref.width), layer.rect.Columns()) << png;
      ASSERT_EQ(static_cast<uint32_t>(ref.height), layer.rect.Rows()) << png;
      const Delivered d = Deliver(f, withPixels[n]);
      ASSERT_EQ(d.status, PixelStatus::kOk) << png;
      std::string first;
      EXPECT_EQ(Compare(f.document.header, d, ref, layer.rect.left, layer.rect.top, first), 0)
          << png << " " << first;
      ++compared;
    }
  }
  EXPECT_GT(compared, 5);
}

TEST(PsdReferences, MergedImagesMatchTheComposite) {
  const fs::path suite = kFixtures / "ag-psd";
  if (!fs::exists(suite)) GTEST_SKIP() << suite << " is not there";
  int compared = 0;
  for (const fs::directory_entry& dir : fs::directory_iterator(suite)) {
    const fs::path psd = dir.path() / "src.psd";
    const fs::path png = dir.path() / "canvas.png";
    // The 16-bit case keeps its layers in a block of its own, and its merged image is
    // plain white; the rendering shows those layers.
    if (!fs::exists(psd) || !fs::exists(png) || dir.path().filename() == "16bits") continue;
    LoadedFile f = Load(psd);
    const Header& h = f.document.header;
    // Only merged images the filter delivers: no layer records, modes it reads.
    if (!f.ok || !f.document.layers.empty() || h.mode == kModeIndexed ||
        (h.depth != 8 && h.depth != 16) ||
        (h.mode != kModeRgb && h.mode != kModeGrayscale && h.mode != kModeCmyk)) {
      continue;
    }
    host::Image ref;
    std::string error;
    ASSERT_TRUE(host::ReadPngImage(png.string(), ref, error)) << png << ": " << error;
    const Delivered d = Deliver(f, -1);
    ASSERT_EQ(d.status, PixelStatus::kOk) << psd;
    std::string first;
    EXPECT_EQ(Compare(h, d, ref, 0, 0, first), 0) << png << " " << first;
    ++compared;
  }
  EXPECT_GT(compared, 1);
}

// The suite's own PNG of this file went through a colour profile; the file holds pure
// green.
TEST(PsdReferences, GreenPixelLayer) {
  const fs::path psd = kFixtures / "chinedufn-psd" / "green-1x1.psd";
  if (!fs::exists(psd)) GTEST_SKIP() << psd << " is not there";
  LoadedFile f = Load(psd);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.document.layers.size(), 1u);
  EXPECT_EQ(f.document.layers[0].name, "First Layer");
  const Delivered d = Deliver(f, 0);
  ASSERT_EQ(d.status, PixelStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(d.pixels.begin(), d.pixels.end()),
            (std::vector<uint8_t>{0, 255, 0, 255}));
}

// 16-bit documents keep their layers in a tagged block the reader does not take; it
// says so and the merged image is what gets delivered.
TEST(PsdReferences, LayersInATaggedBlockAreNoted) {
  const fs::path psd = kFixtures / "psd-tools" / "colormodes" / "4x4_16bit_rgb.psd";
  if (!fs::exists(psd)) GTEST_SKIP() << psd << " is not there";
  LoadedFile f = Load(psd);
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.document.layers.empty());
  ASSERT_EQ(f.document.notes.size(), 1u);
  EXPECT_NE(f.document.notes[0].find("\"Lr16\" block"), std::string::npos) << f.document.notes[0];
}

}  // namespace
}  // namespace kelv::psd
