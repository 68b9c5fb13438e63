// The PNG filters through the class factory: format mapping of hand-built files,
// palettes, tRNS transparency, resolution, gamma, interlacing, and what the exporter
// writes.
#include "tests/file_filters/filter_host.h"
#include "tests/file_filters/png_builder.h"

namespace kelv::test {
namespace {

// Builds a PLTE payload of three bytes per entry, red, green, blue. Entry i is (3i, 5i, 128), so
// each channel has its own pattern and a swapped channel order or a shifted entry shows up: entry
// 16 is (48, 80, 128). The cast would wrap green from entry 52 on; the tests here use at most 17
// entries.
std::vector<uint8_t> Plte(int entries) {
  std::vector<uint8_t> p;
  for (int i = 0; i < entries; ++i) {
    p.insert(p.end(),
             {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(128)});
  }
  return p;
}

// Builds the nine-byte pHYs payload: pixels per unit across, pixels per unit down, then the unit
// byte. In PNG, unit 1 is the metre and unit 0 gives just an aspect ratio, with no absolute size.
std::vector<uint8_t> Phys(uint32_t x, uint32_t y, uint8_t unit) {
  std::vector<uint8_t> d;
  PngBuilder::Put32(d, x);
  PngBuilder::Put32(d, y);
  d.push_back(unit);
  return d;
}

class PngFilter : public testing::Test {
 protected:
  // The default name means that a second file stored without a name takes the place of the first.
  // A test that needs two files side by side must name them. The directory belongs to the fixture
  // object, which GoogleTest creates anew for each test.
  std::string Store(const std::vector<uint8_t>& png, const std::string& name = "in.png") {
    const std::string path = dir_.file(name);
    WriteBytes(path, png);
    return path;
  }
  // Opens a file and returns its info and settings.
  DocumentInfo Describe(const std::string& path, std::vector<SettingValue>* settings = nullptr) {
    ComPtr<IBitmapImportFilter> importer = NewImporter(kPngImport);
    std::u16string wide = Wide(path);
    DocumentInfo info;
    // The fill makes a field that GetInfo leaves unwritten hold 0xBD bytes instead of a believable
    // zero, so a later comparison with the expected value fails.
    std::memset(&info, 0xBD, sizeof(info));
    EXPECT_EQ(importer->Open(wide.c_str()), S_OK);
    EXPECT_EQ(importer->GetInfo(&info), S_OK);
    // The settings are copied between GetInfo and Close because an import filter's records start
    // empty and are filled from the file.
    if (settings) *settings = CopySettings(importer.get());
    EXPECT_EQ(importer->Close(), S_OK);
    return info;
  }
  TempDir dir_;
};

// Seventeen entries need 8 bits, so the buffer format is 2 and its palette has the full 256
// entries. The colour count setting is one more than the PLTE entries, 17 + 1 = 18. The nine
// settings are the eight common ones and interlace at index 8.
TEST_F(PngFilter, PaletteOf17Entries) {
  std::vector<uint8_t> png =
      PngBuilder(4, 2, 8, 3).Chunk("PLTE", Plte(17)).Image({{0, 1, 16, 2}, {3, 4, 5, 6}}).Finish();
  const std::string path = Store(png);
  std::vector<SettingValue> s;
  DocumentInfo info = Describe(path, &s);
  EXPECT_EQ(info.format, 2);
  EXPECT_EQ(info.paletteColors, 256);
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[1].integer.value, 2);
  EXPECT_EQ(s[2].integer.value, 18);
  EXPECT_EQ(s[8].integer.value, 0);
  Imported in = Import(kPngImport, path);
  ASSERT_EQ(in.read, S_OK);
  EXPECT_TRUE(in.guardIntact);
  // Bottom-up: the file's first row is the buffer's last.
  EXPECT_EQ(std::vector<uint8_t>(in.pixels.begin(), in.pixels.begin() + 4),
            (std::vector<uint8_t>{3, 4, 5, 6}));
  EXPECT_EQ(std::vector<uint8_t>(in.pixels.begin() + 4, in.pixels.begin() + 8),
            (std::vector<uint8_t>{0, 1, 16, 2}));
  // Palette entries come out as blue, green, red, alpha. Entry 16 is the last one in PLTE, (48,
  // 80, 128) stored as 128, 80, 48, 255. Entry 17 lies past the end of PLTE and must be opaque
  // black, not leftover buffer contents.
  EXPECT_EQ(std::vector<uint8_t>(in.palette.begin() + 4 * 16, in.palette.begin() + 4 * 18),
            (std::vector<uint8_t>{128, 80, 48, 255, 0, 0, 0, 255}));
}

// The count is the number of PLTE entries plus one, but no more than the depth can index. Sixteen
// entries at 4 bits would give 17 and are held at 16. With no PLTE the same sum gives 0 + 1 = 1,
// even though paletteColors is 0 for a 24-bit file.
TEST_F(PngFilter, ColourCountIsCappedByTheDepth) {
  std::vector<uint8_t> png =
      PngBuilder(2, 1, 4, 3).Chunk("PLTE", Plte(16)).Image({{0x01}}).Finish();
  std::vector<SettingValue> s;
  DocumentInfo info = Describe(Store(png), &s);
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(info.paletteColors, 16);
  EXPECT_EQ(s[2].integer.value, 16);
  // No PLTE at all: 1.
  std::vector<uint8_t> rgb = PngBuilder(1, 1, 8, 2).Image({{1, 2, 3}}).Finish();
  DocumentInfo direct = Describe(Store(rgb, "rgb.png"), &s);
  EXPECT_EQ(direct.format, 7);
  EXPECT_EQ(direct.paletteColors, 0);
  EXPECT_EQ(s[1].integer.value, 1);
  EXPECT_EQ(s[2].integer.value, 1);
}

// Each axis is converted by itself: 20 pixels per metre is 0.508 dpi and rounds to 1, while 19 is
// 0.4826, rounds to 0 and so falls back to 75. Unit 0 and a missing chunk also give 75 on both
// axes.
TEST_F(PngFilter, Resolution) {
  struct Row {
    std::vector<uint8_t> phys;
    int32_t dpiX, dpiY;
  };
  // Pixels per metre x 0.0254, rounded to the nearest; 0 reads as none (75).
  const Row rows[] = {{Phys(3780, 2835, 1), 96, 72},
                      {Phys(3779, 2834, 1), 96, 72},
                      {Phys(2953, 2952, 1), 75, 75},
                      {Phys(3780, 3780, 0), 75, 75},
                      {{}, 75, 75},
                      {Phys(10, 3780, 1), 75, 96},
                      {Phys(19, 20, 1), 75, 1},
                      {Phys(11811, 23622, 1), 300, 600}};
  for (const Row& r : rows) {
    PngBuilder b(3, 1, 8, 2);
    // An empty payload stands for a file with no pHYs chunk at all, which is a different case from
    // a chunk with zero values.
    if (!r.phys.empty()) b.Chunk("pHYs", r.phys);
    DocumentInfo info = Describe(Store(b.Image({{1, 2, 3, 4, 5, 6, 7, 8, 9}}).Finish()));
    EXPECT_EQ(info.dpiX, r.dpiX);
    EXPECT_EQ(info.dpiY, r.dpiY);
    // The physical width is the pixel width over the resolution, at 25400000 units to the inch: 3
    // pixels at 96 dpi give 793750. The unary plus makes a temporary copy, as EXPECT_EQ takes its
    // arguments by reference and a field of a packed record may not be bound that way.
    EXPECT_EQ(+info.physicalWidth, 3 * 25400000LL / r.dpiX);
    // Three 24-bit pixels take 9 bytes, and rows are padded to a multiple of 4.
    EXPECT_EQ(info.stride, 12);
  }
}

// For an RGB file tRNS holds one colour as three 16-bit samples, here 10, 20, 30. The first pixel
// matches and gets alpha 0. The second differs by one in blue alone and must stay opaque, so all
// three samples have to take part in the match. The key also moves the file from format 7 to
// format 8, which has room for alpha.
TEST_F(PngFilter, RgbKeyColourBecomesAlpha) {
  std::vector<uint8_t> trns = {0, 10, 0, 20, 0, 30};
  std::vector<uint8_t> png = PngBuilder(3, 1, 8, 2)
                                 .Chunk("tRNS", trns)
                                 .Image({{10, 20, 30, 10, 20, 31, 30, 20, 10}})
                                 .Finish();
  const std::string path = Store(png);
  std::vector<SettingValue> s;
  DocumentInfo info = Describe(path, &s);
  EXPECT_EQ(info.format, 8);
  EXPECT_EQ(s[1].integer.value, 4);
  Imported in = Import(kPngImport, path);
  ASSERT_EQ(in.read, S_OK);
  EXPECT_EQ(std::vector<uint8_t>(in.pixels.begin(), in.pixels.begin() + 12),
            (std::vector<uint8_t>{30, 20, 10, 0, 31, 20, 10, 255, 10, 20, 30, 255}));
}

// Gray has no buffer format of its own here: it is spread over blue, green and red. Samples under
// 8 bits are scaled to the full range, so 0x3F at 4 bits holds 3 and 15, giving 3 x 17 = 51 and
// 255. At 2 bits, 0x60 starts with 1 and 2, giving 85 and 170. The tRNS key is given in unscaled
// samples, which is why key 1 hits the 85 pixel.
TEST_F(PngFilter, GrayFiles) {
  struct Row {
    const char* name;
    uint8_t depth;
    std::vector<uint8_t> trns;
    std::vector<uint8_t> row;  // 2 pixels
    int32_t format;
    std::vector<uint8_t> expected;
  };
  // The 16-bit rows become format 9 with or without tRNS, since that format always carries alpha;
  // without a key it is 0xFFFF. PNG stores samples high byte first and the buffer low byte first,
  // so 0x12, 0x34 comes out as 0x34, 0x12.
  const Row rows[] = {
      {"gray8", 8, {}, {7, 200}, 7, {7, 7, 7, 200, 200, 200}},
      {"gray8_trns", 8, {0, 200}, {7, 200}, 8, {7, 7, 7, 255, 200, 200, 200, 0}},
      {"gray4", 4, {}, {0x3F}, 7, {51, 51, 51, 255, 255, 255}},
      {"gray2_trns", 2, {0, 1}, {0x60}, 8, {85, 85, 85, 0, 170, 170, 170, 255}},
      {"gray16_trns",
       16,
       {0x12, 0x34},
       {0x12, 0x34, 0xAB, 0xCD},
       9,
       {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0, 0, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xFF, 0xFF}},
      {"gray16",
       16,
       {},
       {0x12, 0x34, 0xAB, 0xCD},
       9,
       {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xFF,
        0xFF}},
  };
  for (const Row& r : rows) {
    PngBuilder b(2, 1, r.depth, 0);
    if (!r.trns.empty()) b.Chunk("tRNS", r.trns);
    Imported in =
        Import(kPngImport, Store(b.Image({r.row}).Finish(), std::string(r.name) + ".png"));
    ASSERT_EQ(in.read, S_OK) << r.name;
    EXPECT_EQ(in.document.format, r.format) << r.name;
    // The comparison stops at the expected bytes, so the padding of a 24-bit row (6 bytes of
    // pixels) is not checked.
    EXPECT_EQ(std::vector<uint8_t>(in.pixels.begin(),
                                   in.pixels.begin() + static_cast<long>(r.expected.size())),
              r.expected)
        << r.name;
    EXPECT_TRUE(in.guardIntact);
  }
}

// Two-bit indices are widened to 4 bits, as the result is format 1 with four colours. 0x1B holds
// 0, 1, 2, 3 and the top of 0xC0 holds 3, which pack to 0x01, 0x23, 0x30; the odd fifth pixel
// takes the high nibble and the low one is zero. tRNS covers entries 0 and 1, and entries beyond
// it are opaque.
TEST_F(PngFilter, TwoBitPaletteOfOddWidthBecomesNibbles) {
  std::vector<uint8_t> png = PngBuilder(5, 1, 2, 3)
                                 .Chunk("PLTE", Plte(4))
                                 .Chunk("tRNS", {0, 128})
                                 .Image({{0x1B, 0xC0}})
                                 .Finish();
  Imported in = Import(kPngImport, Store(png));
  ASSERT_EQ(in.read, S_OK);
  EXPECT_EQ(in.document.format, 1);
  EXPECT_EQ(in.document.paletteColors, 4);
  EXPECT_EQ(in.document.stride, 4);
  EXPECT_EQ(std::vector<uint8_t>(in.pixels.begin(), in.pixels.begin() + 3),
            (std::vector<uint8_t>{0x01, 0x23, 0x30}));
  EXPECT_EQ(std::vector<uint8_t>(in.palette.begin(), in.palette.begin() + 16),
            (std::vector<uint8_t>{128, 0, 0, 0, 128, 5, 3, 128, 128, 10, 6, 255, 128, 15, 9, 255}));
  // The byte after the fourth entry must still hold its fill: here the importer may write just the
  // four entries it reported, since a caller could size its palette by that count.
  EXPECT_EQ(in.palette[16], 0xBD);
}

// gAMA stores the gamma times 100000. At 1.0 a sample of 128 is raised to 1/2.2 for display:
// (128/255)^(1/2.2) x 255 is about 186. 45455 is already 1/2.2, so nothing changes, and neither
// does it without the chunk. Option 1 from the progress sink turns the correction off.
TEST_F(PngFilter, GammaIsAppliedUnlessTheHostDeclines) {
  std::vector<uint8_t> linear;  // gAMA 1.0
  PngBuilder::Put32(linear, 100000);
  std::vector<uint8_t> standard;
  PngBuilder::Put32(standard, 45455);
  struct Row {
    std::vector<uint8_t> gama;
    int32_t options;
    uint8_t expected;
  };
  const Row rows[] = {{linear, 0, 186}, {linear, 1, 128}, {standard, 0, 128}, {{}, 0, 128}};
  for (const Row& r : rows) {
    PngBuilder rgb(1, 1, 8, 2);
    if (!r.gama.empty()) rgb.Chunk("gAMA", r.gama);
    FakeProgress progress;
    progress.options = r.options;
    Imported in =
        Import(kPngImport, Store(rgb.Image({{128, 128, 128}}).Finish(), "rgb.png"), &progress);
    ASSERT_EQ(in.read, S_OK);
    EXPECT_TRUE(progress.optionsAsked);
    EXPECT_NEAR(in.pixels[0], r.expected, 1) << r.options;
    PngBuilder indexed(1, 1, 8, 3);
    // PNG requires gAMA to come before PLTE, so the order of these two calls matters.
    if (!r.gama.empty()) indexed.Chunk("gAMA", r.gama);
    indexed.Chunk("PLTE", {128, 128, 128});
    FakeProgress again;
    again.options = r.options;
    in = Import(kPngImport, Store(indexed.Image({{0}}).Finish(), "pal.png"), &again);
    ASSERT_EQ(in.read, S_OK);
    EXPECT_NEAR(in.palette[0], r.expected, 1) << "palette, options " << r.options;
    // Gamma applies to the colours of an entry; its alpha stays as it was.
    EXPECT_EQ(in.palette[3], 255);
  }
}

// Every byte of a palette comes out as the same byte of an RGB file does with the same
// gamma (the library's rounding, not a truncation of its own).
TEST_F(PngFilter, PaletteGammaMatchesTheSameColoursOfAnRgbFile) {
  std::vector<uint8_t> linear;
  PngBuilder::Put32(linear, 100000);
  std::vector<uint8_t> plte, rgbRow, indexRow;
  for (int v = 0; v < 256; ++v) {
    plte.insert(plte.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    rgbRow.insert(rgbRow.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    indexRow.push_back(uint8_t(v));
  }
  Imported rgb = Import(
      kPngImport,
      Store(PngBuilder(256, 1, 8, 2).Chunk("gAMA", linear).Image({rgbRow}).Finish(), "rgb.png"));
  Imported indexed = Import(kPngImport, Store(PngBuilder(256, 1, 8, 3)
                                                  .Chunk("gAMA", linear)
                                                  .Chunk("PLTE", plte)
                                                  .Image({indexRow})
                                                  .Finish(),
                                              "pal.png"));
  ASSERT_EQ(rgb.read, S_OK);
  ASSERT_EQ(indexed.read, S_OK);
  int differing = 0;
  // All entries are gray, so comparing the blue byte is enough. Palette entries are 4 bytes apart
  // and the RGB pixels 3. Counting the differences gives one failure message instead of up to 256.
  for (int v = 0; v < 256; ++v) differing += indexed.palette[4 * v] != rgb.pixels[3 * v];
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(indexed.palette[4 * 1], 21);  // 20.54, rounded
}

// A tRNS colour key matches the samples as stored: a gamma that changes them keeps the
// keyed pixels transparent and no others.
TEST_F(PngFilter, ColourKeyIsComparedBeforeGamma) {
  std::vector<uint8_t> linear;
  PngBuilder::Put32(linear, 100000);
  struct Row {
    const char* name;
    uint8_t depth, colorType;
    std::vector<uint8_t> trns, row;  // 2 pixels: the key, then another colour
    size_t pixelBytes, alphaBytes;
  };
  const Row rows[] = {
      {"rgb8", 8, 2, {0, 100, 0, 50, 0, 25}, {100, 50, 25, 100, 50, 26}, 4, 1},
      {"gray8", 8, 0, {0, 100}, {100, 101}, 4, 1},
      {"rgb16", 16, 2, {1, 0, 2, 0, 3, 0}, {1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 3, 1}, 8, 2},
      {"gray16", 16, 0, {0x40, 0}, {0x40, 0, 0x40, 1}, 8, 2},
      {"gray4", 4, 0, {0, 5}, {0x56}, 4, 1},
  };
  for (const Row& r : rows) {
    for (bool gamma : {false, true}) {
      PngBuilder b(2, 1, r.depth, r.colorType);
      if (gamma) b.Chunk("gAMA", linear);
      b.Chunk("tRNS", r.trns);
      Imported in = Import(kPngImport, Store(b.Image({r.row}).Finish(), "key.png"));
      ASSERT_EQ(in.read, S_OK) << r.name;
      // Alpha sits at the end of each pixel, as one byte or as two with the low byte first. For
      // pixel 1 of an 8-byte format that is offset 8 + 8 - 2 = 14.
      auto alpha = [&](size_t pixel) {
        const size_t at = pixel * r.pixelBytes + r.pixelBytes - r.alphaBytes;
        return r.alphaBytes == 1 ? int{in.pixels[at]} : in.pixels[at] | (in.pixels[at + 1] << 8);
      };
      const int opaque = r.alphaBytes == 1 ? 255 : 65535;
      EXPECT_EQ(alpha(0), 0) << r.name << (gamma ? " with gamma" : "");
      EXPECT_EQ(alpha(1), opaque) << r.name << (gamma ? " with gamma" : "");
    }
  }
}

// A palette with tRNS alpha is described as keeping it (TransparencyMode 4), so that
// writing it again keeps the entries' alpha; without tRNS the usual modes hold.
TEST_F(PngFilter, PaletteTransparencyIsKeptBySettings) {
  struct Row {
    uint8_t depth;
    bool trns;
    int32_t mode;
  };
  const Row rows[] = {{1, true, 4},  {2, true, 4},  {4, true, 4}, {8, true, 4},
                      {1, false, 1}, {4, false, 1}, {8, false, 2}};
  for (const Row& r : rows) {
    PngBuilder b(1, 1, r.depth, 3);
    // Two entries are the most a 1-bit file can index, so the same palette is valid at each depth
    // in the table.
    b.Chunk("PLTE", Plte(2));
    if (r.trns) b.Chunk("tRNS", {128});
    std::vector<SettingValue> s;
    Describe(Store(b.Image({{0}}).Finish(), "pal.png"), &s);
    ASSERT_GT(s.size(), 1u);
    EXPECT_EQ(s[1].integer.value, r.mode) << int{r.depth} << (r.trns ? " with tRNS" : "");
  }
}

// Each stored row has 1 byte where four RGB pixels need 12. The header is sound, so Open succeeds
// and the damage shows up in the read. A damaged header or a wrong signature must already fail in
// Open.
TEST_F(PngFilter, CorruptDataFails) {
  std::vector<uint8_t> png = PngBuilder(4, 4, 8, 2).Image({{0}, {1}, {2}, {3}}).Finish();
  Imported in = Import(kPngImport, Store(png));  // rows far too short
  EXPECT_EQ(in.open, S_OK);
  EXPECT_EQ(in.read, E_FAIL);
  std::vector<uint8_t> crc = PngBuilder(1, 1, 8, 2).Image({{1, 2, 3}}).Finish();
  // The IHDR checksum starts at offset 29: 8 signature bytes, 4 of length, 4 of type and 13 of
  // data. Offset 30 is its second byte.
  crc[30] ^= 0xFF;  // inside IHDR's CRC
  EXPECT_EQ(Import(kPngImport, Store(crc, "crc.png")).open, E_FAIL);
  std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  EXPECT_EQ(Import(kPngImport, Store(notPng, "gif.png")).open, E_FAIL);
}

// Exports the fake picture as PNG with the given settings and returns the file.
std::vector<uint8_t> ExportPng(FakeDocument& document, const std::string& path, int32_t format,
                               int32_t interlace, HRESULT* result = nullptr) {
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kPngExport);
  SetIntegerOption(exporter.get(), 0, format);
  // Formats up to 2 are indexed, and their colour count is set to match the depth, for example 1
  // << 8 = 256 for format 2. The other formats leave the setting at its default.
  if (format <= 2) SetIntegerOption(exporter.get(), 2, 1 << BufferFormatBits(format));
  SetIntegerOption(exporter.get(), 8, interlace);
  std::u16string wide = Wide(path);
  EXPECT_EQ(exporter->Open(&document, wide.c_str()), S_OK);
  HRESULT hr = exporter->Write(&document);
  // Without a result pointer a failed Write fails the test; with one, the caller judges the
  // status. Open and Close must succeed in both cases.
  if (result)
    *result = hr;
  else
    EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(exporter->Close(), S_OK);
  return ReadBytes(path);
}

TEST_F(PngFilter, InterlacedFilesGoThroughSevenPasses) {
  FakeDocument document(11, 9);
  const std::string path = dir_.file("adam7.png");
  std::vector<uint8_t> png = ExportPng(document, path, 8, 1);
  std::vector<uint8_t> ihdr = FindChunk(png, "IHDR");
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(ihdr[12], 1);
  // Progress is reported for all nine rows in each of the seven passes, 63 reports, on export and
  // again on import. Rows that hold no pixels of a pass are counted too.
  EXPECT_EQ(document.progress.fractions.size(), 7u * 9);
  EXPECT_NEAR(document.progress.fractions.back(), 1.0, 1e-6);
  FakeProgress progress;
  Imported in = Import(kPngImport, path, &progress);
  ASSERT_EQ(in.read, S_OK);
  ASSERT_EQ(progress.script.fractions.size(), 7u * 9);
  EXPECT_EQ(progress.script.fractions.back(), 1.0f);
  for (size_t i = 1; i < progress.script.fractions.size(); ++i) {
    EXPECT_LT(progress.script.fractions[i - 1], progress.script.fractions[i]);
  }
  EXPECT_EQ(in.pixels,
            std::vector<uint8_t>(document.rendered[0].begin(), document.rendered[0].end()));
  std::vector<uint8_t> plain = ExportPng(document, dir_.file("plain.png"), 8, 0);
  EXPECT_EQ(FindChunk(plain, "IHDR")[12], 0);
}

// A width of 1100 is a multiple of 4, so rows have no padding at 1, 3, 4 or 8 bytes per pixel and
// whole buffers can be compared.
TEST_F(PngFilter, LargePicturesCompressedInBandsReadBackExactly) {
  // Tall enough for several bands of rows: 8-bit palette, 24-bit, 32-bit and 64-bit
  // pixels come back as they were rendered, the file ends with IEND and the progress
  // reaches 1.
  FakeDocument document(1100, 1000);
  for (int32_t format : {2, 7, 8, 9}) {
    const std::string path = dir_.file("large" + std::to_string(format) + ".png");
    // The one document serves all four exports, so the earlier reports are cleared; otherwise the
    // checks below could pass on fractions left by the previous format. For the same reason the
    // pixels are compared with the latest render.
    document.progress.fractions.clear();
    const std::vector<uint8_t> png = ExportPng(document, path, format, 0);
    ASSERT_GE(png.size(), 12u);
    // A PNG ends with a 12-byte IEND chunk: length, type and checksum. The type is therefore the 4
    // bytes starting 8 from the end.
    EXPECT_EQ(std::vector<uint8_t>(png.end() - 8, png.end() - 4),
              (std::vector<uint8_t>{'I', 'E', 'N', 'D'}));
    ASSERT_FALSE(document.progress.fractions.empty());
    EXPECT_EQ(document.progress.fractions.back(), 1.0f);
    Imported in = Import(kPngImport, path);
    ASSERT_EQ(in.read, S_OK) << format;
    EXPECT_EQ(in.document.width, 1100);
    EXPECT_TRUE(in.pixels == std::vector<uint8_t>(document.rendered.back().begin(),
                                                  document.rendered.back().end()))
        << "format " << format;
  }
}

TEST_F(PngFilter, ExportChunks) {
  FakeDocument document(6, 2);
  document.info.dpiX = 96;
  document.info.dpiY = 72;
  std::vector<uint8_t> png = ExportPng(document, dir_.file("phys.png"), 2, 0);
  std::vector<uint8_t> phys = FindChunk(png, "pHYs");
  ASSERT_EQ(phys.size(), 9u);
  // The cast on the first byte keeps the shift by 24 unsigned. 96 dpi is 96 / 0.0254 = 3779.5
  // pixels per metre, rounded to 3780.
  EXPECT_EQ((uint32_t{phys[0]} << 24) | (phys[1] << 16) | (phys[2] << 8) | phys[3], 3780u);
  EXPECT_EQ((uint32_t{phys[4]} << 24) | (phys[5] << 16) | (phys[6] << 8) | phys[7], 2835u);
  EXPECT_EQ(phys[8], 1);
  std::vector<uint8_t> ihdr = FindChunk(png, "IHDR");
  EXPECT_EQ(ihdr[8], 8);  // depth
  EXPECT_EQ(ihdr[9], 3);  // palette
  EXPECT_EQ(FindChunk(png, "PLTE").size(), 256u * 3);
  // Entry 0 is the only translucent one: tRNS holds entries 0 to 0.
  EXPECT_EQ(FindChunk(png, "tRNS"), (std::vector<uint8_t>{0}));
  ASSERT_EQ(document.paletteRequests.size(), 1u);
  EXPECT_EQ(document.paletteRequests[0].transparencyMode, 4);
  EXPECT_EQ(document.paletteRequests[0].colorCount, 256);
  ASSERT_EQ(document.renders.size(), 1u);
  EXPECT_EQ(document.renders[0].format, 2);
  EXPECT_EQ(document.renders[0].renderOption, 1);
  EXPECT_EQ(+document.renders[0].renderLevel, 1.0);
  EXPECT_EQ(document.renders[0].transparencyMode, 4);

  FakeDocument noDpi(3, 3);
  // One axis without a resolution is enough to leave out the whole pHYs chunk. Format 7 also needs
  // no palette, so the document must not be asked for one.
  noDpi.info.dpiX = 0;
  std::vector<uint8_t> bare = ExportPng(noDpi, dir_.file("bare.png"), 7, 0);
  EXPECT_TRUE(FindChunk(bare, "pHYs").empty());
  EXPECT_TRUE(FindChunk(bare, "PLTE").empty());
  EXPECT_EQ(FindChunk(bare, "IHDR")[9], 2);
  EXPECT_TRUE(noDpi.paletteRequests.empty());
}

// Both directions round to the nearest, so a resolution comes back as it was written.
TEST_F(PngFilter, ResolutionSurvivesRoundTrips) {
  struct Row {
    int32_t dpi;
    uint32_t pixelsPerMetre;  // dpi / 0.0254, rounded
  };
  const Row rows[] = {{1, 39},     {7, 276},     {72, 2835},   {75, 2953},    {96, 3780},
                      {150, 5906}, {300, 11811}, {600, 23622}, {2400, 94488}, {9600, 377953}};
  for (const Row& r : rows) {
    FakeDocument document(3, 2);
    document.info.dpiX = r.dpi;
    document.info.dpiY = r.dpi + 1;
    const std::string path = dir_.file("dpi.png");
    std::vector<uint8_t> phys = FindChunk(ExportPng(document, path, 7, 0), "pHYs");
    ASSERT_EQ(phys.size(), 9u) << r.dpi;
    EXPECT_EQ((uint32_t{phys[0]} << 24) | (phys[1] << 16) | (phys[2] << 8) | phys[3],
              r.pixelsPerMetre)
        << r.dpi;
    DocumentInfo info = Describe(path);
    EXPECT_EQ(info.dpiX, r.dpi);
    EXPECT_EQ(info.dpiY, r.dpi + 1);
  }
}

// These formats are refused by Write, not by Open, and before the document is asked to render
// anything.
TEST_F(PngFilter, FormatsWithoutAPngFormFail) {
  for (int32_t format : {3, 4, 5, 6, 10, 11, 12}) {
    FakeDocument document(3, 3);
    HRESULT hr = S_OK;
    ExportPng(document, dir_.file("bad.png"), format, 0, &hr);
    EXPECT_EQ(hr, E_FAIL) << format;
    EXPECT_TRUE(document.renders.empty()) << format;
  }
}

// Close is allowed on a filter that has opened nothing, but Write in that state must fail.
TEST_F(PngFilter, CloseAlwaysSucceeds) {
  ComPtr<IBitmapImportFilter> importer = NewImporter(kPngImport);
  EXPECT_EQ(importer->Close(), S_OK);
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kPngExport);
  EXPECT_EQ(exporter->Close(), S_OK);
  FakeDocument document(2, 2);
  EXPECT_EQ(exporter->Write(&document), E_FAIL);
}

}  // namespace
}  // namespace kelv::test
