// Every file filter pair through the module's class factory: a round trip of each
// buffer format it offers, truncated inputs, unwritable destinations, cancellation by
// a negative progress answer, and the settings and records it reports.
#include <algorithm>
#include <cstdlib>

#include "tests/file_filters/filter_host.h"

namespace kelv::test {
namespace {

// One row of the table below; every parameterised test in this fixture runs once for it. An option
// of 0 can stand for none because index 0 is the Format record, which has its own field.
struct FormatCase {
  const char* name;
  uint8_t importer;
  uint8_t exporter;
  const char* extension;
  int32_t format;  // the export's Format setting
  int32_t option;  // index of a format setting to set (0: none)
  int32_t optionValue;
  int32_t importFormat;  // what the importer reports
  bool lossy;
  bool truncatedFails;   // a truncated file must fail somewhere
  HRESULT exportCancel;  // Write's answer when the first progress call cancels
  HRESULT importCancel;  // ReadFrame's answer when the first progress call cancels
  HRESULT lateCancel;    // Write's answer when the third progress call cancels
};

// The cancel columns record how far the sink's own answer travels. A first-call cancel comes back
// as -7 from BMP, PNG and kvd exports but as E_FAIL from JPEG; PNG imports turn it into E_FAIL,
// and the RLE bitmaps do so only when the third call cancels. In each row format and importFormat
// agree, which RoundTrip relies on when it compares buffers.
const FormatCase kCases[] = {
    {"bmp_1bit", kBmpImport, kBmpExport, "bmp", 0, 0, 0, 0, false, true, -7, -7, -7},
    {"bmp_4bit", kBmpImport, kBmpExport, "bmp", 1, 0, 0, 1, false, true, -7, -7, -7},
    {"bmp_4bit_rle", kBmpImport, kBmpExport, "bmp", 1, 8, 1, 1, false, true, -7, -7, E_FAIL},
    {"bmp_8bit", kBmpImport, kBmpExport, "bmp", 2, 0, 0, 2, false, true, -7, -7, -7},
    {"bmp_8bit_rle", kBmpImport, kBmpExport, "bmp", 2, 8, 1, 2, false, true, -7, -7, E_FAIL},
    {"bmp_555", kBmpImport, kBmpExport, "bmp", 6, 0, 0, 6, false, true, -7, -7, -7},
    {"bmp_24bit", kBmpImport, kBmpExport, "bmp", 7, 0, 0, 7, false, true, -7, -7, -7},
    {"bmp_32bit", kBmpImport, kBmpExport, "bmp", 8, 0, 0, 8, false, true, -7, -7, -7},
    {"png_1bit", kPngImport, kPngExport, "png", 0, 0, 0, 0, false, true, -7, E_FAIL, -7},
    {"png_4bit", kPngImport, kPngExport, "png", 1, 0, 0, 1, false, true, -7, E_FAIL, -7},
    {"png_8bit", kPngImport, kPngExport, "png", 2, 0, 0, 2, false, true, -7, E_FAIL, -7},
    {"png_24bit", kPngImport, kPngExport, "png", 7, 0, 0, 7, false, true, -7, E_FAIL, -7},
    {"png_32bit", kPngImport, kPngExport, "png", 8, 0, 0, 8, false, true, -7, E_FAIL, -7},
    {"png_64bit", kPngImport, kPngExport, "png", 9, 0, 0, 9, false, true, -7, E_FAIL, -7},
    {"png_32bit_interlaced", kPngImport, kPngExport, "png", 8, 8, 1, 8, false, true, -7, E_FAIL,
     -7},
    {"png_4bit_interlaced", kPngImport, kPngExport, "png", 1, 8, 1, 1, false, true, -7, E_FAIL, -7},
    {"jpeg", kJpgImport, kJpgExport, "jpg", 7, 0, 0, 7, true, false, E_FAIL, E_FAIL, E_FAIL},
    {"jpeg_progressive", kJpgImport, kJpgExport, "jpg", 7, 9, 1, 7, true, false, E_FAIL, E_FAIL,
     E_FAIL},
    {"kvd", kKvdImport, kKvdExport, "kvd", 8, 0, 0, 8, false, true, -7, -7, -7},
};

class FilterConformance : public testing::TestWithParam<FormatCase> {
 protected:
  // Exports the fake picture with the case's settings; returns Write's result.
  HRESULT Export(FakeDocument& document, const std::string& path) {
    // The settings go in before Open. SetIntegerOption asserts inside its own function, so a
    // failed setting marks the test as failed but the export still goes on.
    const FormatCase& c = GetParam();
    ComPtr<IBitmapExportFilter> exporter = NewExporter(c.exporter);
    if (!exporter) return E_FAIL;
    SetIntegerOption(exporter.get(), 0, c.format);
    // As a host's format page would: as many colours as the indexed format holds.
    if (c.format <= 2) SetIntegerOption(exporter.get(), 2, 1 << BufferFormatBits(c.format));
    if (c.option != 0)
      SetIntegerOption(exporter.get(), static_cast<uint32_t>(c.option), c.optionValue);
    std::u16string wide = Wide(path);
    HRESULT hr = exporter->Open(&document, wide.c_str());
    // An exporter that failed to open is not closed.
    if (FAILED(hr)) return hr;
    hr = exporter->Write(&document);
    // Close has to succeed even after Write failed or was cancelled. The caller gets Write's
    // result, not this one.
    EXPECT_EQ(exporter->Close(), S_OK);
    return hr;
  }
  TempDir dir_;
};

// Bytes of a row that hold pixels, without the padding up to the stride. At 13 pixels, 1 bit each
// gives (13 + 7) / 8 = 2, 4 bits (52 + 7) / 8 = 7, and 24 bits (312 + 7) / 8 = 39.
size_t RowBytes(int32_t format, int32_t width) {
  return (BufferFormatBits(format) * static_cast<uint32_t>(width) + 7) / 8;
}

TEST_P(FilterConformance, RoundTrip) {
  const FormatCase& c = GetParam();
  // Thirteen pixels end in the middle of a byte at 1 and 4 bits, so the handling of a partly used
  // last byte is tested too.
  FakeDocument document(13, 7);
  const std::string path = dir_.file(std::string("picture.") + c.extension);
  ASSERT_EQ(Export(document, path), S_OK);
  ASSERT_FALSE(document.rendered.empty());
  ASSERT_FALSE(document.progress.fractions.empty());
  EXPECT_NEAR(document.progress.fractions.back(), 1.0f, 1e-6);

  FakeProgress progress;
  Imported in = Import(c.importer, path, &progress);
  ASSERT_EQ(in.open, S_OK);
  ASSERT_EQ(in.info, S_OK);
  ASSERT_EQ(in.read, S_OK);
  EXPECT_TRUE(in.guardIntact);
  EXPECT_EQ(in.document.format, c.importFormat);
  EXPECT_EQ(in.document.width, 13);
  EXPECT_EQ(in.document.height, 7);
  EXPECT_EQ(in.document.frameCount, 1);
  EXPECT_EQ(in.document.layerCount, 1);
  EXPECT_EQ(in.document.one, 1);
  EXPECT_EQ(in.document.stride,
            static_cast<int32_t>(BufferStride(BufferFormatBits(c.importFormat), 13)));
  ASSERT_FALSE(progress.script.fractions.empty());
  // The JPEG import's last report is for the last row's start.
  EXPECT_NEAR(progress.script.fractions.back(), 1.0f, c.importer == kJpgImport ? 0.15 : 1e-6);

  // The reference is the buffer the document last rendered for the exporter, in the same format,
  // stride and row order as the imported one. No conversion is needed before comparing.
  const std::vector<uint8_t>& expected = document.rendered.back();
  const size_t stride = static_cast<size_t>(in.document.stride);
  const size_t rowBytes = RowBytes(c.importFormat, 13);
  if (c.lossy) {
    long total = 0;
    int worst = 0;
    for (size_t row = 0; row < 7; ++row) {
      // Differences are taken per byte, not per pixel. For the JPEG rows that is 7 * 39 = 273
      // bytes, so the total must stay below 1638. The average catches a general drift, the worst
      // value a single badly wrong spot.
      for (size_t i = 0; i < rowBytes; ++i) {
        int d = std::abs(int(in.pixels[row * stride + i]) - int(expected[row * stride + i]));
        total += d;
        worst = std::max(worst, d);
      }
    }
    EXPECT_LT(double(total) / double(7 * rowBytes), 6.0);
    EXPECT_LT(worst, 64);
  } else {
    // Bits past the last pixel of a row are nobody's: compare pixels only.
    const uint32_t bits = BufferFormatBits(c.importFormat) * 13;
    // Keeps the used high bits of the last byte. At 1 bit, 13 % 8 = 5 gives 0xFF << 3, cut to
    // 0xF8; at 4 bits, 52 % 8 = 4 gives 0xF0; at 24 bits the row ends on a byte and the mask is
    // 0xFF.
    const uint8_t lastMask = bits % 8 == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - bits % 8));
    for (size_t row = 0; row < 7; ++row) {
      std::vector<uint8_t> got(in.pixels.begin() + row * stride,
                               in.pixels.begin() + row * stride + rowBytes);
      std::vector<uint8_t> want(expected.begin() + row * stride,
                                expected.begin() + row * stride + rowBytes);
      got.back() &= lastMask;
      want.back() &= lastMask;
      EXPECT_EQ(got, want) << "row " << row;
    }
  }
  if (c.importFormat <= 2) {
    const int colors = 1 << BufferFormatBits(c.importFormat);
    // Formats 0 to 2 are the indexed ones and must report full palettes of 2, 16 or 256 colours,
    // the number Export asked for in setting 2. Three bytes of an entry are compared; the fourth
    // is left out.
    ASSERT_EQ(in.document.paletteColors, colors);
    for (int i = 0; i < colors; ++i) {
      uint8_t entry[4];
      PaletteEntry(i, entry);
      EXPECT_EQ(in.palette[4 * i], entry[0]) << i;
      EXPECT_EQ(in.palette[4 * i + 1], entry[1]) << i;
      EXPECT_EQ(in.palette[4 * i + 2], entry[2]) << i;
    }
  }
}

TEST_P(FilterConformance, ImportFillsTheCounterpartsSettings) {
  const FormatCase& c = GetParam();
  FakeDocument document(5, 4);
  const std::string path = dir_.file(std::string("settings.") + c.extension);
  ASSERT_EQ(Export(document, path), S_OK);
  ComPtr<IBitmapImportFilter> importer = NewImporter(c.importer);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  DocumentInfo info;
  ASSERT_EQ(importer->GetInfo(&info), S_OK);
  std::vector<SettingValue> read = CopySettings(importer.get());
  // Stops the test here if the array is shorter than the fixed indices read below.
  ASSERT_GE(read.size(), 8u);
  EXPECT_EQ(read[0].integer.value, c.importFormat);
  // Records 6 and 7 don't depend on the case: an integer 1 and a record of type 3 holding 1.0.
  EXPECT_EQ(read[6].integer.value, 1);
  EXPECT_EQ(read[7].type, 3);
  EXPECT_EQ(read[7].real.value, 1.0);
  // JPEG is left out, so nothing is claimed about what its importer reports for the encoding
  // choice.
  if (c.option != 0 && c.importer != kJpgImport) {
    EXPECT_EQ(read[static_cast<size_t>(c.option)].integer.value, c.optionValue);
  }
  // The counterpart takes the array as it is.
  CLSID counterpart{};
  ASSERT_EQ(importer->GetCounterpart(&counterpart), S_OK);
  EXPECT_EQ(counterpart, PluginClsid(c.exporter));
  ComPtr<IBitmapExportFilter> exporter = NewExporter(c.exporter);
  // ApplySettings refuses an array of the wrong length, as ApplySettingsChecksTheCount shows.
  // Success here therefore also means that importer and exporter agree on the number of records.
  EXPECT_EQ(exporter->ApplySettings(read.data(), static_cast<int32_t>(read.size()), 0), S_OK);
  EXPECT_EQ(importer->Close(), S_OK);
}

TEST_P(FilterConformance, TruncatedFilesAreRefusedCleanly) {
  const FormatCase& c = GetParam();
  FakeDocument document(40, 30);
  const std::string path = dir_.file(std::string("whole.") + c.extension);
  ASSERT_EQ(Export(document, path), S_OK);
  const std::vector<uint8_t> whole = ReadBytes(path);
  for (size_t keep :
       {whole.size() * 3 / 4, whole.size() / 2, size_t{60}, size_t{20}, size_t{8}, size_t{0}}) {
    // A small file may be no longer than one of the fixed lengths, and then nothing would be cut
    // off.
    if (keep >= whole.size()) continue;
    const std::string cut = dir_.file("cut_" + std::to_string(keep) + "." + c.extension);
    WriteBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + keep));
    Imported in = Import(c.importer, cut);
    // Checked even for the formats that may accept a cut file: whatever is decoded has to stay
    // within the buffers.
    EXPECT_TRUE(in.guardIntact) << keep;
    if (c.truncatedFails) {
      // Import stops at the first step that fails and leaves the later results at E_FAIL, so a
      // step that was not reached counts as failed as well.
      const bool failed = FAILED(in.open) || FAILED(in.info) || FAILED(in.read);
      EXPECT_TRUE(failed) << "kept " << keep << " of " << whole.size();
    }
  }
}

TEST_P(FilterConformance, UnwritableDestinationFailsOpen) {
  const FormatCase& c = GetParam();
  FakeDocument document(4, 4);
  ComPtr<IBitmapExportFilter> exporter = NewExporter(c.exporter);
  // The folders are missing too, so the file can't be created by just opening it for writing.
  std::u16string missing = Wide(dir_.file("no/such/folder/file.") + c.extension);
  EXPECT_EQ(exporter->Open(&document, missing.c_str()), E_FAIL);
  std::u16string folder = Wide(dir_.file(""));
  // An existing folder as the destination has to fail like a missing one. The same exporter
  // answers all three calls, so a failed Open must leave it usable for the next.
  EXPECT_EQ(exporter->Open(&document, folder.c_str()), E_FAIL);
  EXPECT_EQ(exporter->Open(&document, nullptr), E_INVALIDARG);
  ComPtr<IBitmapImportFilter> importer = NewImporter(c.importer);
  EXPECT_EQ(importer->Open(nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->Open(missing.c_str()), E_FAIL);
}

TEST_P(FilterConformance, NegativeProgressCancelsExport) {
  const FormatCase& c = GetParam();
  FakeDocument document(9, 9);
  document.progress.cancelAt = 0;
  EXPECT_EQ(Export(document, dir_.file(std::string("cancel.") + c.extension)), c.exportCancel);
  // One logged fraction means that the export made no further progress call after the refusal.
  EXPECT_EQ(document.progress.fractions.size(), 1u);
  FakeDocument later(9, 9);
  // The check below needs a third progress call, so the kvd document gets two frames and two
  // layers.
  if (c.importer == kKvdImport) later.info.frameCount = later.info.layerCount = 2;
  // Numbered from 0, so this is the third call.
  later.progress.cancelAt = 2;
  EXPECT_EQ(Export(later, dir_.file(std::string("later.") + c.extension)), c.lateCancel);
  EXPECT_EQ(later.progress.fractions.size(), 3u);
}

TEST_P(FilterConformance, NegativeProgressCancelsImport) {
  const FormatCase& c = GetParam();
  FakeDocument document(9, 9);
  const std::string path = dir_.file(std::string("read.") + c.extension);
  ASSERT_EQ(Export(document, path), S_OK);
  FakeProgress progress;
  progress.script.cancelAt = 0;
  Imported in = Import(c.importer, path, &progress);
  EXPECT_EQ(in.read, c.importCancel);
  // The import too must stop asking once it was told to cancel.
  EXPECT_EQ(progress.script.fractions.size(), 1u);
}

TEST_P(FilterConformance, ApplySettingsChecksTheCount) {
  const FormatCase& c = GetParam();
  ComPtr<IBitmapExportFilter> exporter = NewExporter(c.exporter);
  std::vector<SettingValue> values = CopySettings(exporter.get());
  const int32_t count = static_cast<int32_t>(values.size());
  std::vector<SettingValue> changed = values;
  // The extra record makes the call with count + 1 stay within the array.
  changed.push_back(values[0]);
  // A value that differs from the current one, so that a refused call which still copied something
  // would show.
  changed[0].integer.value = 99;
  EXPECT_EQ(exporter->ApplySettings(changed.data(), count + 1, 0), E_FAIL);
  EXPECT_EQ(exporter->ApplySettings(changed.data(), count - 1, 0), E_FAIL);
  // Both refused calls must leave the exporter's settings as they were.
  EXPECT_EQ(CopySettings(exporter.get())[0].integer.value, values[0].integer.value);
  EXPECT_EQ(exporter->ApplySettings(changed.data(), count, 0), S_OK);
  // With the right count 99 is stored as given, though no format in the table has that number; the
  // length is what gets checked here.
  EXPECT_EQ(CopySettings(exporter.get())[0].integer.value, 99);
}

TEST_P(FilterConformance, ReadFrameWantsABuffer) {
  const FormatCase& c = GetParam();
  FakeDocument document(3, 3);
  const std::string path = dir_.file(std::string("tiny.") + c.extension);
  ASSERT_EQ(Export(document, path), S_OK);
  ComPtr<IBitmapImportFilter> importer = NewImporter(c.importer);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  FakeProgress progress;
  // The size is plausible and the file is open, so only the null buffer can be the reason for the
  // refusal.
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 0, nullptr, 100, nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->GetInfo(nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->GetDocumentClass(nullptr), E_INVALIDARG);
  int32_t documentClass = 0;
  EXPECT_EQ(importer->GetDocumentClass(&documentClass), S_OK);
  EXPECT_EQ(documentClass, 1);
  FrameInfo frame;
  // Filled with a pattern first, so that a field the filter leaves unwritten doesn't pass for a
  // zero or a default.
  std::memset(&frame, 0xBD, sizeof(frame));
  EXPECT_EQ(importer->GetFrameInfo(0, &frame), S_OK);
  // The same number as FakeDocument's default frameDuration.
  EXPECT_EQ(frame.duration, 100000000);
  if (c.importer != kKvdImport) {
    LayerInfo layer;
    std::memset(&layer, 0xBD, sizeof(layer));
    // The call reports E_NOTIMPL and still has to fill the record with defaults. A caller that
    // ignores the result gets an empty name and usable numbers instead of the 0xBD pattern.
    EXPECT_EQ(importer->GetLayerInfo(0, &layer), E_NOTIMPL);
    EXPECT_EQ(layer.name[0], 0);
    // The unary plus hands EXPECT_EQ a value instead of a reference into the record.
    EXPECT_EQ(+layer.value80, 1);
    EXPECT_EQ(+layer.value84, 10);
    EXPECT_EQ(+layer.value88, -1);
    EXPECT_EQ(+layer.value90, 0);
    EXPECT_EQ(+layer.value94, 0);
    EXPECT_EQ(+layer.value98, 0);
    EXPECT_EQ(+layer.value100, 0);
  }
  EXPECT_EQ(importer->Close(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Formats, FilterConformance, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelv::test
