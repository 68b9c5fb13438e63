// The JPEG filters through the class factory: the reported formats and settings
// (including the quality from the registry), progress steps, and what the exporter
// writes.
#include "tests/file_filters/filter_host.h"
#include "win32/registry.h"

namespace kelv::test {
namespace {

// Exports pictures to JPEG files in a temporary directory and reads these, or stored fixture
// files, back through the import filter, checking results, settings and raw bytes on the way.
// Export in the test fixture does one whole run on a single exporter: options, Open, Write, Close.
// FakeDocument and FakeProgress record what the filters ask for and report, and the tests compare
// those records afterwards. The registry test needs a process that has not loaded the module yet.
const std::string kFixtures = "../shared/fixtures/jpeg/";

bool HaveFixtures() {
  return std::filesystem::exists(kFixtures);
}

// The first start-of-frame marker: its code and component count.
struct Frame {
  int code = -1;
  int components = 0;
};
// Walks byte by byte from offset 2, just past the start-of-image marker. The component count lies
// nine bytes after the start of the marker, behind 2 marker, 2 length, 1 precision, 2 height and 2
// width bytes, and the loop bound keeps that read inside the data. With no match the code stays
// -1.
Frame FirstFrame(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 10 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      return Frame{jpeg[i + 1], jpeg[i + 9]};
    }
  }
  return Frame{};
}

class JpegFilter : public testing::Test {
 protected:
  // Sets the options before Open and returns the first failure of Open or Write. After a failed
  // Write the file is still closed, and that must give S_OK; after a failed Open, Close is not
  // called.
  HRESULT Export(FakeDocument& document, const std::string& path, int32_t format = 7,
                 int32_t quality = 75, int32_t progressive = 0) {
    ComPtr<IBitmapExportFilter> exporter = NewExporter(kJpgExport);
    SetIntegerOption(exporter.get(), 0, format);
    SetIntegerOption(exporter.get(), 8, quality);
    SetIntegerOption(exporter.get(), 9, progressive);
    std::u16string wide = Wide(path);
    HRESULT hr = exporter->Open(&document, wide.c_str());
    if (FAILED(hr)) return hr;
    hr = exporter->Write(&document);
    EXPECT_EQ(exporter->Close(), S_OK);
    return hr;
  }
  TempDir dir_;
};

TEST_F(JpegFilter, ColourFileSettings) {
  FakeDocument document(8, 8);
  const std::string path = dir_.file("c.jpg");
  ASSERT_EQ(Export(document, path), S_OK);
  ComPtr<IBitmapImportFilter> importer = NewImporter(kJpgImport);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  DocumentInfo info;
  ASSERT_EQ(importer->GetInfo(&info), S_OK);
  EXPECT_EQ(info.format, 7);
  EXPECT_EQ(info.stride, 24);
  EXPECT_EQ(info.paletteColors, 0);
  EXPECT_EQ(info.dpiX, 75);
  EXPECT_EQ(info.dpiY, 75);
  // The exact quotient is 2,709,333.33, so the fraction is dropped. The unary plus makes a
  // temporary, so that EXPECT_EQ refers to a copy and not to the field itself.
  EXPECT_EQ(+info.physicalWidth, 2709333);  // 8 x 25,400,000 x (1 / 75)
  std::vector<SettingValue> s = CopySettings(importer.get());
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0].integer.value, 7);
  EXPECT_EQ(s[1].integer.value, 1);
  EXPECT_EQ(s[8].type, 1);
  EXPECT_EQ(s[8].integer.value, 75);
  EXPECT_EQ(s[8].integer.maximum, 100);
  EXPECT_EQ(s[9].integer.value, 0);
  EXPECT_EQ(s[9].integer.maximum, 1);
  FakeProgress progress;
  std::vector<uint8_t> buffer(24 * 8);
  // A layer other than 0 and a buffer one byte short of 24 x 8 = 192 are refused, but frame 5 of
  // this single picture is accepted: the frame index is not held against a count.
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 1, buffer.data(), 24 * 8, nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 0, buffer.data(), 24 * 8 - 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->ReadFrame(&progress, 5, 0, buffer.data(), 24 * 8, nullptr), S_OK);
}

// A progressive file says so in its settings, so that writing it again keeps it
// progressive.
TEST_F(JpegFilter, ProgressiveFilesSaySo) {
  FakeDocument document(8, 8);
  for (int32_t progressive : {0, 1}) {
    const std::string path = dir_.file("p.jpg");
    ASSERT_EQ(Export(document, path, 7, 75, progressive), S_OK);
    ComPtr<IBitmapImportFilter> importer = NewImporter(kJpgImport);
    std::u16string wide = Wide(path);
    ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
    DocumentInfo info;
    ASSERT_EQ(importer->GetInfo(&info), S_OK);
    EXPECT_EQ(CopySettings(importer.get())[9].integer.value, progressive);
  }
}

// The quality is the file's own where its luminance table is the standard one scaled by
// a quality; a table that tells none gives the host's default from the registry.
TEST_F(JpegFilter, QualityComesFromTheFileOrTheRegistry) {
  // The registry value has to be in place before the module first loads; a module already in the
  // process could hold an older default, and the result would depend on the order of the tests.
  if (GetModuleHandleA(KELV_MODULE_PATH) != nullptr) {
    GTEST_SKIP() << "the module was loaded before this test (run it in its own process)";
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talix\\Kelvane_Main\\Tools\\Import.JPG",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD quality = 90;
  ASSERT_EQ(RegSetValueExA(key, "DefaultQuality", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&quality), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  FakeDocument document(4, 4);
  const std::string path = dir_.file("q.jpg");
  auto importedQuality = [&]() {
    ComPtr<IBitmapImportFilter> importer = NewImporter(kJpgImport);
    std::u16string wide = Wide(path);
    EXPECT_EQ(importer->Open(wide.c_str()), S_OK);
    DocumentInfo info;
    EXPECT_EQ(importer->GetInfo(&info), S_OK);
    return CopySettings(importer.get())[8].integer.value;
  };
  // None of these is 90, the registry value, so a wrong fallback to the default would show as a
  // mismatch.
  for (int32_t written : {30, 95, 100, 1}) {
    ASSERT_EQ(Export(document, path, 7, written), S_OK);
    EXPECT_EQ(importedQuality(), written);
  }
  // One entry of the luminance table changed: no quality makes that table.
  ASSERT_EQ(Export(document, path, 7, 30), S_OK);
  std::vector<uint8_t> bytes = ReadBytes(path);
  // After the FF DB marker come two length bytes and one byte for precision and table number,
  // which puts the first table value at at + 5.
  size_t at = 0;
  while (at + 5 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == 0xDB)) ++at;
  ASSERT_LT(at + 5, bytes.size()) << "a quantisation table";
  bytes[at + 5] = static_cast<uint8_t>(bytes[at + 5] + 1);  // its first value
  WriteBytes(path, bytes);
  EXPECT_EQ(importedQuality(), 90);
}

TEST_F(JpegFilter, GrayFilesGiveOneBytePerPixel) {
  if (!HaveFixtures()) GTEST_SKIP() << "no fixtures";
  Imported in = Import(kJpgImport, kFixtures + "jpeg-decoder/grayscale_square.jpg");
  ASSERT_EQ(in.read, S_OK);
  EXPECT_EQ(in.document.format, 4);
  EXPECT_EQ(in.document.width, 10);
  // Ten one-byte pixels are rounded up to a multiple of 4, which leaves bytes 10 and 11 of each
  // row as padding.
  EXPECT_EQ(in.document.stride, 12);
  EXPECT_TRUE(in.guardIntact);
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(in.pixels[row * 12 + 10], 0xBD) << "row padding is not written";
  }
}

TEST_F(JpegFilter, FilesOfOtherComponentCountsAreNotDescribed) {
  if (!HaveFixtures()) GTEST_SKIP() << "no fixtures";
  Imported in = Import(kJpgImport, kFixtures + "jpeg-decoder/ycck.jpg");
  // Open accepts the file and only GetInfo turns it down; the format is 8 even though that call
  // fails.
  EXPECT_EQ(in.open, S_OK);
  EXPECT_EQ(in.info, E_NOTIMPL);
  EXPECT_EQ(in.document.format, 8);
}

// A 613-byte progressive file whose header claims 49,157 x 27,397 pixels: once made the
// library buffer the whole picture (gigabytes) at Open. It is described without that,
// and no frame is read into a buffer that cannot hold it.
TEST_F(JpegFilter, HugeProgressiveHeaderIsDescribedWithoutBuffering) {
  const std::string file =
      kFixtures + "jpeg-decoder/crashtest/imagetestsuite/6903d4538fd33c8fd0ded32cb30d618e.jpg";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no fixtures";
  ComPtr<IBitmapImportFilter> importer = NewImporter(kJpgImport);
  std::u16string wide = Wide(file);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  DocumentInfo info;
  ASSERT_EQ(importer->GetInfo(&info), S_OK);
  EXPECT_EQ(info.width, 49157);
  EXPECT_EQ(info.height, 27397);
  std::vector<uint8_t> small(4096);
  FakeProgress progress;
  // At three bytes a pixel the picture needs 147,472 x 27,397 = 4,040,290,384 bytes, more than a
  // signed 32-bit number holds. Wrapped to 32 bits that would be negative, and 4096 bytes would
  // look like enough.
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 0, small.data(), 4096, nullptr), E_INVALIDARG);
  EXPECT_EQ(importer->Close(), S_OK);
}

TEST_F(JpegFilter, ProgressSteps) {
  struct Row {
    int32_t height;
    size_t reports;
  };
  // The counts fit one report every height / 100 rows, in whole numbers and at least 1: 1000 rows
  // in steps of 10 give 100, 250 in steps of 2 give 125, and 50 in steps of 1 give 50.
  for (const Row& r : {Row{50, 50}, Row{1000, 100}, Row{250, 125}}) {
    FakeDocument document(8, r.height);
    const std::string path = dir_.file("p.jpg");
    ASSERT_EQ(Export(document, path), S_OK);
    EXPECT_EQ(document.progress.fractions.size(), r.reports) << r.height;
    EXPECT_EQ(document.progress.fractions.back(), 1.0f);
    FakeProgress progress;
    Imported in = Import(kJpgImport, path, &progress);
    ASSERT_EQ(in.read, S_OK);
    EXPECT_EQ(progress.script.fractions.size(), r.reports) << r.height;
    EXPECT_EQ(progress.script.fractions.front(), 0.0f);
  }
}

TEST_F(JpegFilter, ExportAlwaysWritesThreeComponents) {
  FakeDocument document(16, 16);
  const std::string path = dir_.file("a.jpg");
  // Asks for format 8, yet the exporter must still render in format 7 at three bytes a pixel, so
  // the buffer below is 16 x 3 = 48 bytes a row.
  ASSERT_EQ(Export(document, path, 8), S_OK);
  std::vector<uint8_t> jpeg = ReadBytes(path);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  Frame frame = FirstFrame(jpeg);
  EXPECT_EQ(frame.code, 0xC0);
  EXPECT_EQ(frame.components, 3);
  ASSERT_EQ(document.renders.size(), 1u);
  const RenderRequest& r = document.renders[0];
  EXPECT_EQ(r.format, 7);
  EXPECT_EQ(r.layer, kAllLayers);
  EXPECT_EQ(r.bufferSize, 48 * 16);
  EXPECT_EQ(r.renderOption, 0);
  EXPECT_EQ(+r.renderLevel, 0.0);
  EXPECT_EQ(r.transparencyMode, 1);
  EXPECT_TRUE(document.paletteRequests.empty());
  EXPECT_EQ(document.calls.front(), "GetInfo");  // asked at Open as well
}

TEST_F(JpegFilter, ProgressiveAndQuality) {
  FakeDocument document(32, 32);
  const std::string progressive = dir_.file("prog.jpg");
  ASSERT_EQ(Export(document, progressive, 7, 75, 1), S_OK);
  EXPECT_EQ(FirstFrame(ReadBytes(progressive)).code, 0xC2);
  Imported in = Import(kJpgImport, progressive);
  EXPECT_EQ(in.read, S_OK);
  const std::string low = dir_.file("low.jpg");
  const std::string high = dir_.file("high.jpg");
  ASSERT_EQ(Export(document, low, 7, 5), S_OK);
  ASSERT_EQ(Export(document, high, 7, 100), S_OK);
  EXPECT_LT(ReadBytes(low).size(), ReadBytes(high).size());
}

TEST_F(JpegFilter, ExportNeedsAnOpenFile) {
  FakeDocument document(4, 4);
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kJpgExport);
  EXPECT_EQ(exporter->Write(&document), E_FAIL);
  EXPECT_EQ(exporter->Close(), E_FAIL);
  FakeDocument empty(0, 0);
  std::u16string wide = Wide(dir_.file("empty.jpg"));
  // Open does not refuse the empty size, so the failure first shows in Write, and Close still has
  // an open file to finish.
  ASSERT_EQ(exporter->Open(&empty, wide.c_str()), S_OK);
  EXPECT_EQ(exporter->Write(&empty), E_FAIL);  // the library refuses an empty picture
  EXPECT_EQ(exporter->Close(), S_OK);
}

}  // namespace
}  // namespace kelv::test
