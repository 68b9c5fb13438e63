// The export driver: the document source as filters call it, the settings an exporter
// writes with, and writing files that are never left half-written.
#include "host/export_driver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "host/fake_file_filters.h"
#include "host/filter_path.h"
#include "support/guarded_buffer.h"
#include "support/run_command.h"

namespace kelv::host {
namespace {

using test::FakeExportFilter;

// Builds a 5 x 3 picture in which position can be read from colour: on the opaque bottom layer
// blue grows with x and red with y, so a flipped or shifted row changes values the tests compare.
// The top layer is clear but for one opaque green pixel at the bottom right. Several tests depend
// on the exact size, for example on 20 bytes a row at 4 bytes a pixel.
Document TwoLayerDocument() {
  Document d;
  d.width = 5;
  d.height = 3;
  d.dpiX = 96;
  // Zero means no resolution. The source is expected to report 75 here while 96 passes through for
  // the other axis, so one document covers both paths.
  d.dpiY = 0;
  d.layers.resize(2);
  d.layers[1].name = u"top";
  d.layers[1].field94 = 42;
  Frame& f = d.AddFrame(70000000);
  f.name = u"only";
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      f.layers[0].at(x, y) = Pixel64{Widen(static_cast<uint8_t>(x * 50)), 0,
                                     Widen(static_cast<uint8_t>(y * 100)), 65535};
    }
  }
  f.layers[1].at(4, 2) = Pixel64{0, 65535, 0, 65535};
  // Full green with alpha 0: if the colour of a clear pixel leaked into a flattened rendering, the
  // top left would come out green instead of white.
  f.layers[1].at(0, 0) = Pixel64{0, 65535, 0, 0};
  return d;
}

// Lists a folder without its dot entries. The names are sorted because readdir promises no order
// and the tests compare whole vectors. A folder that cannot be opened gives an empty list, the
// same as an empty folder.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as an empty string, so callers have to compare content or
// size; there is no separate error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocumentSource, InformationFramesAndLayers) {
  Document d = TwoLayerDocument();
  d.AddFrame(30000000);
  DocumentSource source(d);
  DocumentInfo info;
  // Filling the record with a non-zero pattern first makes a field that GetInfo forgets to write
  // show up, above all those that must be zero.
  std::memset(&info, 0xBD, sizeof(info));
  ASSERT_EQ(source.GetInfo(&info), S_OK);
  EXPECT_EQ(info.format, kBufferBGRA64);
  EXPECT_EQ(info.frameCount, 2);
  EXPECT_EQ(info.layerCount, 2);
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.stride, 40);
  EXPECT_EQ(info.dpiX, 96);
  EXPECT_EQ(info.dpiY, 75);
  // The division comes last and drops the fraction: 5 * 25400000 / 96 gives 1322916. The height
  // uses the substituted 75 dpi, so 3 * 25400000 / 75 gives 1016000.
  EXPECT_EQ(info.physicalWidth, 5 * 25400000LL / 96);
  EXPECT_EQ(info.physicalHeight, 3 * 25400000LL / 75);
  EXPECT_EQ(info.one, 1);
  EXPECT_EQ(info.flags & kDocumentSeveralFrames, kDocumentSeveralFrames);
  for (uint8_t b : info.zero) EXPECT_EQ(b, 0);

  FrameInfo frame;
  ASSERT_EQ(source.GetFrameInfo(0, &frame), S_OK);
  EXPECT_EQ(frame.duration, 70000000);
  EXPECT_EQ(std::u16string(frame.name), u"only");
  ASSERT_EQ(source.GetFrameInfo(1, &frame), S_OK);
  EXPECT_EQ(frame.duration, 30000000);
  // With two frames, index 2 is the first past the end and -1 tests the lower bound; both must be
  // refused and not clamped.
  EXPECT_EQ(source.GetFrameInfo(2, &frame), E_INVALIDARG);
  EXPECT_EQ(source.GetFrameInfo(-1, &frame), E_INVALIDARG);
  LayerInfo layer;
  ASSERT_EQ(source.GetLayerInfo(1, &layer), S_OK);
  EXPECT_EQ(std::u16string(layer.name), u"top");
  const int32_t v94 = layer.value94;  // packed record: read by value
  EXPECT_EQ(v94, 42);
  EXPECT_EQ(source.GetLayerInfo(2, &layer), E_INVALIDARG);
  EXPECT_EQ(source.GetExtraStreams(0, 0, nullptr, 0), E_NOTIMPL);
}

// Render fills exactly stride x height bytes, bottom-up, in every format.
TEST(DocumentSource, RendersEveryFormatWithinTheBuffer) {
  Document d = TwoLayerDocument();
  DocumentSource source(d);
  PaletteRecord palette{};
  palette.capacity = 256;
  // One palette of up to 256 colours in mode 4 serves all ten formats. Formats without indices are
  // handed it as well and have to render all the same.
  PaletteRequest request{0, 0, kAllLayers, 4, 256, 4};
  ASSERT_EQ(source.MakePalette(&palette, &request), S_OK);
  for (int32_t format = 0; format <= 9; ++format) {
    SCOPED_TRACE("format " + std::to_string(format));
    const uint32_t stride = BufferStride(BufferFormatBits(format), 5);
    // The allocation and the size given to Render are both exactly stride * 3, so a write past
    // either end lands in a guard and fails the check after the call.
    test::GuardedBuffer<uint8_t> buffer(stride * 3, 0, 32);
    RenderRequest r{format, 0,   kAllLayers, buffer.data(), static_cast<int32_t>(stride * 3),
                    1,      1.0, 4};
    ASSERT_EQ(source.Render(&r, &palette), S_OK) << source.lastError();
    ASSERT_TRUE(buffer.GuardsIntact());
    FrameBuffer back;
    ASSERT_TRUE(back.Allocate(format, 5, 3).ok);
    // Decoding the bytes again with DecodeFrame makes rendering and decoding agree on row order,
    // padding and channel order; the palette is copied over for the indexed formats.
    std::copy_n(buffer.begin(), back.bytes.size(), back.bytes.begin());
    for (int i = 0; i < 256; ++i) {
      back.palette.push_back(PaletteEntry{palette.entries[i][0], palette.entries[i][1],
                                          palette.entries[i][2], palette.entries[i][3]});
    }
    Image image;
    ASSERT_TRUE(DecodeFrame(back, image).ok);
    // Colours are compared only in part of the formats. An index in format 1, for example, reaches
    // 16 entries although the palette was made for 256. The formats left out here still had to
    // render inside the buffer and decode without error.
    if (format >= kBuffer8Bit && format != kBufferGray8 && format != kBuffer16Bit) {
      // The top layer's green pixel at the bottom right, over the bottom layer.
      EXPECT_GT(image.at(4, 2).green, 60000);
      EXPECT_LT(image.at(4, 2).red, 4000);
      EXPECT_GT(image.at(4, 0).blue, 50000) << "bottom layer, top row";
    }
  }
}

TEST(DocumentSource, RendersOneLayerOrTheComposite) {
  Document d = TwoLayerDocument();
  DocumentSource source(d);
  std::vector<uint8_t> buffer(20 * 3);
  // Five pixels of 4 bytes make rows of 20, and three rows fill the 60 bytes exactly. The format
  // holds no indices, so a null palette is accepted.
  RenderRequest r{kBufferBGRA32, 0, 1, buffer.data(), 60, 0, 0.0, 4};
  ASSERT_EQ(source.Render(&r, nullptr), S_OK);
  // Layer 1 alone: bottom-right pixel green, the rest clear. Bottom row is memory row 0.
  EXPECT_EQ(buffer[4 * 4 + 1], 255);
  EXPECT_EQ(buffer[4 * 4 + 3], 255);
  EXPECT_EQ(buffer[0 * 4 + 3], 0);
  // The bottom-left pixel was clear in layer 1 alone. It must turn opaque now, because the bottom
  // layer shows through once all layers are composited.
  r.layer = kAllLayers;
  ASSERT_EQ(source.Render(&r, nullptr), S_OK);
  EXPECT_EQ(buffer[0 * 4 + 3], 255);
  // Mode 1 without alpha channel flattens over white: the clear top-left pixel of layer 1.
  r.layer = 1;
  r.format = kBufferBGR24;
  r.transparencyMode = 1;
  ASSERT_EQ(source.Render(&r, nullptr), S_OK);
  // Rows are stored bottom-up, so picture row 0 is the third in memory. Five 3-byte pixels take 15
  // bytes, padded to 16, which puts that row at offset 32.
  const size_t topRow = 2 * 16;
  EXPECT_EQ(buffer[topRow + 0], 255);
  EXPECT_EQ(buffer[topRow + 1], 255);
  EXPECT_EQ(buffer[topRow + 2], 255);
}

// What the renderings lose is noted: frames never asked for, layers only ever
// composited, transparency rendered without alpha or as one clear entry; and the note
// says it in one line.
TEST(DocumentSource, NotesWhatTheRenderingsDrop) {
  Document d = TwoLayerDocument();
  // Layer 0 of frame 0 is opaque, so in the single-layer cases transparency comes from this second
  // frame. That is why the case rendering frame 0 alone reports the missing frame and nothing
  // about transparency.
  d.AddFrame();
  d.frames[1].layers[0].at(0, 0).alpha = 30000;  // translucent
  struct Case {
    const char* what;
    int32_t format, layer, mode;
    bool bothFrames;
    const char* note;
  };
  // A row loses at most one thing, and the note must name that and nothing else. A request for a
  // single layer is enough to silence the remark on compositing: the case with layers apart
  // renders only layer 0 and still expects an empty note.
  const Case cases[] = {
      {"composite with alpha", kBufferBGRA32, kAllLayers, 4, true,
       "F keeps the 2 layers composited into one"},
      {"layers apart", kBufferBGRA32, 0, 4, true, ""},
      {"frame 0 only", kBufferBGRA32, 0, 4, false, "F keeps frame 0 of 2 only"},
      {"no alpha channel", kBufferBGR24, 0, 4, true,
       "F keeps no transparency (what is not opaque is written over the background)"},
      {"opaque mode", kBufferBGRA32, 0, 1, true,
       "F keeps no transparency (what is not opaque is written over the background)"},
      {"one clear entry", kBuffer8Bit, 0, 2, true,
       "F keeps transparency only as one clear colour (translucent pixels become clear or "
       "opaque)"},
      {"palette alpha", kBuffer8Bit, 0, 4, true, ""},
      {"alpha channel, one clear level", kBufferBGRA32, 0, 2, true,
       "F keeps transparency only as one clear colour (translucent pixels become clear or "
       "opaque)"},
  };
  for (const Case& c : cases) {
    // Observations add up over the Render calls of one source, so each case needs a new one;
    // otherwise what an earlier case asked for would change the note.
    DocumentSource source(d);
    std::vector<uint8_t> buffer(20 * 3);
    PaletteRecord palette{};
    // Render refuses an indexed format whose palette has no entries, so one zeroed entry is
    // declared for the 8-bit rows.
    palette.used = 1;
    for (int32_t frame = 0; frame < (c.bothFrames ? 2 : 1); ++frame) {
      RenderRequest r{c.format, frame, c.layer, buffer.data(), 60, 0, 0.0, c.mode};
      ASSERT_EQ(source.Render(&r, &palette), S_OK) << c.what << ": " << source.lastError();
    }
    EXPECT_EQ(LossNote("F", d, source.observations()), c.note) << c.what;
  }
}

// Each row spoils one value of a request, so that a refusal has a single cause. For the short
// buffer, 5 x 3 pixels of 4 bytes need 60 and the size says 59. Frame 1 and layer 2 are the first
// indices past the end, and the two palette rows use the indexed format 2.
TEST(DocumentSource, RefusesBadRequests) {
  Document d = TwoLayerDocument();
  DocumentSource source(d);
  std::vector<uint8_t> buffer(256);
  PaletteRecord empty{};
  struct Case {
    const char* what;
    RenderRequest request;
    PaletteRecord* palette;
  } cases[] = {
      {"format 10", {10, 0, kAllLayers, buffer.data(), 256, 1, 1.0, 1}, nullptr},
      {"format -1", {-1, 0, kAllLayers, buffer.data(), 256, 1, 1.0, 1}, nullptr},
      {"mode 3", {8, 0, kAllLayers, buffer.data(), 256, 1, 1.0, 3}, nullptr},
      {"no buffer", {8, 0, kAllLayers, nullptr, 256, 1, 1.0, 1}, nullptr},
      {"short buffer", {8, 0, kAllLayers, buffer.data(), 59, 1, 1.0, 1}, nullptr},
      {"frame 1", {8, 1, kAllLayers, buffer.data(), 256, 1, 1.0, 1}, nullptr},
      {"layer 2", {8, 0, 2, buffer.data(), 256, 1, 1.0, 1}, nullptr},
      {"no palette", {2, 0, kAllLayers, buffer.data(), 256, 1, 1.0, 1}, nullptr},
      {"empty palette", {2, 0, kAllLayers, buffer.data(), 256, 1, 1.0, 1}, &empty},
  };
  for (Case& c : cases) {
    EXPECT_EQ(source.Render(&c.request, c.palette), E_INVALIDARG) << c.what;
    EXPECT_FALSE(source.lastError().empty()) << c.what;
  }
  EXPECT_EQ(source.Render(nullptr, nullptr), E_INVALIDARG);
  PaletteRecord palette{};
  // The first two values are a frame range, and 0 to 1 reaches past a document with one frame. In
  // the request after it the last value, the transparency mode, is 0, which is refused too.
  PaletteRequest badFrames{0, 1, kAllLayers, 4, 16, 1};
  EXPECT_EQ(source.MakePalette(&palette, &badFrames), E_INVALIDARG);
  PaletteRequest badMode{0, 0, kAllLayers, 4, 16, 0};
  EXPECT_EQ(source.MakePalette(&palette, &badMode), E_INVALIDARG);
  EXPECT_EQ(source.MakePalette(nullptr, &badMode), E_INVALIDARG);
}

// The entry limit is the smallest of the requested count, the capacity and 256, where a count of 0
// sets no limit of its own: 8 colours with room for 3 give at most 3. Only bounds are checked,
// since a picture may need fewer entries. In mode 2 entry 0 is the clear one, but only if the
// chosen layer or composite has transparent pixels.
TEST(DocumentSource, MakePaletteKeepsToTheCountAndMarksTransparency) {
  Document d = TwoLayerDocument();
  DocumentSource source(d);
  struct Case {
    int32_t colorCount, capacity, mode, layer;
    int32_t maxUsed;
    bool transparentFirst;
  } cases[] = {{4, 256, 1, kAllLayers, 4, false},
               {0, 256, 1, kAllLayers, 256, false},
               {300, 256, 1, kAllLayers, 256, false},
               {8, 3, 1, kAllLayers, 3, false},
               {256, 256, 4, kAllLayers, 256, false},
               // The composite is opaque; layer 1 alone is mostly transparent.
               {2, 256, 2, kAllLayers, 2, false},
               {2, 256, 2, 1, 2, true}};
  for (const Case& c : cases) {
    PaletteRecord palette;
    // The pattern lets the check below see whether hostSpace was touched. The three fields that
    // follow must be set after it, or the pattern would overwrite them.
    std::memset(&palette, 0xBD, sizeof(palette));
    palette.capacity = c.capacity;
    palette.used = 0;
    palette.reserved = 0;
    PaletteRequest request{0, 0, c.layer, 4, c.colorCount, c.mode};
    ASSERT_EQ(source.MakePalette(&palette, &request), S_OK);
    EXPECT_GE(palette.used, 1);
    EXPECT_LE(palette.used, c.maxUsed) << c.colorCount << " " << c.capacity;
    EXPECT_EQ(palette.reserved, 0);
    for (uint8_t b : palette.hostSpace) ASSERT_EQ(b, 0xBD) << "the host space stays as it was";
    // In mode 4 entries may carry an alpha of their own. In the other modes each used entry must
    // be opaque, except a leading clear one, which the loop skips.
    if (c.mode != 4) {
      for (int i = c.transparentFirst ? 1 : 0; i < palette.used; ++i) {
        EXPECT_EQ(palette.entries[i][3], 255) << i;
      }
    }
    if (c.transparentFirst) {
      EXPECT_EQ(palette.entries[0][3], 0);
    }
  }
}

// --- settings ---------------------------------------------------------------------------

TEST(ExportSettings, EmptyCommonSettingsComeFromThePageDefaults) {
  FakeExportFilter filter;
  // Eight empty records take the place of the common settings, and the ninth is one of the
  // filter's own. Filling the first eight must not disturb it.
  filter.settings.assign(9, SettingValue{});
  filter.settings[8] = test::IntegerValue(1);
  filter.pageDefaults = test::CommonSettings(2, 2, 256);
  filter.capabilities[2] = 0x33;
  SettingList settings;
  ASSERT_TRUE(ReadExportSettings(&filter, settings).ok);
  ASSERT_EQ(settings.size(), 9u);
  EXPECT_EQ(settings[0].integer.value, 2);
  EXPECT_EQ(settings[1].integer.value, 2);
  EXPECT_EQ(settings[2].integer.value, 256);
  EXPECT_EQ(settings[7].type, kSettingReal);
  EXPECT_EQ(settings[8].integer.value, 1) << "the filter's own record stays";
  // The fake stores the page id when the page is made and resets it in DestroyFormatPage. The
  // values checked above show that the page did exist.
  EXPECT_EQ(filter.pageId, 0) << "the probe page is destroyed again";

  // Without a format page: from the capability table.
  FakeExportFilter plain;
  plain.settings.assign(8, SettingValue{});
  // The fake's constructor offers formats of its own. Clearing them leaves the two set below, 7
  // with the 0x20 mark and 8 without it, so the mark decides the choice.
  std::fill(std::begin(plain.capabilities), std::end(plain.capabilities), 0u);
  plain.capabilities[7] = 0x31;
  plain.capabilities[8] = 0x17;
  ASSERT_TRUE(ReadExportSettings(&plain, settings).ok);
  EXPECT_EQ(settings[0].integer.value, 7) << "the format marked 0x20";
  // Of the mode bits 1, 2 and 4, the value 0x31 has only 1 set, so no other mode is possible for
  // format 7.
  EXPECT_EQ(settings[1].integer.value, 1);
  EXPECT_EQ(settings[5].integer.value, 4);
  EXPECT_EQ(settings[7].real.value, 1.0);
}

TEST(ExportSettings, FitToCapabilities) {
  // Indexed by buffer format. Bits 1, 2 and 4 are the transparency modes on offer, 0x20 marks the
  // default format, here 8, and a zero means the format is not offered. Mode 4 therefore drops to
  // 1 in format 7 (0x11) and to 2 in format 3 (0x03), the highest one left.
  uint32_t caps[12] = {0x17, 0x17, 0x17, 0x03, 0, 0, 0, 0x11, 0x35, 0x15, 0, 0};
  struct Case {
    int32_t format, mode, colors;
    bool userFormat, userMode;
    bool ok;
    int32_t format2, mode2, colors2;
  } cases[] = {
      {8, 4, 0, false, false, true, 8, 4, 0},
      {7, 4, 0, false, false, true, 7, 1, 0},    // RGB has no alpha mode
      {4, 1, 0, false, false, true, 8, 1, 0},    // gray not offered: the default format
      {2, 4, 0, false, false, true, 2, 4, 256},  // ColorCount 0: all an index can address
      {1, 2, 300, false, false, true, 1, 2, 16},
      {0, 1, 2, false, false, true, 0, 1, 2},
      {3, 4, 65536, false, false, true, 3, 2, 256},
      {4, 1, 0, true, false, false, 0, 0, 0},  // the user asked for it: an error
      {7, 4, 0, false, true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<SettingValue> raw = test::CommonSettings(c.format, c.mode, c.colors);
    SettingList settings(raw.data(), 8);
    Status status = FitToCapabilities(settings, caps, c.userFormat, c.userMode, "Fake Export");
    ASSERT_EQ(status.ok, c.ok) << c.format << "/" << c.mode << ": " << status.message;
    if (!c.ok) {
      EXPECT_NE(status.message.find("Fake Export does not"), std::string::npos) << status.message;
      continue;
    }
    EXPECT_EQ(IntegerSetting(settings, 0, -1), c.format2);
    EXPECT_EQ(IntegerSetting(settings, 1, -1), c.mode2);
    EXPECT_EQ(IntegerSetting(settings, 2, -1), c.colors2);
  }
}

// --- writing files ----------------------------------------------------------------------

class WriteDocumentTest : public testing::Test {
 protected:
  test::TempDir dir_;
  // The framework builds a new fixture for each test, so results set on this filter and files in
  // the folder do not carry over. Left as it is, the filter writes format 8 in mode 4.
  FakeExportFilter filter_;
  Document document_ = TwoLayerDocument();
};

// The filter must have been given another name than the target, and afterwards only the target may
// remain; together these show the rename. The bottom row comes first in the file, so offset 17 is
// the green byte of its last pixel.
TEST_F(WriteDocumentTest, WritesUnderATemporaryNameAndRenames) {
  const std::string path = dir_.file("out.raw");
  ASSERT_TRUE(WriteDocument(&filter_, "Fake Export", document_, path).ok);
  EXPECT_NE(filter_.openedPath, path);
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"out.raw"});
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 20u * 3);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4 * 4 + 1]), 255) << "green at the bottom right";
}

TEST_F(WriteDocumentTest, AFailedWriteLeavesNothingAndKeepsTheOldFile) {
  const std::string path = dir_.file("out.raw");
  { std::ofstream(path) << "old"; }
  // E_FAIL is negative, but the other two codes are positive and would pass a plain sign test, so
  // the host has to treat them as failures too. The fake returns them after writing half its data,
  // which means there is a partial file to remove.
  for (HRESULT failure :
       {E_FAIL, static_cast<HRESULT>(0x00030002), static_cast<HRESULT>(0x00640002)}) {
    filter_.writeResult = failure;
    Status status = WriteDocument(&filter_, "Fake Export", document_, path);
    EXPECT_FALSE(status.ok) << std::hex << failure;
    EXPECT_NE(status.message.find(path + ": Fake Export failed to write it"), std::string::npos)
        << status.message;
    EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"out.raw"});
    // The old content shows that the target is not touched before the write is known to have
    // succeeded.
    EXPECT_EQ(ReadAll(path), "old");
  }
  filter_.writeResult = static_cast<HRESULT>(0x00030002);
  EXPECT_NE(
      WriteDocument(&filter_, "Fake Export", document_, path).message.find("unsupported format"),
      std::string::npos);
}

TEST_F(WriteDocumentTest, CancellingLeavesNothing) {
  const std::string path = dir_.file("out.raw");
  ProgressMeter meter;
  // The fake's Write returns a negative progress answer at once, leaving its file unfinished.
  // Cancelling is reported by the bare word, without the path and filter name that failures carry.
  meter.CancelAtReport(2);
  Status status = WriteDocument(&filter_, "Fake Export", document_, path, &meter);
  EXPECT_EQ(status.message, "cancelled");
  EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

TEST_F(WriteDocumentTest, OpenAndCloseFailuresAndBadPlaces) {
  const std::string path = dir_.file("out.raw");
  filter_.openResult = E_FAIL;
  EXPECT_NE(WriteDocument(&filter_, "Fake Export", document_, path)
                .message.find("cannot create the file"),
            std::string::npos);
  // From Open this code is reported as a filter that is not implemented, not as a file that could
  // not be created.
  filter_.openResult = E_NOTIMPL;
  EXPECT_EQ(WriteDocument(&filter_, "Fake Export", document_, path).message,
            path + ": Fake Export is not implemented yet");
  filter_.openResult = S_OK;
  // The fake has written all its data and closed the file before it returns this failure. Even
  // complete output must be thrown away, as the empty folder below confirms.
  filter_.closeResult = E_FAIL;
  EXPECT_NE(WriteDocument(&filter_, "Fake Export", document_, path)
                .message.find("cannot finish the file"),
            std::string::npos);
  EXPECT_TRUE(FolderEntries(dir_.path()).empty());
  // Back to success, so that the refusals that follow come from the path or the document and not
  // from the filter.
  filter_.closeResult = S_OK;
  EXPECT_EQ(WriteDocument(&filter_, "Fake Export", document_, dir_.file("no/out.raw")).message,
            dir_.file("no/out.raw") + ": no such folder " + dir_.file("no"));
  EXPECT_EQ(WriteDocument(&filter_, "Fake Export", document_, dir_.path()).message,
            dir_.path() + ": is a folder");
  // A document with no size, layers or frames does not pass Validate, and writing it must fail as
  // well.
  Document empty;
  EXPECT_FALSE(WriteDocument(&filter_, "Fake Export", empty, path).ok);
}

TEST_F(WriteDocumentTest, OutputFoldersOutsideTheAnsiCodePage) {
  const std::string folder = dir_.file("\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2");  // Cyrillic
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  const std::string path = folder + "/out.raw";
  ASSERT_TRUE(WriteDocument(&filter_, "Fake Export", document_, path).ok);
  // The name handed to the filter must be one it can take whatever the folder is called, yet the
  // finished file has to end up in the folder that was asked for, with nothing left beside it.
  EXPECT_TRUE(FilterCanTake(filter_.openedPath));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"out.raw"});
}

}  // namespace
}  // namespace kelv::host
