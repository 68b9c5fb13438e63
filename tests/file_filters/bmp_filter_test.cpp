// The BMP filters through the class factory: what the importer makes of hand-built
// files (orientation, palettes, resolutions, refusals, RLE data) and what the exporter
// writes (headers, palette, compression, progress, the unsupported-format status).
#include <cstddef>
#include <cstdlib>

#include "tests/file_filters/filter_host.h"

namespace kelv::test {
namespace {

// Builds small BMP files byte by byte, imports them and compares the delivered pixels, palette and
// document data; it also exports a fake document and reads the file back. A BmpSpec describes a
// file, MakeBmp lays it out and the fixture's Write stores it in a temporary directory for the
// importer. On the export side ExportBmp sets the options and then runs Open, Write and Close in
// that order. Marker bytes and recorded progress or render requests show what the filters touched
// and asked for.
struct BmpSpec {
  int32_t width = 4;
  // Negative for a top-down file; MakeBmp stores the sign as two's complement.
  int32_t height = 2;
  uint16_t bits = 8;
  uint16_t planes = 1;
  uint32_t compression = 0;
  // 0 stands for the full palette of the bit depth, for example 256 colours at 8 bits.
  uint32_t colorsUsed = 0;
  int32_t ppmX = 0;
  int32_t ppmY = 0;
  uint32_t infoSize = 40;        // bytes of information header in the file
  std::vector<uint8_t> palette;  // 4 bytes per entry
  std::vector<uint8_t> pixels;
  // Wider than the 32-bit field, so that -1 can mark the default without taking away a value the
  // field could hold.
  int64_t imageSize = -1;  // -1: the pixel bytes
};

// Lays out a 14-byte file header, the information header, the palette and the pixels, with no
// gaps. The file size field at offset 2 stays 0, so the imports that succeed here do so without
// it. Header bytes past the first 40 stay 0 too.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> b(14 + s.infoSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  // Where the pixels start: with a 40-byte header and 256 palette entries, 14 + 40 + 1024 = 1078.
  PutLe32(b, 10, static_cast<uint32_t>(14 + s.infoSize + s.palette.size()));
  PutLe32(b, 14, s.infoSize);
  PutLe32(b, 18, static_cast<uint32_t>(s.width));
  PutLe32(b, 22, static_cast<uint32_t>(s.height));
  // Planes and bit count are 16-bit fields. One byte is written and the upper one stays 0, which
  // is enough for values below 256.
  b[26] = static_cast<uint8_t>(s.planes);
  b[28] = static_cast<uint8_t>(s.bits);
  PutLe32(b, 30, s.compression);
  PutLe32(b, 34, static_cast<uint32_t>(s.imageSize < 0 ? s.pixels.size() : s.imageSize));
  PutLe32(b, 38, static_cast<uint32_t>(s.ppmX));
  PutLe32(b, 42, static_cast<uint32_t>(s.ppmY));
  PutLe32(b, 46, s.colorsUsed);
  b.insert(b.end(), s.palette.begin(), s.palette.end());
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

std::vector<uint8_t> GrayPalette(int entries) {
  std::vector<uint8_t> p;
  for (int i = 0; i < entries; ++i) {
    // The three colour bytes of an entry differ by one, so a change in their order would be
    // noticed. Values wrap after entry 25: entry 26 is 260, stored as 4. The fourth byte is 0,
    // which lets a test see the importer make it opaque.
    uint8_t v = static_cast<uint8_t>(i * 10);
    p.insert(p.end(), {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), 0});
  }
  return p;
}

class BmpFilter : public testing::Test {
 protected:
  // Returns the path for the importer. A test that needs a second file beside the first passes its
  // own name.
  std::string Write(const BmpSpec& spec, const std::string& name = "in.bmp") {
    std::string path = dir_.file(name);
    WriteBytes(path, MakeBmp(spec));
    return path;
  }
  TempDir dir_;
};

// Rows of a bitmap: row r holds bytes r * 16 + 1, r * 16 + 2, ... (stride bytes).
std::vector<uint8_t> NumberedRows(uint32_t stride, int32_t rows) {
  std::vector<uint8_t> b;
  for (int32_t r = 0; r < rows; ++r) {
    // The cast wraps at 256, so tall pictures repeat after 16 rows: row 16 would start with 257
    // and is stored as 1.
    for (uint32_t i = 0; i < stride; ++i) b.push_back(static_cast<uint8_t>(r * 16 + i + 1));
  }
  return b;
}

// The same rows, last first.
std::vector<uint8_t> ReversedRows(const std::vector<uint8_t>& bytes, uint32_t stride) {
  std::vector<uint8_t> out;
  // Takes whole rows from the end towards the start. A stride of 0 would never move the end, hence
  // the second condition, and a partial row left at the front is dropped.
  for (size_t end = bytes.size(); end >= stride && stride > 0; end -= stride) {
    out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(end - stride),
               bytes.begin() + static_cast<ptrdiff_t>(end));
  }
  return out;
}

// A top-down file (negative height) stores its top row first; buffers are bottom-up, so
// its rows arrive reversed, and a bottom-up file's as they are stored.
TEST_F(BmpFilter, TopDownRowsArriveBottomUp) {
  struct Row {
    uint16_t bits;
    int32_t width;
    int32_t height;
  };
  // Several widths need padding to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes in a
  // stride of 16. The two positive heights are the bottom-up counterpart, and the single-row case
  // must come out unchanged.
  const Row rows[] = {{1, 9, -3},  {4, 5, -4},  {8, 4, -2}, {8, 7, -5}, {16, 3, -3},
                      {24, 5, -3}, {32, 2, -6}, {8, 4, 3},  {24, 5, 4}, {8, 6, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << " bits, " << r.width << " x " << r.height);
    const uint32_t stride = BufferStride(r.bits, static_cast<uint32_t>(r.width));
    // The document reports a positive height whichever way up the file is stored.
    const int32_t height = std::abs(r.height);
    BmpSpec spec;
    spec.bits = r.bits;
    spec.width = r.width;
    spec.height = r.height;
    if (r.bits <= 8) {
      spec.colorsUsed = 1u << r.bits;
      spec.palette = GrayPalette(1 << r.bits);
    }
    // The padding bytes are numbered as well, so the comparison covers full strides, not just the
    // visible pixels.
    spec.pixels = NumberedRows(stride, height);
    Imported in = Import(kBmpImport, Write(spec));
    ASSERT_EQ(in.read, S_OK);
    EXPECT_EQ(in.document.height, height);
    EXPECT_EQ(in.pixels, r.height < 0 ? ReversedRows(spec.pixels, stride) : spec.pixels);
    EXPECT_TRUE(in.guardIntact);
  }
}

// The fourth byte of 32-bit pixels: unused (all 0) reads as opaque, any other byte makes
// every fourth byte alpha as stored.
TEST_F(BmpFilter, UnusedFourthBytesReadAsOpaque) {
  struct Row {
    std::vector<uint8_t> pixels;  // 2 x 1
    std::vector<uint8_t> expected;
  };
  const Row rows[] = {
      {{1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 255, 4, 5, 6, 255}},
      {{1, 2, 3, 0, 4, 5, 6, 9}, {1, 2, 3, 0, 4, 5, 6, 9}},
      {{1, 2, 3, 255, 4, 5, 6, 128}, {1, 2, 3, 255, 4, 5, 6, 128}},
  };
  for (const Row& r : rows) {
    BmpSpec spec;
    spec.bits = 32;
    spec.width = 2;
    spec.height = 1;
    spec.pixels = r.pixels;
    Imported in = Import(kBmpImport, Write(spec));
    ASSERT_EQ(in.read, S_OK);
    EXPECT_EQ(in.pixels, r.expected);
  }
}

// A buffer smaller than the picture holds its lowest rows: the last ones of a top-down
// file, the one it cuts only in part.
TEST_F(BmpFilter, TopDownIntoAShortBuffer) {
  BmpSpec spec;
  spec.width = 4;
  spec.height = -3;
  spec.colorsUsed = 4;
  spec.palette = GrayPalette(4);
  // The stored rows start with 1, 17 and 33. As the file is top-down, the row starting with 33 is
  // the lowest in the picture and has to come first in the buffer.
  spec.pixels = NumberedRows(4, 3);
  ComPtr<IBitmapImportFilter> importer = NewImporter(kBmpImport);
  std::u16string path = Wide(Write(spec));
  ASSERT_EQ(importer->Open(path.c_str()), S_OK);
  struct Row {
    int32_t size;
    std::vector<uint8_t> expected;
  };
  // Size 6 takes the four bytes of the lowest row and the first two of the row above it, 17 and
  // 18. Size 0 succeeds and writes nothing.
  const Row rows[] = {{0, {}},
                      {3, {33, 34, 35}},
                      {4, {33, 34, 35, 36}},
                      {6, {33, 34, 35, 36, 17, 18}},
                      {12, {33, 34, 35, 36, 17, 18, 19, 20, 1, 2, 3, 4}}};
  for (const Row& r : rows) {
    // The buffer is longer than the 12-byte picture and holds a marker, so a write beyond the
    // given size changes a byte that the padded expectation compares.
    std::vector<uint8_t> buffer(16, 0xBD);
    FakeProgress progress;
    // The same open importer serves all the sizes, so a read must not depend on where the previous
    // one stopped in the file.
    ASSERT_EQ(importer->ReadFrame(&progress, 0, 0, buffer.data(), r.size, nullptr), S_OK) << r.size;
    std::vector<uint8_t> expected = r.expected;
    expected.resize(16, 0xBD);
    EXPECT_EQ(buffer, expected) << r.size;
  }
  EXPECT_EQ(importer->Close(), S_OK);
}

// Progress counts the same chunks of delivered bytes either way up.
TEST_F(BmpFilter, TopDownProgressByChunks) {
  BmpSpec spec;
  spec.width = 200;
  spec.height = -200;  // 40,000 bytes: three chunks, the first two ending inside rows
  spec.palette = GrayPalette(256);
  spec.pixels = NumberedRows(200, 200);
  FakeProgress progress;
  Imported in = Import(kBmpImport, Write(spec), &progress);
  ASSERT_EQ(in.read, S_OK);
  // Three chunks make five reports, because the list opens with 0 and 1.0 comes twice at its end.
  EXPECT_EQ(progress.script.fractions, (std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 1.0f}));
  EXPECT_EQ(in.pixels, ReversedRows(spec.pixels, 200));
  // A file that ends inside its rows is refused.
  spec.pixels.resize(39000);
  // MakeBmp records 39,000 as the image size, so the header agrees with the shortened data. What
  // is missing shows against the dimensions, 200 x 200 = 40,000 bytes.
  EXPECT_EQ(Import(kBmpImport, Write(spec, "cut.bmp")).read, E_FAIL);
}

// Run-length data is stored bottom-up only: a top-down RLE file is malformed.
TEST_F(BmpFilter, TopDownRunLengthFilesAreRefused) {
  for (uint32_t compression : {1u, 2u}) {
    BmpSpec spec;
    // Compression 1 is run-length coding of 8-bit pixels, 2 that of 4-bit pixels.
    spec.bits = compression == 1 ? 8 : 4;
    spec.height = -2;
    spec.compression = compression;
    spec.palette = GrayPalette(1 << spec.bits);
    // A run of four, end of line, another run of four, end of line, end of bitmap. It is valid at
    // both depths; at 4 bits the value byte holds two alternating pixels.
    spec.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 0, 1};
    EXPECT_EQ(Import(kBmpImport, Write(spec)).open, E_FAIL) << compression;
    // The same data the right way up must read, which pins the refusal on the negative height
    // alone.
    spec.height = 2;
    EXPECT_EQ(Import(kBmpImport, Write(spec)).read, S_OK) << compression;
  }
}

TEST_F(BmpFilter, PaletteColourCounts) {
  struct Row {
    uint16_t bits;
    uint32_t colorsUsed;
    int32_t expected;
  };
  // A count of 0 gives the full palette of the depth, or none at 24 bits. 17 is taken as it
  // stands, and 5000 is held to the 256 colours that 8-bit pixels can address.
  const Row rows[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 17, 17}, {24, 0, 0}, {8, 5000, 256}};
  for (const Row& r : rows) {
    BmpSpec spec;
    spec.bits = r.bits;
    spec.colorsUsed = r.colorsUsed;
    // The file holds just the entries the importer should use, so for the count of 5000 the pixels
    // follow directly after 256 entries.
    spec.palette = GrayPalette(std::min(r.expected, 256));
    spec.pixels.assign(BufferStride(r.bits, 4) * 2, 0);
    Imported in = Import(kBmpImport, Write(spec));
    ASSERT_EQ(in.info, S_OK);
    EXPECT_EQ(in.document.paletteColors, r.expected) << r.bits << " bits, " << r.colorsUsed;
    EXPECT_EQ(in.read, S_OK);
    EXPECT_TRUE(in.guardIntact);
  }
}

TEST_F(BmpFilter, PaletteComesOpaqueFromAfterTheHeader) {
  // The palette starts at 14 plus the header size, so at 54, 122 or 138. An importer assuming a
  // 40-byte header would read zeros from the longer ones as colours.
  for (uint32_t infoSize : {40u, 108u, 124u}) {
    BmpSpec spec;
    spec.infoSize = infoSize;
    spec.colorsUsed = 3;
    spec.palette = GrayPalette(3);
    spec.pixels = {0, 1, 2, 0, 2, 1, 0, 0};
    Imported in = Import(kBmpImport, Write(spec));
    ASSERT_EQ(in.read, S_OK) << infoSize;
    // Three entries of four bytes: the colours arrive as stored, and the fourth byte changes from
    // 0 to 255.
    EXPECT_EQ(std::vector<uint8_t>(in.palette.begin(), in.palette.begin() + 12),
              (std::vector<uint8_t>{0, 1, 2, 255, 10, 11, 12, 255, 20, 21, 22, 255}))
        << infoSize;
    EXPECT_EQ(in.palette[12], 0xBD);  // nothing past the palette's colours
    EXPECT_EQ(in.pixels, spec.pixels) << infoSize;
  }
}

TEST_F(BmpFilter, ResolutionAndPhysicalSize) {
  BmpSpec spec;
  spec.bits = 24;
  // 2835 pixels per metre are 2835 * 0.0254 = 72.009 per inch, reported as 72. The missing
  // vertical value becomes 75.
  spec.ppmX = 2835;
  spec.ppmY = 0;
  spec.pixels.assign(16 * 2, 0);
  Imported in = Import(kBmpImport, Write(spec));
  ASSERT_EQ(in.info, S_OK);
  EXPECT_EQ(in.document.dpiX, 72);
  EXPECT_EQ(in.document.dpiY, 75);
  // Pixels times nanometres per inch, divided by the resolution: 4 * 25,400,000 / 72 = 1,411,111,
  // fraction dropped. The unary plus hands the macro a copy instead of a reference to the field.
  EXPECT_EQ(+in.document.physicalWidth, 4 * 25400000LL / 72);
  EXPECT_EQ(+in.document.physicalHeight, 2 * 25400000LL / 75);
  EXPECT_EQ(in.document.stride, 12);
  EXPECT_EQ(in.document.format, 7);
  EXPECT_EQ(+in.document.frameDuration, 0);
  EXPECT_EQ(in.document.flags, 0);
}

TEST_F(BmpFilter, SettingsOfTheFileRead) {
  BmpSpec plain;
  plain.palette = GrayPalette(256);
  plain.pixels.assign(8, 0);
  BmpSpec rle = plain;
  rle.compression = 1;
  rle.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 0, 1};
  for (const BmpSpec* spec : {&plain, &rle}) {
    ComPtr<IBitmapImportFilter> importer = NewImporter(kBmpImport);
    std::u16string path = Wide(Write(*spec));
    ASSERT_EQ(importer->Open(path.c_str()), S_OK);
    DocumentInfo info;
    ASSERT_EQ(importer->GetInfo(&info), S_OK);
    // Slot 0 is the format, 2 for 8-bit pixels, slot 2 the number of colours and slot 8 the
    // compression. ExportBmp sets the same slots for the exporter.
    std::vector<SettingValue> s = CopySettings(importer.get());
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0].integer.value, 2);
    EXPECT_EQ(s[1].integer.value, 2);  // one transparent palette entry
    EXPECT_EQ(s[2].integer.value, 256);
    EXPECT_EQ(s[5].integer.value, 4);
    EXPECT_EQ(s[8].type, 1);
    EXPECT_EQ(s[8].integer.value, spec->compression != 0 ? 1 : 0);
    EXPECT_EQ(importer->Close(), S_OK);
    EXPECT_EQ(importer->Close(), E_FAIL);  // nothing left to close
  }
}

TEST_F(BmpFilter, RunLengthFilesDecode) {
  BmpSpec rle8;
  rle8.compression = 1;
  rle8.palette = GrayPalette(256);
  // Row 0: 1 2 2 2; row 1: delta one right, then absolute 7 8 9.
  rle8.pixels = {1, 1, 3, 2, 0, 0, 0, 2, 1, 0, 0, 3, 7, 8, 9, 0, 0, 1};
  Imported in = Import(kBmpImport, Write(rle8));
  ASSERT_EQ(in.read, S_OK);
  // The pixel skipped by the delta reads as 0. The 0 after 7 8 9 in the data is the pad byte that
  // brings an odd absolute run to an even length, and is not a pixel.
  EXPECT_EQ(in.pixels, (std::vector<uint8_t>{1, 2, 2, 2, 0, 7, 8, 9}));

  BmpSpec rle4;
  rle4.width = 8;
  rle4.bits = 4;
  rle4.compression = 2;
  rle4.palette = GrayPalette(16);
  // Six alternating pixels 1 and 2 fill three bytes with 0x12. After the end of line a delta moves
  // three right, and one pixel of 5 lands at x = 3. That is the low half of the row's second byte,
  // and with a stride of 4 it is byte 5 of the buffer.
  rle4.pixels = {6, 0x12, 0, 0, 0, 2, 3, 0, 1, 0x50, 0, 1};
  in = Import(kBmpImport, Write(rle4, "rle4.bmp"));
  ASSERT_EQ(in.read, S_OK);
  EXPECT_EQ(in.pixels[0], 0x12);
  EXPECT_EQ(in.pixels[1], 0x12);
  EXPECT_EQ(in.pixels[2], 0x12);
  EXPECT_EQ(in.pixels[5], 0x05);
}

TEST_F(BmpFilter, RefusesWhatItCannotRead) {
  BmpSpec base;
  base.palette = GrayPalette(256);
  base.pixels.assign(8, 0);
  BmpSpec bitfields = base;
  bitfields.compression = 3;
  BmpSpec planes = base;
  planes.planes = 2;
  for (const BmpSpec* spec : {&bitfields, &planes}) {
    ComPtr<IBitmapImportFilter> importer = NewImporter(kBmpImport);
    std::u16string path = Wide(Write(*spec));
    EXPECT_EQ(importer->Open(path.c_str()), E_FAIL);
  }
  // A header cut short.
  std::string cut = dir_.file("cut.bmp");
  std::vector<uint8_t> bytes = MakeBmp(base);
  // One byte short of the 14 + 40 = 54 bytes of both headers.
  bytes.resize(53);
  WriteBytes(cut, bytes);
  EXPECT_EQ(Import(kBmpImport, cut).open, E_FAIL);
  // A bit count outside the table opens but is not described.
  BmpSpec twoBit = base;
  twoBit.bits = 2;
  ComPtr<IBitmapImportFilter> importer = NewImporter(kBmpImport);
  std::u16string path = Wide(Write(twoBit));
  ASSERT_EQ(importer->Open(path.c_str()), S_OK);
  DocumentInfo info;
  EXPECT_EQ(importer->GetInfo(&info), E_NOTIMPL);
  // The format is filled in even though the call fails.
  EXPECT_EQ(info.format, 8);
  FakeProgress progress;
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 0, buffer.data(), 64, nullptr), E_NOTIMPL);
  // A bad frame or layer is reported ahead of the unsupported depth, so those arguments are
  // checked first.
  EXPECT_EQ(importer->ReadFrame(&progress, 1, 0, buffer.data(), 64, nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 1, buffer.data(), 64, nullptr), E_INVALIDARG);
}

TEST_F(BmpFilter, ImportProgressByChunks) {
  BmpSpec spec;
  spec.width = 200;
  spec.height = 200;  // 40,000 bytes: three chunks
  spec.palette = GrayPalette(256);
  // The bottom-up counterpart of the chunk test above, with the same size and the same fractions
  // expected.
  spec.pixels.assign(40000, 9);
  FakeProgress progress;
  Imported in = Import(kBmpImport, Write(spec), &progress);
  ASSERT_EQ(in.read, S_OK);
  EXPECT_EQ(progress.script.fractions, (std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 1.0f}));
}

// Exports the fake picture with the given Format and Compression settings.
std::vector<uint8_t> ExportBmp(FakeDocument& document, const std::string& path, int32_t format,
                               int32_t compression, HRESULT* result = nullptr) {
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kBmpExport);
  SetIntegerOption(exporter.get(), 0, format);
  // Formats 0 to 2 are the ones with a palette. Slot 2 gets the matching number of colours, 1 << 8
  // = 256 for format 2, which the exporter then requests from the document.
  if (format <= 2) SetIntegerOption(exporter.get(), 2, 1 << BufferFormatBits(format));
  SetIntegerOption(exporter.get(), 8, compression);
  std::u16string wide = Wide(path);
  EXPECT_EQ(exporter->Open(&document, wide.c_str()), S_OK);
  HRESULT hr = exporter->Write(&document);
  // A caller that passes a result pointer judges the status itself; otherwise anything but S_OK
  // fails the test.
  if (result)
    *result = hr;
  else
    EXPECT_EQ(hr, S_OK);
  // Close has to succeed after a failed Write too, and it comes before the file is read back.
  EXPECT_EQ(exporter->Close(), S_OK);
  return ReadBytes(path);
}

TEST_F(BmpFilter, ExportHeaders) {
  // A width of 5 makes padding necessary: 8-bit rows of 5 bytes take a stride of 8.
  FakeDocument document(5, 3);
  std::vector<uint8_t> b = ExportBmp(document, dir_.file("out.bmp"), 2, 0);
  // Stops the test before the indexing below could run past a short file.
  ASSERT_GE(b.size(), 54u + 1024 + 24);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());     // the size of the whole file
  EXPECT_EQ(Le32(b, 10), 54u + 1024);  // pixel data after the palette
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 5u);
  EXPECT_EQ(Le32(b, 22), 3u);
  EXPECT_EQ(Le16(b, 26), 1);
  EXPECT_EQ(Le16(b, 28), 8);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 24u);    // stride 8 x 3 rows
  // Resolution is stored in pixels per metre, rounded to the nearest: 72 / 0.0254 = 2834.6 gives
  // 2835, and 96 / 0.0254 = 3779.5 gives 3780.
  EXPECT_EQ(Le32(b, 38), 2835u);  // 72 dpi
  EXPECT_EQ(Le32(b, 42), 3780u);  // 96 dpi
  EXPECT_EQ(Le32(b, 46), 256u);
  EXPECT_EQ(Le32(b, 50), 0u);
  EXPECT_EQ(b.size(), 54u + 1024 + 24);
  for (int i = 0; i < 256; ++i) {
    uint8_t entry[4];
    PaletteEntry(i, entry);
    EXPECT_EQ(b[54 + 4 * i], entry[0]);
    EXPECT_EQ(b[54 + 4 * i + 3], 0) << "reserved byte of entry " << i;
  }
  // One palette request and one render for the whole export, both for frame 0 with the layers
  // combined.
  ASSERT_EQ(document.paletteRequests.size(), 1u);
  const PaletteRequest& p = document.paletteRequests[0];
  EXPECT_EQ(p.firstFrame, 0);
  EXPECT_EQ(p.lastFrame, 0);
  EXPECT_EQ(p.layer, kAllLayers);
  EXPECT_EQ(p.paletteOption, 4);
  EXPECT_EQ(p.colorCount, 256);
  EXPECT_EQ(p.transparencyMode, 1);
  ASSERT_EQ(document.renders.size(), 1u);
  const RenderRequest& r = document.renders[0];
  EXPECT_EQ(r.format, 2);
  EXPECT_EQ(r.frame, 0);
  EXPECT_EQ(r.layer, kAllLayers);
  EXPECT_EQ(r.bufferSize, 24);
  EXPECT_EQ(r.renderOption, 1);
  EXPECT_EQ(+r.renderLevel, 1.0);
  EXPECT_EQ(r.transparencyMode, 1);
  EXPECT_EQ(document.progress.fractions, (std::vector<float>{0.0f, 0.0f, 0.99f, 1.0f}));
}

TEST_F(BmpFilter, ExportCompression) {
  struct Row {
    int32_t format;
    int32_t compression;
    uint32_t code;
    bool palette;
  };
  // A 1-bit export asked for RLE is written uncompressed.
  const Row rows[] = {{0, 1, 0, true},  {1, 1, 2, true},  {2, 1, 1, true}, {1, 0, 0, true},
                      {7, 1, 0, false}, {8, 1, 0, false}, {6, 1, 0, false}};
  for (const Row& row : rows) {
    FakeDocument document(9, 4);
    std::vector<uint8_t> b = ExportBmp(document, dir_.file("c.bmp"), row.format, row.compression);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(Le32(b, 30), row.code) << row.format;
    EXPECT_EQ(Le32(b, 46), row.palette ? 1u << BufferFormatBits(row.format) : 0u) << row.format;
    EXPECT_EQ(document.paletteRequests.size(), row.palette ? 1u : 0u);
    const uint32_t offset = Le32(b, 10);
    // Encoded data has no length that follows from the dimensions, so the field is held against
    // the bytes really present after the pixel offset.
    EXPECT_EQ(b.size() - offset, Le32(b, 34)) << "image size field of format " << row.format;
    EXPECT_EQ(Le32(b, 2), b.size()) << "file size field of format " << row.format;
    if (row.code != 0) {
      // Encoding reports the rows in the first quarter, then the writing.
      const std::vector<float>& f = document.progress.fractions;
      // One opening report, one for each of the four rows, then three for the writing.
      ASSERT_EQ(f.size(), 1u + 4 + 1 + 1 + 1);
      // The fourth of four rows completes the first quarter, and the next report starts the
      // writing from that same point.
      EXPECT_EQ(f[4], 0.25f);
      EXPECT_EQ(f[5], 0.25f);
      EXPECT_FLOAT_EQ(f[6], 0.25f + 0.71428573f);
      EXPECT_EQ(f[7], 1.0f);
    }
  }
}

TEST_F(BmpFilter, FormatsWithoutBitsAreRefusedWithTheFrameworkStatus) {
  for (int32_t format : {12, 40, -1}) {
    FakeDocument document(4, 4);
    HRESULT hr = S_OK;
    std::vector<uint8_t> b = ExportBmp(document, dir_.file("none.bmp"), format, 0, &hr);
    // The high bit of this status is clear, so a SUCCEEDED test would accept it. The exact value
    // is compared for that reason.
    EXPECT_EQ(hr, static_cast<HRESULT>(0x00030002)) << format;
    EXPECT_TRUE(b.empty());
    // The refusal comes before the document is asked for pixels, and the file stays empty.
    EXPECT_TRUE(document.renders.empty());
  }
}

TEST_F(BmpFilter, ExportFailuresOfTheDocumentAreReturned) {
  FakeDocument palette(4, 4);
  palette.paletteResult = E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  // Format 2 has a palette, so the export reaches the failing palette request. The render failure
  // below uses format 7, which asks for no palette.
  ExportBmp(palette, dir_.file("p.bmp"), 2, 0, &hr);
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  FakeDocument render(4, 4);
  render.renderResult = E_ABORT;
  ExportBmp(render, dir_.file("r.bmp"), 7, 0, &hr);
  EXPECT_EQ(hr, E_ABORT);
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kBmpExport);
  // The null document is reported ahead of the missing file; with a valid document the same
  // unopened exporter returns E_FAIL.
  EXPECT_EQ(exporter->Write(nullptr), E_INVALIDARG);
  EXPECT_EQ(exporter->Write(&render), E_FAIL);  // no file open
  EXPECT_EQ(exporter->Close(), E_FAIL);
}

TEST_F(BmpFilter, ExportDescribesItself) {
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kBmpExport);
  uint32_t caps[12];
  // The filler makes a slot that was not written differ from one set to 0.
  std::fill(std::begin(caps), std::end(caps), 0xDEADBEEF);
  ASSERT_EQ(exporter->GetCapabilities(caps), S_OK);
  // The slots are numbered like the formats: 0 to 2 and 6 to 8 are non-zero, the same numbers that
  // the compression test exports.
  const uint32_t expected[12] = {0x11, 0x11, 0x11, 0, 0, 0, 0x13, 0x31, 0x17, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(caps[i], expected[i]) << i;
  std::vector<SettingValue> s = CopySettings(exporter.get());
  ASSERT_EQ(s.size(), 9u);
  // The default is format 7, the 24-bit one, which goes with a colour count of 0 in slot 2.
  EXPECT_EQ(s[0].integer.value, 7);
  EXPECT_EQ(s[1].integer.value, 1);
  EXPECT_EQ(s[2].integer.value, 0);
  EXPECT_EQ(s[4].type, 3);
  EXPECT_EQ(s[4].real.maximum, 100.0);
  EXPECT_EQ(s[5].integer.value, 4);
  EXPECT_EQ(s[6].integer.value, 1);
  EXPECT_EQ(s[7].real.value, 1.0);
  EXPECT_EQ(s[8].integer.value, 0);
}

}  // namespace
}  // namespace kelv::test
