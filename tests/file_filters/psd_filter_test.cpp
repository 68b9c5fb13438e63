// The PSD import filter through the module's class factory: its interface answers, the
// shared fixture files (every one reads or is refused cleanly, every layer between guard
// bytes), and damaged files made here.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_filters/filter_host.h"
#include "support/psd_builder.h"

namespace kelv::test {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kPsdImport = 0x12;
// The path is relative, so it depends on the working directory of the test run. The fixture tests
// skip themselves when it does not exist.
const fs::path kFixtures = "../shared/fixtures/psd";

// Holds the filter together with its results, as layers are read later through the same open
// filter. Both statuses start as failures, so a step that was not reached cannot pass for a
// success.
struct Opened {
  ComPtr<IBitmapImportFilter> filter = NewImporter(kPsdImport);
  HRESULT open = E_FAIL;
  HRESULT info = E_FAIL;
  DocumentInfo document{};
};

Opened OpenFile(const std::string& path) {
  Opened o;
  const std::u16string wide = Wide(path);
  o.open = o.filter->Open(reinterpret_cast<LPCWSTR>(wide.c_str()));
  // GetInfo is called just after a successful Open, so a caller that sees S_OK in info knows that
  // both steps worked.
  if (o.open == S_OK) o.info = o.filter->GetInfo(&o.document);
  return o;
}

struct Layer {
  HRESULT hr = E_FAIL;
  std::vector<uint8_t> pixels;
  bool guardsIntact = true;
};

// Reads one layer of frame 0 into a buffer of exactly stride x height bytes with guard bytes on
// both sides, which reveal a write outside it. The document must have been described first,
// because the size comes from its info. The palette is passed when the info reports palette
// colours, and its guards are checked either way.
Layer ReadLayer(Opened& o, int32_t layer, IProgressSink* progress = nullptr) {
  Layer l;
  const size_t bytes = size_t(o.document.stride) * size_t(o.document.height);
  GuardedBuffer<uint8_t> buffer(bytes, 64, 64);
  GuardedBuffer<uint8_t> palette(256 * 4, 16, 16);
  l.hr = o.filter->ReadFrame(progress, 0, layer, buffer.data(), static_cast<int32_t>(bytes),
                             o.document.paletteColors ? palette.data() : nullptr);
  l.pixels = buffer.Contents();
  l.guardsIntact = buffer.GuardsIntact() && palette.GuardsIntact();
  return l;
}

// Collects .psd and .psb files from all subfolders. The extension match is case-sensitive and the
// order of the result is unspecified.
std::vector<fs::path> FixtureFiles() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(kFixtures)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".psd" || ext == ".psb")) files.push_back(e.path());
  }
  return files;
}

// The header fields that decide whether a file is read.
struct HeaderFields {
  uint16_t version, channels, depth, mode;
};
// Reads the big-endian header fields directly, so the expected outcome does not rest on the filter
// under test. A file shorter than the 26-byte header gives all zeros; its version 0 then counts as
// one that Open must refuse. The lambda is not called before the size is known to be enough.
HeaderFields HeaderOf(const fs::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path.string());
  auto be16 = [&](size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); };
  return b.size() < 26 ? HeaderFields{} : HeaderFields{be16(4), be16(12), be16(22), be16(24)};
}

TEST(PsdFixtures, EveryFileReadsOrIsRefusedCleanly) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << kFixtures << " is not there";
  int layersRead = 0;
  for (const fs::path& file : FixtureFiles()) {
    const HeaderFields h = HeaderOf(file);
    Opened o = OpenFile(file.string());
    // Version 1 is the plain PSD format; the large-document .psb files carry version 2.
    if (h.version != 1) {
      EXPECT_EQ(o.open, E_FAIL) << file;
      continue;
    }
    ASSERT_EQ(o.open, S_OK) << file;
    // At 8 bits the modes 1 to 4 are readable (grayscale, indexed, RGB, CMYK); at 16 bits indexed
    // drops out. Other combinations still open, but GetInfo must answer E_NOTIMPL for them.
    const bool readable = (h.depth == 8 && h.mode >= 1 && h.mode <= 4) ||
                          (h.depth == 16 && (h.mode == 1 || h.mode == 3 || h.mode == 4));
    EXPECT_EQ(o.info, readable ? S_OK : E_NOTIMPL) << file;
    if (o.info != S_OK) continue;
    for (int32_t l = 0; l < o.document.layerCount; ++l) {
      const Layer layer = ReadLayer(o, l);
      EXPECT_EQ(layer.hr, S_OK) << file << " layer " << l;
      EXPECT_TRUE(layer.guardsIntact) << file << " layer " << l;
      ++layersRead;
    }
    EXPECT_EQ(o.filter->Close(), S_OK);
  }
  // Guards against an empty pass: with no fixtures found, or nearly all refused, the loop above
  // would have little to check and still succeed.
  EXPECT_GT(layersRead, 100);
}

// A file without layers is reported as having one, as 0layers.psd shows. An empty list of names
// means that the names of that file are not checked, not that it has none.
TEST(PsdFixtures, NamesAndLayerCounts) {
  if (!fs::exists(kFixtures)) GTEST_SKIP() << kFixtures << " is not there";
  struct Case {
    const char* file;
    int32_t layers;
    int32_t format;
    std::vector<std::u16string> names;
  };
  const std::vector<Case> cases = {
      {"chinedufn-psd/visibility.psd", 2, 8, {u"invisible", u"visible"}},
      {"chinedufn-psd/green-chinese-layer-name-1x1.psd", 1, 8, {u"\u5706\u89d2\u77e9\u5f62"}},
      {"psd-tools/0layers.psd", 1, 8, {}},
      {"psd-tools/colormodes/4x4_16bit_rgb.psd", 1, 9, {}},
      {"psd-tools/colormodes/4x4_8bit_index_color.psd", 1, 2, {}},
      {"psd-tools/clipping-mask.psd", 9, 8, {}},
  };
  for (const Case& c : cases) {
    Opened o = OpenFile((kFixtures / c.file).string());
    ASSERT_EQ(o.info, S_OK) << c.file;
    EXPECT_EQ(o.document.layerCount, c.layers) << c.file;
    EXPECT_EQ(o.document.format, c.format) << c.file;
    for (size_t i = 0; i < c.names.size(); ++i) {
      LayerInfo info{};
      EXPECT_EQ(o.filter->GetLayerInfo(static_cast<int32_t>(i), &info), S_OK) << c.file;
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), c.names[i])
          << c.file << " layer " << i;
    }
  }
}

// A 2 x 1 RGB file with one opaque red layer and a merged image.
PsdSpec SmallFile() {
  PsdSpec spec;
  spec.width = 2;
  spec.height = 1;
  PsdLayerSpec l;
  l.bottom = 1;
  l.right = 2;
  l.name = "red";
  // Channels 0, 1 and 2 are red, green and blue. There is no transparency channel (-1 in PSD), so
  // the filter has to supply the opaque alpha itself.
  for (int16_t id = 0; id < 3; ++id) {
    l.channels.push_back(PsdChannelSpec{id, 0, SolidPlane(1, 2, id == 0 ? 255 : 0), 0});
  }
  spec.layers = {l};
  return spec;
}

TEST(PsdFilter, InterfaceAnswers) {
  TempDir dir;
  const std::string path = dir.file("small.psd");
  WriteBytes(path, BuildPsd(SmallFile()));
  ComPtr<IBitmapImportFilter> bare = NewImporter(kPsdImport);
  CLSID counterpart{};
  EXPECT_EQ(bare->GetCounterpart(&counterpart), E_FAIL);
  EXPECT_EQ(bare->Open(nullptr), E_INVALIDARG);
  const std::u16string missing = Wide(dir.file("missing.psd"));
  EXPECT_EQ(bare->Open(reinterpret_cast<LPCWSTR>(missing.c_str())), E_FAIL);

  Opened o = OpenFile(path);
  ASSERT_EQ(o.info, S_OK);
  int32_t documentClass = 0;
  EXPECT_EQ(o.filter->GetDocumentClass(&documentClass), S_OK);
  EXPECT_EQ(documentClass, 1);
  EXPECT_EQ(o.filter->GetInfo(nullptr), E_INVALIDARG);
  EXPECT_EQ(o.document.format, kBufferBGRA32);
  EXPECT_EQ(o.document.layerCount, 1);
  EXPECT_EQ(o.document.frameCount, 1);
  EXPECT_EQ(o.document.paletteColors, 256);
  EXPECT_EQ(o.document.dpiX, 75);
  EXPECT_EQ(o.document.one, 1);
  FrameInfo frame{};
  EXPECT_EQ(o.filter->GetFrameInfo(0, &frame), S_OK);
  EXPECT_EQ(frame.duration, 100000000);
  LayerInfo layer{};
  EXPECT_EQ(o.filter->GetLayerInfo(0, &layer), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(layer.name)), u"red");
  EXPECT_EQ(layer.value84, 10);
  EXPECT_EQ(o.filter->GetLayerInfo(1, &layer), E_NOTIMPL);

  uint8_t pixels[8];
  EXPECT_EQ(o.filter->ReadFrame(nullptr, 0, 0, nullptr, 8, nullptr), E_INVALIDARG);
  // The 2 x 1 picture needs 2 x 4 = 8 bytes, so a size of 7 must be refused before anything is
  // written.
  EXPECT_EQ(o.filter->ReadFrame(nullptr, 0, 0, pixels, 7, nullptr), E_INVALIDARG);
  EXPECT_EQ(o.filter->ReadFrame(nullptr, 1, 0, pixels, 8, nullptr), E_FAIL);
  const Layer red = ReadLayer(o, 0);
  EXPECT_EQ(red.hr, S_OK);
  EXPECT_EQ(red.pixels, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));
  // A layer index past the end leaves a zeroed picture; its status is not checked here.
  EXPECT_EQ(ReadLayer(o, 5).pixels, std::vector<uint8_t>(8, 0));

  FakeProgress cancel;
  // Cancelling at the first report makes the read fail. The read after it succeeds on the same
  // filter, so a cancelled read must not spoil its state. That second read reports three equal
  // steps, in line with the layer's three channels.
  cancel.script.cancelAt = 0;
  EXPECT_EQ(ReadLayer(o, 0, &cancel).hr, E_FAIL);
  FakeProgress watch;
  EXPECT_EQ(ReadLayer(o, 0, &watch).hr, S_OK);
  EXPECT_EQ(watch.script.fractions, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
}

TEST(PsdFilter, IndexedFilesFillThePalette) {
  PsdSpec spec;
  spec.mode = 2;
  spec.channels = 1;
  spec.width = 2;
  // The colour table of an indexed PSD is planar: 256 reds, then 256 greens, then 256 blues. Entry
  // 1 is thus spread over offsets 1, 257 and 513, and it must come out as 30, 20, 10, 255 at bytes
  // 4 to 7 of the palette.
  spec.colorModeData.assign(768, 0);
  spec.colorModeData[1] = 10;        // red of entry 1
  spec.colorModeData[256 + 1] = 20;  // green
  spec.colorModeData[512 + 1] = 30;  // blue
  // Without a layer section the merged image is the source of the pixels, here the indices 1 and
  // 0.
  spec.withLayerSection = false;
  spec.merged = {1, 0};
  TempDir dir;
  WriteBytes(dir.file("i.psd"), BuildPsd(spec));
  Opened o = OpenFile(dir.file("i.psd"));
  ASSERT_EQ(o.info, S_OK);
  EXPECT_EQ(o.document.format, kBuffer8Bit);
  std::vector<uint8_t> palette(1024, 0xBD);
  uint8_t pixels[4] = {9, 9, 9, 9};
  ASSERT_EQ(o.filter->ReadFrame(nullptr, 0, 0, pixels, 4, palette.data()), S_OK);
  // The row has two pixels and a 4-byte buffer; the last two bytes are padding and are not
  // compared.
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 2), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(palette.begin() + 4, palette.begin() + 8),
            (std::vector<uint8_t>{30, 20, 10, 255}));
}

// Cuts the file at each possible length. Below 26 bytes the header is incomplete and Open must
// fail. From 26 on the header alone is enough for GetInfo, so the later sections may be missing or
// broken off. Reading a layer may then succeed or fail, but must not write outside the buffer.
TEST(PsdFilter, TruncatedAndHostileFilesGiveAClearStatus) {
  const std::vector<uint8_t> full = BuildPsd(SmallFile());
  TempDir dir;
  const std::string path = dir.file("cut.psd");
  for (size_t cut = 0; cut < full.size(); ++cut) {
    WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut)));
    Opened o = OpenFile(path);
    if (cut < 26) {
      EXPECT_EQ(o.open, E_FAIL) << cut;
      continue;
    }
    ASSERT_EQ(o.info, S_OK) << cut;
    for (int32_t l = 0; l < o.document.layerCount; ++l) {
      const Layer layer = ReadLayer(o, l);
      EXPECT_TRUE(layer.hr == S_OK || layer.hr == E_FAIL) << cut;
      EXPECT_TRUE(layer.guardsIntact) << cut;
    }
  }
  // A layer count far beyond the file keeps the layers that are there.
  PsdSpec many = SmallFile();
  // The file claims 32767 layers and contains one. The count must not be taken at its word, and
  // the first layer must still read as the two red pixels.
  many.countOverride = 32767;
  WriteBytes(path, BuildPsd(many));
  Opened o = OpenFile(path);
  ASSERT_EQ(o.info, S_OK);
  EXPECT_EQ(ReadLayer(o, 0).pixels, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));
}

}  // namespace
}  // namespace kelv::test
