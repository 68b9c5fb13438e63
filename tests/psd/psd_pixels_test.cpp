// Layer and merged pixels of small files made in memory, against the placing rules
// written out per pixel: clipping, transparency and mask channels, colour modes, 16-bit
// samples, and files whose data ends or lies.
#include "fileformats/psd/psd_pixels.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/psd_builder.h"

namespace kelv::psd {
namespace {

using test::BuildPsd;
using test::PackRows;
using test::PsdChannelSpec;
using test::PsdLayerSpec;
using test::PsdSpec;
using test::SolidPlane;

// Builds small files, reads a layer or the merged image into a canvas and compares the samples
// with values worked out by hand. Deliver carries most tests: it builds the bytes, parses the
// structure, reads the pixels between two guard areas and turns the bottom-up rows into a top-down
// list, from which At picks one pixel. Raw and Layer shorten the making of specs. Unreadable layer
// data is expected to leave a clear canvas and a note, while unreadable merged data is expected to
// give a failing status.
constexpr size_t kGuard = 64;

struct Result {
  PixelStatus status = PixelStatus::kOk;
  // Samples are 16 bits wide for both depths, so 8-bit and 16-bit results compare against the same
  // kind of vector.
  std::vector<uint16_t> samples;  // blue, green, red, alpha per pixel, rows top-down
  bool guardsIntact = true;
  std::vector<std::string> notes;
};

// Reads layer (or the merged image for -1) into a buffer between guard bytes.
Result Deliver(const PsdSpec& spec, int32_t layer, size_t cut = 0) {
  std::vector<uint8_t> bytes = BuildPsd(spec);
  if (cut) bytes.resize(cut);
  MemorySource source(bytes.data(), bytes.size());
  Document document;
  Result r;
  // An ASSERT macro cannot be used in a function that returns a value, so a failure here is
  // recorded and the function carries on. Callers must therefore keep cut at 0 or at least 26, the
  // header's length.
  EXPECT_EQ(ReadDocument(source, document), Status::kOk);
  r.notes = document.notes;
  const bool wide = spec.depth == 16;
  // A pixel is four samples of one or two bytes, so a width of 3 gives a stride of 12 or 24.
  const uint32_t stride = spec.width * (wide ? 8 : 4);
  // The filler is not zero, so cleared pixels can be told from bytes never written, and a write
  // just outside the canvas shows up.
  std::vector<uint8_t> storage(kGuard + size_t{stride} * spec.height + kGuard, 0xBD);
  const Canvas canvas{storage.data() + kGuard, size_t{stride} * spec.height, spec.width,
                      spec.height, stride};
  r.status = layer < 0 ? ReadMergedPixels(source, document, canvas, {})
                       : ReadLayerPixels(source, document, layer, canvas, {});
  for (size_t i = 0; i < kGuard; ++i) {
    // One index checks both guards, the front one forwards and the rear one backwards from the
    // last byte.
    r.guardsIntact =
        r.guardsIntact && storage[i] == 0xBD && storage[storage.size() - 1 - i] == 0xBD;
  }
  for (uint32_t y = 0; y < spec.height; ++y) {
    // The canvas stores the bottom row first: with height 3, picture row 0 is read from the third
    // stored row.
    const uint8_t* row = canvas.pixels + size_t{spec.height - 1 - y} * stride;
    for (uint32_t i = 0; i < 4 * spec.width; ++i) {
      uint16_t v = row[i];
      // At 16 bits the sample replaces the single byte read above; memcpy reads it in the
      // machine's byte order without needing an aligned pointer.
      if (wide) std::memcpy(&v, row + 2 * i, 2);
      r.samples.push_back(v);
    }
  }
  return r;
}

// Makes an uncompressed channel (compression 0) filled with one value. Its rows and columns have
// to match the rectangle the channel belongs to, which for id -2 is the mask's.
PsdChannelSpec Raw(int16_t id, uint32_t rows, uint32_t columns, uint16_t value,
                   uint16_t depth = 8) {
  return PsdChannelSpec{id, 0, SolidPlane(rows, columns, value, depth), 0};
}

// Sets the rectangle alone; channels and mask are left to the caller. Bottom and right are
// exclusive, so Layer(0, 0, 1, 2) is one row of two pixels.
PsdLayerSpec Layer(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  PsdLayerSpec l;
  l.top = top;
  l.left = left;
  l.bottom = bottom;
  l.right = right;
  return l;
}

// The pixel (x, y) of a result, as blue, green, red, alpha.
std::vector<uint16_t> At(const Result& r, uint32_t width, uint32_t x, uint32_t y) {
  // Four samples per pixel, rows from the top: with width 4, pixel (1, 1) starts at (4 + 1) * 4 =
  // 20.
  const size_t i = (size_t{y} * width + x) * 4;
  return {r.samples[i], r.samples[i + 1], r.samples[i + 2], r.samples[i + 3]};
}

TEST(PsdLayerPixels, RgbLayerIsClippedAndTransparentOutside) {
  PsdSpec spec;
  spec.width = 4;
  spec.height = 3;
  // Rectangle from (-1, 1) to (3, 2) exclusive: columns -1..2 of row 1.
  PsdLayerSpec l = Layer(1, -1, 2, 3);
  // Red, green and blue get 10, 20 and 30, which come back in canvas order as 30, 20, 10. No
  // transparency channel is given, so alpha inside the layer is 255.
  for (int16_t id = 0; id < 3; ++id) l.channels.push_back(Raw(id, 1, 4, 10 * (id + 1)));
  spec.layers = {l};
  const Result r = Deliver(spec, 0);
  ASSERT_EQ(r.status, PixelStatus::kOk);
  EXPECT_TRUE(r.guardsIntact);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      // Column -1 is cut off by the canvas edge, leaving columns 0 to 2 of row 1.
      const bool inside = y == 1 && x < 3;
      EXPECT_EQ(At(r, 4, x, y), inside ? std::vector<uint16_t>({30, 20, 10, 255})
                                       : std::vector<uint16_t>({0, 0, 0, 0}))
          << x << "," << y;
    }
  }
}

TEST(PsdLayerPixels, TransparencyThenMaskScaleAlpha) {
  PsdSpec spec;
  spec.width = 3;
  spec.height = 1;
  PsdLayerSpec l = Layer(0, 0, 1, 2);
  l.channels = {Raw(-1, 1, 2, 200), Raw(0, 1, 2, 1), Raw(1, 1, 2, 2), Raw(2, 1, 2, 3),
                Raw(-2, 1, 2, 128)};
  // The mask covers columns 1 and 2: column 2 lies outside the layer and stays clear.
  l.hasMask = true;
  l.maskTop = 0;
  l.maskLeft = 1;
  l.maskBottom = 1;
  l.maskRight = 3;
  spec.layers = {l};
  const Result r = Deliver(spec, 0);
  ASSERT_EQ(r.status, PixelStatus::kOk);
  EXPECT_EQ(At(r, 3, 0, 0), (std::vector<uint16_t>{3, 2, 1, 200}));
  // Column 1 is under the mask: 200 * 128 / 255 is 100 after integer division. Column 0 lies
  // outside the mask and keeps its 200.
  EXPECT_EQ(At(r, 3, 1, 0), (std::vector<uint16_t>{3, 2, 1, 200 * 128 / 255}));
  EXPECT_EQ(At(r, 3, 2, 0), (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST(PsdLayerPixels, ColourModesPlaceTheirChannels) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t depth;
    std::vector<std::pair<int16_t, uint16_t>> channels;  // id, value
    std::vector<uint16_t> expected;                      // blue, green, red, alpha
  };
  // In the CMYK case, black 200 takes 255 - 200 = 55 from each colour: 250 gives 195, 100 gives
  // 45, and 20 would go below zero and stops at 0. With six 16-bit channels, alpha is 30000 *
  // 32768 / 65535 = 15000, and the channel with id 4 has no effect.
  const std::vector<Case> cases = {
      {"gray", kModeGrayscale, 8, {{0, 77}}, {77, 77, 77, 255}},
      {"gray with alpha", kModeGrayscale, 8, {{-1, 9}, {0, 77}}, {77, 77, 77, 9}},
      {"gray ignores other ids", kModeGrayscale, 8, {{0, 77}, {1, 5}, {-3, 1}}, {77, 77, 77, 255}},
      {"cmyk black subtracts",
       kModeCmyk,
       8,
       {{0, 250}, {1, 100}, {2, 20}, {3, 200}},
       {0, 45, 195, 255}},
      {"gray 16-bit one channel", kModeGrayscale, 16, {{0, 40000}}, {40000, 40000, 40000, 65535}},
      {"rgb 16-bit two channels", kModeRgb, 16, {{-1, 1000}, {0, 50000}}, {0, 0, 50000, 1000}},
      {"rgb 16-bit six channels",
       kModeRgb,
       16,
       {{-1, 30000}, {0, 1}, {1, 2}, {2, 3}, {-2, 32768}, {4, 9}},
       {3, 2, 1, 30000u * 32768u / 65535u}},
      {"rgb 16-bit mask scales",
       kModeRgb,
       16,
       {{0, 7}, {1, 8}, {2, 9}, {-2, 65535}},
       {9, 8, 7, 65535}},
  };
  for (const Case& c : cases) {
    PsdSpec spec;
    spec.mode = c.mode;
    spec.depth = c.depth;
    spec.channels = c.mode == kModeCmyk ? 4 : c.mode == kModeGrayscale ? 1 : 3;
    PsdLayerSpec l = Layer(0, 0, 1, 1);
    // All cases state a mask rectangle, but those without a channel -2 keep their alpha: the
    // rectangle by itself scales nothing.
    l.hasMask = true;
    l.maskBottom = 1;
    l.maskRight = 1;
    for (auto [id, value] : c.channels) l.channels.push_back(Raw(id, 1, 1, value, c.depth));
    spec.layers = {l};
    const Result r = Deliver(spec, 0);
    ASSERT_EQ(r.status, PixelStatus::kOk) << c.name;
    EXPECT_EQ(At(r, 1, 0, 0), c.expected) << c.name;
  }
}

TEST(PsdLayerPixels, LaterLayersStayReadable) {
  // Layer 0 is empty, layer 1 uses ZIP, layer 2 lies entirely outside the canvas, layer 3
  // is run-length coded: each is found by the lengths the channel list gives.
  PsdSpec spec;
  spec.width = 2;
  spec.height = 2;
  // Top equals bottom, so the layer has four columns but no rows, and its channels carry no
  // samples.
  PsdLayerSpec empty = Layer(1, 1, 1, 5);
  empty.channels = {Raw(0, 0, 4, 0), Raw(1, 0, 4, 0), Raw(2, 0, 4, 0)};
  PsdLayerSpec zip = Layer(0, 0, 2, 2);
  // Only the first channel is ZIP; the other two are plain, yet the whole layer is expected to
  // stay clear.
  zip.channels = {PsdChannelSpec{0, 2, {1, 2, 3, 4, 5}, 0}, Raw(1, 2, 2, 1), Raw(2, 2, 2, 1)};
  PsdLayerSpec away = Layer(-10, 50, -4, 60);
  for (int16_t id = 0; id < 3; ++id) away.channels.push_back(Raw(id, 6, 10, 99));
  PsdLayerSpec packed = Layer(0, 0, 2, 2);
  for (int16_t id = 0; id < 3; ++id) {
    // Row 0 holds id + 4 and 6, row 1 holds 7 and id. Pixel (0, 0) is thus red 4, green 5, blue 6,
    // and pixel (1, 1) is red 0, green 1, blue 2.
    packed.channels.push_back(PsdChannelSpec{
        id, 1, PackRows({{static_cast<uint8_t>(id + 4), 6}, {7, static_cast<uint8_t>(id)}}), 0});
  }
  spec.layers = {empty, zip, away, packed};
  for (int32_t k = 0; k < 3; ++k) {
    const Result r = Deliver(spec, k);
    ASSERT_EQ(r.status, PixelStatus::kOk) << k;
    EXPECT_EQ(r.samples, std::vector<uint16_t>(16, 0)) << k;
  }
  const Result r = Deliver(spec, 3);
  ASSERT_EQ(r.status, PixelStatus::kOk);
  EXPECT_EQ(At(r, 2, 0, 0), (std::vector<uint16_t>{6, 5, 4, 255}));
  EXPECT_EQ(At(r, 2, 1, 1), (std::vector<uint16_t>{2, 1, 0, 255}));
  // The empty layer and the one off the canvas are valid, so the ZIP layer alone earns a note.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("layer 1"), std::string::npos) << r.notes[0];
  // A layer number beyond the records gives a clear canvas.
  EXPECT_EQ(Deliver(spec, 4).samples, std::vector<uint16_t>(16, 0));
}

TEST(PsdLayerPixels, HostileDataStaysInsideTheBuffer) {
  struct Case {
    const char* name;
    PsdLayerSpec layer;
    const char* note;  // part of the note the structure gives, "" for none
  };
  PsdLayerSpec runPast = Layer(0, 0, 1, 2);
  // Each row of 2 bytes is told it holds 100 repeated bytes.
  for (int16_t id = 0; id < 3; ++id) {
    // The row count is 2 bytes, 0 and 2, and the row itself is 0x9D and 8: 257 - 157 = 100 copies
    // of 8 for a row two pixels wide.
    runPast.channels.push_back(PsdChannelSpec{id, 1, {0, 2, 0x9D, 8}, 0});
  }
  // Halving the limits keeps the height and width at 2147483647, which still fits 32 bits, while
  // their product does not. The rectangle covers the whole canvas, so clipping cannot hide that
  // each channel has a single byte.
  PsdLayerSpec huge = Layer(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
  for (int16_t id = 0; id < 3; ++id) huge.channels.push_back(Raw(id, 1, 1, 5));
  PsdLayerSpec hugePacked = huge;
  // The same single byte now stands where the row counts should be, so the table of counts is what
  // runs short.
  for (PsdChannelSpec& c : hugePacked.channels) c.compression = 1;
  PsdLayerSpec countsShort = Layer(0, 0, 1, 2);
  for (int16_t id = 0; id < 3; ++id) {
    // The count claims 200 bytes for the row, but just two follow it.
    countsShort.channels.push_back(PsdChannelSpec{id, 1, {0, 200, 1, 1}, 0});
  }
  const std::vector<Case> cases = {
      {"run past a row", runPast, ""},
      {"rectangle far beyond its data", huge, "shorter than its rectangle"},
      {"run-length counts beyond their data", hugePacked, "row counts of channel 0"},
      {"row count beyond its channel", countsShort, "rows of channel 0 run past"},
  };
  for (const Case& c : cases) {
    PsdSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.layers = {c.layer};
    const Result r = Deliver(spec, 0);
    // What cannot be read is left transparent and said, rather than failing the file.
    EXPECT_EQ(r.status, PixelStatus::kOk) << c.name;
    EXPECT_TRUE(r.guardsIntact) << c.name;
    if (*c.note == 0) {
      EXPECT_TRUE(r.notes.empty()) << c.name;
      // The excess of the run is dropped and the two pixels of the row keep the value 8.
      EXPECT_EQ(At(r, 3, 0, 0), (std::vector<uint16_t>{8, 8, 8, 255})) << c.name;
    } else {
      ASSERT_EQ(r.notes.size(), 1u) << c.name;
      EXPECT_NE(r.notes[0].find(c.note), std::string::npos) << c.name << ": " << r.notes[0];
      EXPECT_EQ(r.samples, std::vector<uint16_t>(24, 0)) << c.name;
    }
  }
}

TEST(PsdLayerPixels, TruncatedFilesGiveAStatus) {
  PsdSpec spec;
  spec.width = 3;
  spec.height = 2;
  PsdLayerSpec l = Layer(0, 0, 2, 3);
  for (int16_t id = -1; id < 3; ++id) {
    l.channels.push_back(
        PsdChannelSpec{id, 1, PackRows({{1, 2, 3}, {4, 5, static_cast<uint8_t>(id + 1)}}), 0});
  }
  // Two equal layers let the cuts fall in the first layer's data, in the second's and after both.
  spec.layers = {l, l};
  const size_t full = BuildPsd(spec).size();
  for (size_t cut = 26; cut < full; ++cut) {
    for (int32_t k = 0; k < 2; ++k) {
      const Result r = Deliver(spec, k, cut);
      // Either status will do, since a cut may remove the layer's data or bytes it does not need;
      // a different status or a touched guard is a failure.
      EXPECT_TRUE(r.status == PixelStatus::kOk || r.status == PixelStatus::kReadError) << cut;
      EXPECT_TRUE(r.guardsIntact) << cut;
    }
  }
}

TEST(PsdMergedPixels, ModesAndCompressions) {
  struct Case {
    const char* name;
    uint16_t mode;
    uint16_t channels;
    uint16_t depth;
    uint16_t compression;
    std::vector<uint8_t> data;
    PixelStatus status;
    std::vector<uint16_t> pixel;  // of the single pixel
  };
  const std::vector<uint8_t> rgba = {10, 20, 30, 7};
  // Merged run-length data begins with a 2-byte count per row of each channel, then the rows: {0,
  // 10} is a literal run of one byte, 10. The 16-bit samples are stored high byte first, so {1, 2}
  // is 0x0102.
  const std::vector<Case> cases = {
      {"rgb raw", kModeRgb, 3, 8, 0, {10, 20, 30}, PixelStatus::kOk, {30, 20, 10, 255}},
      {"rgb extra alpha stays opaque",
       kModeRgb,
       4,
       8,
       0,
       rgba,
       PixelStatus::kOk,
       {30, 20, 10, 255}},
      {"rgb run-length",
       kModeRgb,
       3,
       8,
       1,
       {0, 2, 0, 2, 0, 2, 0, 10, 0, 20, 0, 30},
       PixelStatus::kOk,
       {30, 20, 10, 255}},
      // The gray rows follow the counts of every channel.
      {"gray run-length with alpha",
       kModeGrayscale,
       2,
       8,
       1,
       {0, 2, 0, 2, 0, 66, 0, 1},
       PixelStatus::kOk,
       {66, 66, 66, 255}},
      {"cmyk black", kModeCmyk, 4, 8, 0, {250, 100, 20, 200}, PixelStatus::kOk, {0, 45, 195, 255}},
      {"rgb 16-bit",
       kModeRgb,
       3,
       16,
       0,
       {1, 2, 3, 4, 5, 6},
       PixelStatus::kOk,
       {0x0506, 0x0304, 0x0102, 65535}},
      {"rgb with two channels", kModeRgb, 2, 8, 0, {1, 2}, PixelStatus::kUnsupported, {}},
      {"cmyk with three channels", kModeCmyk, 3, 8, 0, {1, 2, 3}, PixelStatus::kUnsupported, {}},
      {"zip", kModeRgb, 3, 8, 2, {1, 2, 3}, PixelStatus::kUnsupported, {}},
      {"raw cut short", kModeRgb, 3, 8, 0, {1, 2}, PixelStatus::kReadError, {}},
      {"counts cut short", kModeRgb, 3, 8, 1, {0, 2, 0}, PixelStatus::kReadError, {}},
  };
  for (const Case& c : cases) {
    PsdSpec spec;
    spec.mode = c.mode;
    spec.channels = c.channels;
    spec.depth = c.depth;
    // Without a layer section the reader has just the merged image to go by.
    spec.withLayerSection = false;
    spec.mergedCompression = c.compression;
    spec.merged = c.data;
    const Result r = Deliver(spec, -1);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(r.guardsIntact) << c.name;
    // Failing cases list no pixel, so there is nothing to compare beyond status and guards.
    if (c.status == PixelStatus::kOk) {
      EXPECT_EQ(At(r, 1, 0, 0), c.pixel) << c.name;
    }
  }
}

TEST(PsdMergedPixels, IndexedRowsAreIndices) {
  PsdSpec spec;
  spec.mode = kModeIndexed;
  spec.channels = 1;
  spec.width = 3;
  spec.height = 2;
  spec.colorModeData.assign(768, 0);
  spec.withLayerSection = false;
  spec.merged = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> bytes = BuildPsd(spec);
  MemorySource source(bytes.data(), bytes.size());
  Document document;
  ASSERT_EQ(ReadDocument(source, document), Status::kOk);
  // Deliver assumes four samples per pixel, whereas indexed rows have one byte per pixel, so the
  // canvas is made by hand: two rows of 4 bytes, then 8 guard bytes.
  std::vector<uint8_t> pixels(4 * 2 + 8, 0xBD);
  // Three indices are padded to a stride of 4, and the size of 8 leaves the guard bytes out of the
  // canvas.
  const Canvas canvas{pixels.data(), 8, 3, 2, 4};
  ASSERT_EQ(ReadMergedPixels(source, document, canvas, {}), PixelStatus::kOk);
  // The bottom row 4, 5, 6 comes first, and the padding byte of each row is expected to be cleared
  // to 0.
  EXPECT_EQ(pixels, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0, 0xBD, 0xBD, 0xBD, 0xBD, 0xBD,
                                          0xBD, 0xBD, 0xBD}));
}

}  // namespace
}  // namespace kelv::psd
