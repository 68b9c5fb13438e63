// The native document filters through the class factory: record order and indices,
// frame and layer records, the pixel records of every layer, and damaged files.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "tests/file_filters/filter_host.h"

namespace kelv::test {
namespace {

// Exports native documents and checks them twice: as raw bytes, by reading the record directory
// out of the file, and through the import filter. The 64-byte file header is followed by the
// document record, the layer records, then each frame's record with its pixel records, and last
// the directory, which the header points to. Write puts out the records and Close the directory,
// so a file can be read only after Close has succeeded. The write failure tests lower the
// process's file size limit to make writing fail at a chosen byte.
struct Entry {
  uint32_t type, index;
  uint64_t offset;
  uint8_t compression;
};

// Expects a finished file. The entry count is at offset 48 and the directory's 64-bit offset at 56
// and 60, low half first. An entry has 20 bytes, with type at 0, index at 4, offset at 8 and 12
// and compression at 18, so entry 2 starts 40 bytes into the directory.
std::vector<Entry> Directory(const std::vector<uint8_t>& b) {
  std::vector<Entry> entries;
  const uint64_t count = Le32(b, 48);
  const uint64_t at = Le32(b, 56) | (uint64_t{Le32(b, 60)} << 32);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t e = static_cast<size_t>(at + 20 * i);
    entries.push_back({Le32(b, e), Le32(b, e + 4),
                       Le32(b, e + 8) | (uint64_t{Le32(b, e + 12)} << 32), b[e + 18]});
  }
  return entries;
}

// Derives a different value for each field from the seed, so that swapped or shortened fields
// show: seed 2 gives 2, 3, -2, 2000, -14, 5 and 0x7FFF0002. A name of 40 or more characters fills
// the whole array and leaves no terminator.
LayerInfo MakeLayer(const std::u16string& name, int seed) {
  LayerInfo layer;
  std::memset(&layer, 0, sizeof(layer));
  for (size_t i = 0; i < name.size() && i < 40; ++i) layer.name[i] = name[i];
  layer.value80 = seed;
  layer.value84 = seed + 1;
  layer.value88 = static_cast<int16_t>(-seed);
  layer.value90 = seed * 1000;
  layer.value94 = -seed * 7;
  layer.value98 = static_cast<int16_t>(seed + 3);
  layer.value100 = 0x7FFF0000 + seed;
  return layer;
}

class KvdFilter : public testing::Test {
 protected:
  // Runs one exporter from Open to Close and returns the result of Open or Write. Close must give
  // S_OK even when Write has failed.
  HRESULT Export(FakeDocument& document, const std::string& path) {
    ComPtr<IBitmapExportFilter> exporter = NewExporter(kKvdExport);
    std::u16string wide = Wide(path);
    HRESULT hr = exporter->Open(&document, wide.c_str());
    if (FAILED(hr)) return hr;
    hr = exporter->Write(&document);
    EXPECT_EQ(exporter->Close(), S_OK);
    return hr;
  }
  TempDir dir_;
};

TEST_F(KvdFilter, OneFrameOneLayerRecordOrder) {
  FakeDocument document(6, 5);
  const std::string path = dir_.file("one.kvd");
  ASSERT_EQ(Export(document, path), S_OK);
  std::vector<Entry> entries = Directory(ReadBytes(path));
  ASSERT_EQ(entries.size(), 4u);
  // 1 is the document record, 3 a layer, 2 a frame and 4 the pixels of one layer; layers come
  // before frames although their type number is higher.
  const uint32_t types[] = {1, 3, 2, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].type, types[i]) << i;
    EXPECT_EQ(entries[i].index, 0u) << i;
    if (i > 0) {
      EXPECT_GT(entries[i].offset, entries[i - 1].offset);
    }
  }
  EXPECT_EQ(entries[0].offset, 64u);
  EXPECT_EQ(entries[3].compression, 0);  // 120 bytes of pixels: stored as they are
  // The first progress report follows the render and gives the share done before it, 0 of 1; one
  // more report of 1.0 ends the run.
  EXPECT_EQ(document.calls, (std::vector<std::string>{"GetInfo", "GetLayerInfo 0", "GetFrameInfo 0",
                                                      "Render 0 0", "Progress", "Progress"}));
  EXPECT_EQ(document.progress.fractions, (std::vector<float>{0.0f, 1.0f}));
  ASSERT_EQ(document.renders.size(), 1u);
  const RenderRequest& r = document.renders[0];
  EXPECT_EQ(r.format, 8);
  EXPECT_EQ(r.bufferSize, 6 * 4 * 5);
  EXPECT_EQ(r.renderOption, 0);
  EXPECT_EQ(+r.renderLevel, 0.0);
  EXPECT_EQ(r.transparencyMode, 4);
}

TEST_F(KvdFilter, FramesAndLayersRoundTrip) {
  FakeDocument document(20, 10);  // 800 bytes a layer: compressed
  document.info.frameCount = 2;
  document.info.layerCount = 2;
  document.info.flags = 0x11;
  document.info.frameDuration = 0x123456789LL;
  document.info.dpiX = 150;
  document.info.dpiY = 0;
  // The second name has 45 characters, so all 40 places are filled; the file keeps 39 of them, and
  // the last place comes back as 0.
  document.layers = {MakeLayer(u"Background", 1), MakeLayer(std::u16string(45, u'L'), 2)};
  FrameInfo first{}, second{};
  first.duration = 100000000;
  for (int i = 0; i < 40; ++i) first.name[i] = static_cast<WCHAR>(u'a' + i % 26);
  second.duration = 1500000;
  second.name[0] = u'Z';
  document.frames = {first, second};
  const std::string path = dir_.file("two.kvd");
  ASSERT_EQ(Export(document, path), S_OK);

  std::vector<Entry> entries = Directory(ReadBytes(path));
  ASSERT_EQ(entries.size(), 1u + 2 + 2 + 4);
  const uint32_t types[] = {1, 3, 3, 2, 4, 4, 2, 4, 4};
  // Layers and frames count from 0 within their own type. A pixel record's index is frame x layer
  // count + layer, so frame 1, layer 0 has 1 x 2 + 0 = 2.
  const uint32_t indices[] = {0, 0, 1, 0, 0, 1, 1, 2, 3};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, types[i]) << i;
    EXPECT_EQ(entries[i].index, indices[i]) << i;
  }
  EXPECT_EQ(entries[4].compression, 1);
  EXPECT_EQ(document.progress.fractions, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));

  ComPtr<IBitmapImportFilter> importer = NewImporter(kKvdImport);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  int32_t documentClass = 0;
  ASSERT_EQ(importer->GetDocumentClass(&documentClass), S_OK);
  EXPECT_EQ(documentClass, 2);
  DocumentInfo info;
  // A pattern goes in first, so that a field GetInfo leaves alone is not taken for a zero it
  // wrote.
  std::memset(&info, 0xBD, sizeof(info));
  ASSERT_EQ(importer->GetInfo(&info), S_OK);
  EXPECT_EQ(info.format, 8);
  EXPECT_EQ(info.firstFrame, 0);
  EXPECT_EQ(info.frameCount, 2);
  EXPECT_EQ(info.layerCount, 2);
  EXPECT_EQ(info.stride, 80);
  EXPECT_EQ(info.width, 20);
  EXPECT_EQ(info.height, 10);
  EXPECT_EQ(info.paletteColors, 0);
  EXPECT_EQ(info.dpiX, 150);
  EXPECT_EQ(info.dpiY, 0);
  EXPECT_EQ(+info.physicalWidth, 0);
  EXPECT_EQ(+info.physicalHeight, 0);
  EXPECT_EQ(info.one, 1);
  EXPECT_EQ(+info.frameDuration, 0x123456789LL);
  EXPECT_EQ(info.flags, 0x11);
  for (uint8_t z : info.zero) EXPECT_EQ(z, 0);
  std::vector<SettingValue> settings = CopySettings(importer.get());
  ASSERT_EQ(settings.size(), 8u);
  EXPECT_EQ(settings[0].integer.value, 8);
  EXPECT_EQ(settings[1].integer.value, 4);

  FrameInfo frame;
  ASSERT_EQ(importer->GetFrameInfo(0, &frame), S_OK);
  EXPECT_EQ(+frame.duration, 100000000);
  // Frame names keep 31 characters, fewer than the 39 of layer names, and the rest of the array is
  // cleared.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(frame.name[i], first.name[i]) << i;
  for (int i = 31; i < 40; ++i) EXPECT_EQ(frame.name[i], 0) << i;
  ASSERT_EQ(importer->GetFrameInfo(1, &frame), S_OK);
  EXPECT_EQ(+frame.duration, 1000000);  // 1.5 ms is stored as 1 ms
  EXPECT_EQ(frame.name[0], u'Z');
  EXPECT_EQ(importer->GetFrameInfo(2, &frame), E_FAIL);
  EXPECT_EQ(importer->GetFrameInfo(0, nullptr), E_INVALIDARG);

  for (int32_t j = 0; j < 2; ++j) {
    LayerInfo layer;
    ASSERT_EQ(importer->GetLayerInfo(j, &layer), S_OK);
    const LayerInfo& want = document.layers[j];
    for (int i = 0; i < 39; ++i) EXPECT_EQ(layer.name[i], want.name[i]) << i;
    EXPECT_EQ(layer.name[39], 0);
    EXPECT_EQ(+layer.value80, +want.value80);
    EXPECT_EQ(+layer.value84, +want.value84);
    EXPECT_EQ(+layer.value88, +want.value88);
    EXPECT_EQ(+layer.value90, +want.value90);
    EXPECT_EQ(+layer.value94, +want.value94);
    EXPECT_EQ(+layer.value98, +want.value98);
    EXPECT_EQ(+layer.value100, +want.value100);
  }
  LayerInfo layer;
  EXPECT_EQ(importer->GetLayerInfo(2, &layer), E_FAIL);
  EXPECT_EQ(importer->GetLayerInfo(-1, &layer), E_FAIL);
  EXPECT_EQ(importer->GetLayerInfo(0, nullptr), E_FAIL);

  // Every layer of every frame comes back as it was rendered.
  ASSERT_EQ(document.rendered.size(), 4u);
  for (int32_t f = 0; f < 2; ++f) {
    for (int32_t j = 0; j < 2; ++j) {
      GuardedBuffer<uint8_t> buffer(800, 0, 16);
      FakeProgress progress;
      ASSERT_EQ(importer->ReadFrame(&progress, f, j, buffer.data(), 800, nullptr), S_OK);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), document.rendered[f * 2 + j].begin()))
          << f << "/" << j;
      EXPECT_TRUE(buffer.GuardsIntact());
      EXPECT_EQ(progress.script.fractions, (std::vector<float>{1.0f}));
    }
  }
  // A compressed pixel record does not fit a smaller buffer.
  std::vector<uint8_t> small(400);
  FakeProgress progress;
  EXPECT_EQ(importer->ReadFrame(&progress, 0, 0, small.data(), 400, nullptr), E_FAIL);
  EXPECT_EQ(importer->ReadFrame(&progress, 2, 0, small.data(), 400, nullptr), E_FAIL);
  EXPECT_EQ(importer->Close(), S_OK);
}

TEST_F(KvdFilter, StoredPixelRecordReadsPartly) {
  FakeDocument document(4, 4);  // 64 bytes: stored as they are
  const std::string path = dir_.file("small.kvd");
  ASSERT_EQ(Export(document, path), S_OK);
  ComPtr<IBitmapImportFilter> importer = NewImporter(kKvdImport);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  // Half of the 64 stored bytes. A compressed record fails when the buffer is too small, but a
  // stored one fills it with the bytes that fit, here the first two rows of 16.
  GuardedBuffer<uint8_t> buffer(32, 0, 8);
  FakeProgress progress;
  ASSERT_EQ(importer->ReadFrame(&progress, 0, 0, buffer.data(), 32, nullptr), S_OK);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), document.rendered[0].begin()));
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_F(KvdFilter, DamagedFilesAreRefused) {
  FakeDocument document(4, 4);
  const std::string path = dir_.file("good.kvd");
  ASSERT_EQ(Export(document, path), S_OK);
  const std::vector<uint8_t> good = ReadBytes(path);
  for (size_t i = 0; i < 8; ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x01;
    const std::string damaged = dir_.file("sig" + std::to_string(i) + ".kvd");
    WriteBytes(damaged, bad);
    EXPECT_EQ(Import(kKvdImport, damaged).open, E_FAIL) << i;
  }
  // Without a document header record.
  std::vector<uint8_t> noHeader = good;
  const size_t directory = Le32(good, 56);
  noHeader[directory] = 9;  // the first entry's type
  const std::string headless = dir_.file("headless.kvd");
  WriteBytes(headless, noHeader);
  EXPECT_EQ(Import(kKvdImport, headless).open, E_FAIL);
  // A file whose writer never finished.
  std::vector<uint8_t> unfinished(good.begin(), good.begin() + static_cast<long>(directory));
  PutLe32(unfinished, 48, 0);
  PutLe32(unfinished, 56, 0);
  const std::string cut = dir_.file("unfinished.kvd");
  WriteBytes(cut, unfinished);
  EXPECT_EQ(Import(kKvdImport, cut).open, E_FAIL);
}

TEST_F(KvdFilter, ExportStopsOnLayerInfoFailure) {
  FakeDocument document(4, 4);
  document.info.layerCount = 2;
  // An unusual negative value, which shows that Write hands on the document's own result and not a
  // general failure code.
  document.layerInfoResult = -99;
  EXPECT_EQ(Export(document, dir_.file("layer.kvd")), -99);
  EXPECT_TRUE(document.renders.empty());
}

// Holds the process's file size limit at a number of bytes, with the signal that going
// past it raises ignored (a write past the limit then fails), until it goes.
class FileSizeLimit {
 public:
  // Ignores the signal before lowering the limit, as its default action would end the process.
  // Only the soft limit changes; the hard one stays as it was, so that the destructor can raise
  // the soft one again. A size above the hard limit leaves held() false, and the tests then skip.
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), saved_.rlim_max};
    held_ = bytes <= saved_.rlim_max && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // Puts the limit back before the signal handling, so that no write can meet the lowered limit
  // with the old handling in force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool held() const { return held_; }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool held_ = false;
};

// The directory is written by Close; when it cannot be, the file cannot be read back,
// and Close says so.
TEST_F(KvdFilter, CloseReportsTheDirectoryWriteFailure) {
  FakeDocument document(4, 4);
  const std::string path = dir_.file("full.kvd");
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kKvdExport);
  std::u16string wide = Wide(path);
  ASSERT_EQ(exporter->Open(&document, wide.c_str()), S_OK);
  ASSERT_EQ(exporter->Write(&document), S_OK);
  // Taken between Write and Close, when the records are in the file and the directory is not.
  const uint64_t written = std::filesystem::file_size(path);
  {
    // Not a byte more: the directory after the records does not fit.
    FileSizeLimit limit(written);
    // The limit holds for the whole process, so the scope covers just the Close under test and
    // ends before the file is read back.
    if (!limit.held()) GTEST_SKIP() << "cannot lower the file size limit";
    EXPECT_EQ(exporter->Close(), E_FAIL);
  }
  EXPECT_EQ(std::filesystem::file_size(path), written);
  EXPECT_EQ(Import(kKvdImport, path).open, E_FAIL);
  EXPECT_EQ(exporter->Close(), S_OK);  // nothing left to finish

  // The same document with room for its directory closes and reads back.
  FakeDocument again(4, 4);
  ASSERT_EQ(Export(again, path), S_OK);
  EXPECT_EQ(Import(kKvdImport, path).read, S_OK);
}

// Records that cannot be written fail Write, and so does a failed render, whose layer
// would otherwise go into the file empty.
TEST_F(KvdFilter, WriteReportsRecordAndRenderFailures) {
  {
    FakeDocument document(20, 10);
    ComPtr<IBitmapExportFilter> exporter = NewExporter(kKvdExport);
    const std::string path = dir_.file("records.kvd");
    std::u16string wide = Wide(path);
    ASSERT_EQ(exporter->Open(&document, wide.c_str()), S_OK);
    {
      // Room for the file header and the document header record only.
      FileSizeLimit limit(64 + 24 + 44);
      // The limit is 132 bytes: the first record starts at 64 and takes the other 68. The next
      // record, a layer's, then fails before anything is rendered.
      if (!limit.held()) GTEST_SKIP() << "cannot lower the file size limit";
      EXPECT_EQ(exporter->Write(&document), E_FAIL);
    }
    EXPECT_TRUE(document.renders.empty());
  }
  FakeDocument document(4, 4);
  document.info.frameCount = 2;
  document.renderResult = E_ABORT;
  EXPECT_EQ(Export(document, dir_.file("render.kvd")), E_ABORT);
  EXPECT_EQ(document.renders.size(), 1u);
  // There is no report at all, as the first one comes only after a successful render; the second
  // frame is not tried either.
  EXPECT_EQ(document.progress.fractions, (std::vector<float>{}));
}

TEST_F(KvdFilter, ExportNeedsAnOpenFile) {
  FakeDocument document(4, 4);
  ComPtr<IBitmapExportFilter> exporter = NewExporter(kKvdExport);
  EXPECT_EQ(exporter->Write(&document), E_FAIL);
  EXPECT_EQ(exporter->Write(nullptr), E_INVALIDARG);
  // Closing with nothing open is S_OK here, while the JPEG exporter gives E_FAIL.
  EXPECT_EQ(exporter->Close(), S_OK);
  uint32_t caps[12];
  ASSERT_EQ(exporter->GetCapabilities(caps), S_OK);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(caps[i], i == 8 ? 0x34u : 0u) << i;
}

}  // namespace
}  // namespace kelv::test
