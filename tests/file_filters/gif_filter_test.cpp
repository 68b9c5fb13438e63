// The GIF filters through the module's class factory: every GIF of the decoder test
// suite composes the frames its configuration names; files we write read back the same,
// here and in other programs; broken files give a failure status.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/file_filters/filter_host.h"

namespace kelv::test {
namespace {

namespace fs = std::filesystem;

// The path is relative to the directory the tests are started in; from elsewhere the folder is not
// found and the suite test skips instead of failing.
const fs::path kSuite = "../shared/fixtures/gif/pygif-test-suite";

// A configuration file of the suite: [section] key = value lines.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

// Keys read before the first section header go under the empty section name, and a key repeated in
// a section keeps its last value. Lines that are neither a header nor contain an equals sign are
// dropped without an error, so a missing key first shows when a caller looks it up with at().
Ini ReadIni(const fs::path& path) {
  Ini ini;
  std::ifstream in(path);
  std::string line, section;
  auto trim = [](std::string s) {
    // For a line of blanks both searches give npos, so testing the first alone is enough;
    // otherwise a and b are the ends of the text, both included.
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    // Only the first equals sign separates key from value; later ones stay in the value.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return ini;
}

// Empty items are dropped, so "a,,b" gives a and b. Items are not trimmed: a blank after a comma
// would become part of the section name that CheckSuiteTest looks up.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Every frame of a GIF through the import filter, as top-down RGBA.
struct GifFrames {
  // The statuses start differently because they are filled differently: info stays E_FAIL when
  // Open fails, while read is only overwritten by a frame that fails. A refused file therefore
  // still shows read as S_OK, and callers have to look at open and info as well.
  HRESULT open = E_FAIL, info = E_FAIL, read = S_OK;
  DocumentInfo document{};
  std::vector<std::vector<uint8_t>> rgba;
  std::vector<int64_t> durations;
  std::vector<SettingValue> settings;
  bool guardsIntact = true;
};

// Goes through the filter in the order a host would: Open, GetInfo, then GetFrameInfo and
// ReadFrame for each frame, stopping at the first step that fails. What was gathered up to then is
// returned, so callers can still check the guards and the frames before the failure.
GifFrames ReadGif(const std::string& path) {
  GifFrames out;
  ComPtr<IBitmapImportFilter> filter = NewImporter(kGifImport);
  std::u16string wide = Wide(path);
  out.open = filter->Open(wide.c_str());
  if (FAILED(out.open)) return out;
  out.info = filter->GetInfo(&out.document);
  if (FAILED(out.info)) return out;
  out.settings = CopySettings(filter.get());
  const DocumentInfo& d = out.document;
  const size_t size = size_t(d.stride) * d.height;
  // Above 64 MiB a frame is not read at all: open and info are S_OK, but rgba and durations stay
  // empty. This keeps a broken header with a huge screen from making the test allocate that much
  // for every frame.
  if (size > (64u << 20)) return out;
  for (int32_t f = 0; f < d.frameCount; ++f) {
    FrameInfo frame{};
    filter->GetFrameInfo(f, &frame);
    // The duration is stored before the frame is read, so after a failed read durations is one
    // longer than rgba. An index that is good for one need not be good for the other.
    out.durations.push_back(frame.duration);
    // New buffers for every frame, with the same fill, so that nothing left from the previous
    // frame can pass for output of this one.
    GuardedBuffer<uint8_t> buffer(size, 0xBD, 64);
    GuardedBuffer<uint8_t> palette(256 * 4, 0xBD, 64);
    FakeProgress sink;
    const HRESULT hr =
        filter->ReadFrame(&sink, f, 0, buffer.data(), static_cast<int32_t>(size), palette.data());
    // Checked before the status, so that a read which fails but wrote past its buffer is still
    // caught.
    out.guardsIntact = out.guardsIntact && buffer.GuardsIntact() && palette.GuardsIntact();
    if (FAILED(hr)) {
      out.read = hr;
      break;
    }
    const std::vector<uint8_t> pixels = buffer.Contents();
    const std::vector<uint8_t> colors = palette.Contents();
    std::vector<uint8_t> rgba(size_t(d.width) * d.height * 4);
    for (int32_t y = 0; y < d.height; ++y) {
      const uint8_t* line = pixels.data() + size_t(d.height - 1 - y) * d.stride;
      for (int32_t x = 0; x < d.width; ++x) {
        uint8_t* px = &rgba[(size_t(y) * d.width + x) * 4];
        // An 8-bit line holds indices into the palette of four-byte entries; in the other case the
        // line itself is read as four bytes a pixel. Both have blue first, hence the swap below.
        const uint8_t* bgra = d.format == kBuffer8Bit ? &colors[4 * line[x]] : line + 4 * x;
        // A fully transparent pixel may carry any colour beneath it. Zeroing it makes frames
        // comparable byte for byte with the suite's references and with
        // AnimationDocument::Expected.
        const bool clear = bgra[3] == 0;
        px[0] = clear ? 0 : bgra[2];
        px[1] = clear ? 0 : bgra[1];
        px[2] = clear ? 0 : bgra[0];
        px[3] = bgra[3];
      }
    }
    out.rgba.push_back(std::move(rgba));
  }
  filter->Close();
  return out;
}

// The images that end a displayed frame: every image of an animation that readers take as
// one, else those with a delay, and the last.
std::vector<size_t> ShownImages(const GifFrames& gif, size_t expected, bool forced) {
  // An image without a delay is only a step towards the next one, so it is not a displayed frame
  // of its own. With durations 0, 0, 5, 0 and two frames expected, the result is images 2 and 3:
  // one has a delay, the other is the last. With four expected, all four count.
  std::vector<size_t> shown;
  for (size_t i = 0; i < gif.durations.size(); ++i) {
    if (forced || gif.durations.size() == expected || gif.durations[i] != 0 ||
        i + 1 == gif.durations.size()) {
      shown.push_back(i);
    }
  }
  return shown;
}

// Names are separated by white space. A list that cannot be opened gives an empty vector, which
// the calling test treats as a failure.
std::vector<std::string> SuiteTests() {
  std::vector<std::string> tests;
  std::ifstream in(kSuite / "TESTS");
  std::string name;
  while (in >> name) tests.push_back(name);
  return tests;
}

// Where this reader departs from the suite on purpose.
enum class Departure { kNone, kDecodes, kRefused };
// An entry replaces the suite's expectation for that test: kRefused wants Open to give E_FAIL,
// kDecodes wants frames without a read error but does not compare their pixels. The reason is
// printed with any failure.
struct SuiteDeparture {
  const char* test;
  Departure how;
  const char* why;
};
constexpr SuiteDeparture kDepartures[] = {
    {"invalid-code", Departure::kDecodes, "codes beyond the table are tolerated"},
    {"invalid-colors", Departure::kDecodes, "indices beyond the table show opaque black"},
    {"plain-text", Departure::kDecodes, "the image after a plain text extension is shown"},
    {"no-data", Departure::kRefused, "a file without an image is refused"},
    {"image-zero-height", Departure::kRefused, "the local table is cut short"},
    {"image-zero-size", Departure::kRefused, "the local table is cut short"},
};

// One test of the suite: the frames, their delays and the loop count.
void CheckSuiteTest(const std::string& test) {
  // The departures come first and return, because the frames named in their configurations are not
  // what this reader gives and would fail the comparison below.
  for (const SuiteDeparture& d : kDepartures) {
    if (test != d.test) continue;
    SCOPED_TRACE(d.why);
    const Ini conf = ReadIni(kSuite / (test + ".conf"));
    const GifFrames gif = ReadGif((kSuite / conf.at("config").at("input")).string());
    EXPECT_TRUE(gif.guardsIntact);
    if (d.how == Departure::kRefused) {
      EXPECT_EQ(gif.open, E_FAIL);
    } else {
      EXPECT_EQ(gif.read, S_OK);
      EXPECT_FALSE(gif.rgba.empty());
    }
    return;
  }
  {
    const Ini conf = ReadIni(kSuite / (test + ".conf"));
    const auto& config = conf.at("config");
    // A configuration without a frames key is treated like one with an empty list: nothing is
    // expected to be shown.
    const std::vector<std::string> frames =
        config.count("frames") ? Split(config.at("frames")) : std::vector<std::string>{};
    const GifFrames gif = ReadGif((kSuite / config.at("input")).string());
    EXPECT_TRUE(gif.guardsIntact);
    if (frames.empty()) {
      // Nothing to show: the file is refused or shows no frame.
      EXPECT_TRUE(FAILED(gif.open) || FAILED(gif.info) || gif.rgba.empty());
      return;
    }
    // A failed ASSERT leaves only this function, so the loop in the calling test goes on with the
    // next file. That needs the function to return void.
    ASSERT_EQ(gif.open, S_OK);
    ASSERT_EQ(gif.info, S_OK);
    EXPECT_EQ(gif.read, S_OK);
    EXPECT_EQ(std::to_string(gif.document.width), config.at("width"));
    EXPECT_EQ(std::to_string(gif.document.height), config.at("height"));
    const bool forced = config.count("force-animation") && config.at("force-animation") == "yes";
    // The number of images in the file can be larger than the number of frames in the
    // configuration, so k counts frames and shown[k] is the image that completes frame k.
    const std::vector<size_t> shown = ShownImages(gif, frames.size(), forced);
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(frames[k]);
      const auto& frame = conf.at(frames[k]);
      const std::vector<uint8_t> expected = ReadBytes((kSuite / frame.at("pixels")).string());
      // The reader may have stopped at a failed frame, which leaves rgba shorter than the
      // durations that shown was made from.
      ASSERT_LT(shown[k], gif.rgba.size());
      EXPECT_TRUE(gif.rgba[shown[k]] == expected) << "frame differs";
      // Delays are compared only where every image is a frame of its own, so that k indexes both
      // lists. The suite counts in hundredths of a second and the filter in nanoseconds: a delay
      // of 10 becomes 100,000,000.
      if (frame.count("delay") && gif.durations.size() == frames.size()) {
        EXPECT_EQ(gif.durations[k], std::stoll(frame.at("delay")) * 10000000);
      }
    }
    if (config.count("loop-count") && !forced) {
      const std::string loops = config.at("loop-count");
      // Settings 10 and 11 are the same ones ExportGif sets for looping forever and for the play
      // count. A loop count of 0 in the configuration is left unchecked.
      const int32_t forever = gif.settings[10].integer.value;
      const int32_t count = gif.settings[11].integer.value;
      if (loops == "infinite") {
        EXPECT_EQ(forever, 1);
      } else if (loops != "0") {
        EXPECT_EQ(forever, 0);
        EXPECT_EQ(count, std::stoi(loops));
      }
    }
  }
}

TEST(GifSuite, EveryFileComposesItsReferenceFrames) {
  if (!fs::exists(kSuite)) GTEST_SKIP() << kSuite << " is not there";
  const std::vector<std::string> tests = SuiteTests();
  ASSERT_FALSE(tests.empty());
  for (const std::string& test : tests) {
    SCOPED_TRACE(test);
    CheckSuiteTest(test);
  }
}

// --- export -------------------------------------------------------------------------------

// An animation the host would hand the export: a square moving over a striped picture,
// with a transparent corner; per-frame palettes when asked for one frame alone.
class AnimationDocument final : public IDocumentSource {
 public:
  // The number of colours has to be above 2: indices 0 and 1 are taken by the corner and the
  // square, and the stripes share the other colors - 2.
  AnimationDocument(int32_t width, int32_t height, int32_t frames, int32_t colors, bool transparent)
      : colors_(colors), transparent_(transparent) {
    info = DocumentInfo{};
    info.format = kBuffer8Bit;
    info.frameCount = frames;
    info.layerCount = 1;
    info.width = width;
    info.height = height;
    info.one = 1;
    info.flags = frames > 1 ? 0x01 : 0;
  }

  HRESULT STDMETHODCALLTYPE Progress(float fraction) override { return progress.Next(fraction); }
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t, int32_t, intptr_t*, int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override {
    *out = info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override {
    *out = FrameInfo{};
    // Each frame gets its own delay, 10 ms longer than the one before, so that delays written to
    // the wrong frame are noticed. Frame 2 has 120,000,000 ns, which a GIF stores as 12.
    out->duration = 100000000 + frame * 10000000;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t, LayerInfo*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Render(RenderRequest* request, PaletteRecord*) override {
    const uint32_t stride = BufferStride(8, static_cast<uint32_t>(info.width));
    // The product is formed in 64 bits, so a large picture cannot wrap round and pass for one that
    // fits the buffer.
    if (request->format != kBuffer8Bit ||
        uint64_t{stride} * info.height > static_cast<uint64_t>(request->bufferSize)) {
      return E_INVALIDARG;
    }
    auto* out = static_cast<uint8_t*>(request->buffer);
    for (int32_t row = 0; row < info.height; ++row) {
      for (int32_t x = 0; x < info.width; ++x) {
        // Rows of the buffer run from the bottom up while IndexAt counts from the top, so row 0 is
        // picture line height - 1.
        out[size_t(row) * stride + x] = IndexAt(x, info.height - 1 - row, request->frame);
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MakePalette(PaletteRecord* palette, PaletteRequest* request) override {
    paletteRequests.push_back(*request);
    // A request for a single frame gets colours shifted by that frame's number, while one for a
    // range of frames gets the unshifted ones. Expected repeats this rule through its local
    // argument, so a file with the wrong kind of palette fails the comparison.
    const int shift = request->firstFrame == request->lastFrame ? request->firstFrame : 0;
    palette->used = colors_;
    for (int i = 0; i < 256; ++i) ColorOf(i, shift, palette->entries[i]);
    return S_OK;
  }

  // Picture coordinates, y down.
  uint8_t IndexAt(int x, int y, int frame) const {
    // The corner is tested first and so stays transparent even where the square passes over it, as
    // in frame 0, where the square starts at x = 0.
    if (transparent_ && x < 3 && y < 3) return 0;
    const int side = std::max(2, info.width / 4);
    // The square moves 3 pixels a frame and starts again before it would leave the picture. At a
    // width of 32 it is 8 wide, and in frame 2 it covers x from 6 to 13. The lower bound of 1
    // avoids a division by zero when the square is as wide as the picture.
    const int left = (frame * 3) % std::max(1, info.width - side);
    if (x >= left && x < left + side && y >= 2 && y < 2 + side) return 1;
    return static_cast<uint8_t>(2 + ((x / 3 + y / 5) % (colors_ - 2)));
  }
  // Writes blue, green, red, alpha, each cut to a byte. The shift changes blue alone: index 3 has
  // 111 without a shift and 121 in frame 2.
  void ColorOf(int i, int shift, uint8_t out[4]) const {
    out[0] = static_cast<uint8_t>(i * 37 + shift * 5);
    out[1] = static_cast<uint8_t>(i * 91 + 7);
    out[2] = static_cast<uint8_t>(255 - i * 23);
    out[3] = transparent_ && i == 0 ? 0 : 255;
  }
  // The frame as top-down RGBA, transparent pixels all zero.
  std::vector<uint8_t> Expected(int frame, bool local) const {
    // Built from the same IndexAt and ColorOf that Render and MakePalette use, so the expected
    // picture follows any change to the drawing. Red and blue change places here, and clear pixels
    // become zero as in ReadGif.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < info.height; ++y) {
      for (int x = 0; x < info.width; ++x) {
        uint8_t c[4];
        ColorOf(IndexAt(x, y, frame), local ? frame : 0, c);
        const bool clear = c[3] == 0;
        rgba.insert(rgba.end(), {uint8_t(clear ? 0 : c[2]), uint8_t(clear ? 0 : c[1]),
                                 uint8_t(clear ? 0 : c[0]), c[3]});
      }
    }
    return rgba;
  }

  DocumentInfo info;
  ProgressScript progress;
  std::vector<PaletteRequest> paletteRequests;

 private:
  int32_t colors_;
  bool transparent_;
};

struct ExportOptions {
  // The defaults describe an endlessly looping GIF89a with one shared palette; version 0 selects
  // GIF87a. The cases below name only the fields they change.
  bool local = false;
  bool interlace = false;
  bool netscape = true;
  int32_t version = 1;
  int32_t loopForever = 1;
  int32_t playCount = 1;
};

// The numbers are the filter's option indices. The status of Write is kept over Close, so a
// refusal or a cancelled export reaches the caller.
HRESULT ExportGif(AnimationDocument& document, const std::string& path, const ExportOptions& o) {
  ComPtr<IBitmapExportFilter> filter = NewExporter(kGifExport);
  SetIntegerOption(filter.get(), 3, o.local ? 1 : 0);
  SetIntegerOption(filter.get(), 8, o.version);
  SetIntegerOption(filter.get(), 9, o.interlace ? 1 : 0);
  SetIntegerOption(filter.get(), 10, o.loopForever);
  SetIntegerOption(filter.get(), 11, o.playCount);
  SetIntegerOption(filter.get(), 12, o.netscape ? 1 : 0);
  std::u16string wide = Wide(path);
  HRESULT hr = filter->Open(&document, wide.c_str());
  if (FAILED(hr)) return hr;
  hr = filter->Write(&document);
  filter->Close();
  return hr;
}

// Declared ahead because OtherProgramFrames uses it before its definition.
std::string FindProgram(const std::string& name);

// Every frame coalesced by the other program, RGBA; transparent pixels zeroed.
std::vector<std::vector<uint8_t>> OtherProgramFrames(const std::string& gif, int w, int h,
                                                     const TempDir& dir) {
  // Coalescing makes every frame cover the whole screen, so the raw output is a plain row of equal
  // blocks: 32 x 24 pixels are 3072 bytes a frame, and six frames 18,432. If the program fails the
  // result is empty, and the caller's check of the frame count reports it.
  const std::string raw = dir.file("frames.rgba");
  const CommandResult r =
      RunCommand(FindProgram("convert-im6.q16"), {gif, "-coalesce", "rgba:" + raw});
  std::vector<std::vector<uint8_t>> frames;
  if (r.status != 0) return frames;
  std::vector<uint8_t> bytes = ReadBytes(raw);
  const size_t size = size_t(w) * h * 4;
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    std::vector<uint8_t> frame(bytes.begin() + long(at), bytes.begin() + long(at + size));
    for (size_t i = 0; i < frame.size(); i += 4) {
      if (frame[i + 3] == 0) frame[i] = frame[i + 1] = frame[i + 2] = 0;
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The path of a program on PATH, or "" when it is not installed.
std::string FindProgram(const std::string& name) {
  // Without a PATH only /usr/bin is searched. The first folder that holds the name wins, and empty
  // entries are skipped.
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  }
  return "";
}
bool HaveProgram(const char* name) {
  return !FindProgram(name).empty();
}

// One export and the picture it is made from; name becomes the last part of the test's name, so it
// must be unique and made of letters, digits and underscores.
struct RoundTripCase {
  const char* name;
  int32_t width, height, frames, colors;
  bool transparent;
  ExportOptions options;
};

class GifRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Reading back here comes first and needs no other program. The comparison with ImageMagick
// follows, because an exporter and importer that share the same mistake would still agree with
// each other.
TEST_P(GifRoundTrip, FramesReadBackHereAndElsewhere) {
  const RoundTripCase& c = GetParam();
  TempDir dir;
  AnimationDocument document(c.width, c.height, c.frames, c.colors, c.transparent);
  const std::string gif = dir.file("out.gif");
  ASSERT_EQ(ExportGif(document, gif, c.options), S_OK);
  const GifFrames back = ReadGif(gif);
  ASSERT_EQ(back.open, S_OK);
  ASSERT_EQ(back.read, S_OK);
  // Stops here on a wrong count, since the loop indexes rgba and durations by frame.
  ASSERT_EQ(back.rgba.size(), size_t(c.frames));
  for (int f = 0; f < c.frames; ++f) {
    EXPECT_TRUE(back.rgba[f] == document.Expected(f, c.options.local)) << "frame " << f;
    // GIF87a has no delays.
    EXPECT_EQ(back.durations[f], c.options.version == 0 ? 0 : (100 + f * 10) * 1000000) << f;
  }
  // Skipping this late loses nothing of the checks above: a failure among them still counts.
  if (!HaveProgram("convert-im6.q16")) GTEST_SKIP() << "no ImageMagick";
  const auto other = OtherProgramFrames(gif, c.width, c.height, dir);
  ASSERT_EQ(other.size(), size_t(c.frames));
  for (int f = 0; f < c.frames; ++f) {
    EXPECT_TRUE(other[f] == document.Expected(f, c.options.local)) << "frame " << f;
  }
}

// The sizes matter. Widths such as 13, 9 and 30 are no multiple of 4, and the interlaced heights
// of 21 and 17 are no multiple of 8, so the last group of rows is incomplete. With 3 colours the
// stripes all fall on index 2; 256 is the most a GIF palette can hold.
INSTANTIATE_TEST_SUITE_P(
    Gif, GifRoundTrip,
    testing::Values(
        RoundTripCase{"picture87a", 13, 7, 1, 16, false, {.version = 0}},
        RoundTripCase{
            "picture87a_interlaced", 9, 21, 1, 5, false, {.interlace = true, .version = 0}},
        RoundTripCase{"picture89a", 13, 7, 1, 3, true, {}},
        RoundTripCase{"animation", 32, 24, 6, 16, true, {}},
        RoundTripCase{"animation_opaque", 32, 24, 5, 8, false, {}},
        RoundTripCase{"animation_interlaced", 20, 17, 4, 32, true, {.interlace = true}},
        RoundTripCase{"animation_local_palettes", 24, 16, 5, 16, true, {.local = true}},
        RoundTripCase{"animation_restore_previous", 30, 20, 6, 64, true, {.netscape = false}},
        RoundTripCase{"animation_256_colors", 40, 30, 3, 256, true, {}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(GifExport, SinglePicturesIn87aAnd89a) {
  TempDir dir;
  AnimationDocument document(8, 8, 1, 4, false);
  ASSERT_EQ(ExportGif(document, dir.file("a.gif"), {.version = 0}), S_OK);
  const std::vector<uint8_t> a = ReadBytes(dir.file("a.gif"));
  // The signature takes 6 bytes and the screen descriptor 7, so a file of 13 bytes or fewer could
  // not hold a picture.
  ASSERT_GT(a.size(), 13u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 6), "GIF87a");
  EXPECT_EQ(std::search(a.begin(), a.end(), std::begin({0x21, 0xF9}), std::end({0x21, 0xF9})),
            a.end());
  ASSERT_EQ(ExportGif(document, dir.file("b.gif"), {.version = 1}), S_OK);
  const std::vector<uint8_t> b = ReadBytes(dir.file("b.gif"));
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
  // Introducer, label and block size of the graphic control extension. The byte after them holds
  // the disposal method in bits 2 to 4, and the next one is the low byte of the delay.
  const uint8_t control[] = {0x21, 0xF9, 4};
  const auto at = std::search(b.begin(), b.end(), control, control + 3);
  ASSERT_NE(at, b.end());
  EXPECT_EQ((at[3] >> 2) & 7, 2);  // restore to background
  EXPECT_EQ(at[4], 10);            // 100,000,000 ns
  // The options ask for the loop extension by default, but a single picture has nothing to repeat
  // and must not carry it. The length of 11 leaves out the string's closing zero.
  const char netscape[] = "NETSCAPE2.0";
  EXPECT_EQ(std::search(b.begin(), b.end(), netscape, netscape + 11), b.end());
  if (HaveProgram("gif2rgb")) {
    for (const char* name : {"a.gif", "b.gif"}) {
      const CommandResult r =
          RunCommand(FindProgram("gif2rgb"), {"-1", "-o", dir.file("x.rgb"), dir.file(name)});
      ASSERT_EQ(r.status, 0) << name << r.err;
      const std::vector<uint8_t> rgb = ReadBytes(dir.file("x.rgb"));
      const std::vector<uint8_t> rgba = document.Expected(0, false);
      // The other program writes three bytes a pixel without alpha: 8 x 8 pixels are 192 bytes
      // against 256 here. The document is opaque, so no pixel needs to be left out.
      ASSERT_EQ(rgb.size(), rgba.size() / 4 * 3) << name;
      for (size_t i = 0; i < rgb.size() / 3; ++i) {
        EXPECT_EQ(rgb[3 * i], rgba[4 * i]) << name << " pixel " << i;
        EXPECT_EQ(rgb[3 * i + 2], rgba[4 * i + 2]) << name << " pixel " << i;
      }
    }
  }
}

TEST(GifExport, LoopCount) {
  // In the file a count of 0 means endless, so looping forever writes 0 whatever the play count,
  // and a play count of 0 must be raised to 1. The field has 16 bits: 70000 has to stop at 65535,
  // as cutting off its upper bits would give 4464.
  const struct {
    int32_t forever, count;
    uint16_t written;
  } cases[] = {{0, 3, 3}, {1, 3, 0}, {0, 65535, 65535}, {0, 70000, 65535}, {0, 0, 1}};
  for (const auto& c : cases) {
    TempDir dir;
    AnimationDocument document(8, 8, 2, 4, true);
    ASSERT_EQ(
        ExportGif(document, dir.file("a.gif"), {.loopForever = c.forever, .playCount = c.count}),
        S_OK);
    const std::vector<uint8_t> b = ReadBytes(dir.file("a.gif"));
    const char netscape[] = "NETSCAPE2.0";
    const auto at = std::search(b.begin(), b.end(), netscape, netscape + 11);
    ASSERT_NE(at, b.end());
    // After the name comes a sub-block of 3 bytes: the identifier 1 and the count, low byte first.
    EXPECT_EQ(at[11], 3);
    EXPECT_EQ(at[12], 1);
    EXPECT_EQ(at[13] | (at[14] << 8), c.written) << c.forever << " " << c.count;
    if (HaveProgram("giftext")) {
      const CommandResult r = RunCommand(FindProgram("giftext"), {dir.file("a.gif")});
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

TEST(GifExport, IdenticalFramesGiveOneTransparentPixel) {
  // A document whose frames are all the same picture.
  class Still final : public IDocumentSource {
   public:
    HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t, int32_t, intptr_t*, int32_t) override {
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override {
      *out = DocumentInfo{};
      out->frameCount = 2;
      out->width = 6;
      out->height = 5;
      out->flags = 1;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t, FrameInfo* out) override {
      *out = FrameInfo{};
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t, LayerInfo*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Render(RenderRequest* r, PaletteRecord*) override {
      auto* out = static_cast<uint8_t*>(r->buffer);
      // The index depends on the position alone, so both frames are equal. It runs from 1 to 3 and
      // leaves 0, the transparent entry of the palette, out of the picture; the second image can
      // then use it to mean unchanged.
      for (int i = 0; i < r->bufferSize; ++i) out[i] = static_cast<uint8_t>(1 + i % 3);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MakePalette(PaletteRecord* p, PaletteRequest*) override {
      p->used = 4;
      for (int i = 0; i < 4; ++i) {
        p->entries[i][0] = p->entries[i][1] = p->entries[i][2] = static_cast<uint8_t>(i * 60);
        p->entries[i][3] = i == 0 ? 0 : 255;
      }
      return S_OK;
    }
  } still;
  TempDir dir;
  ComPtr<IBitmapExportFilter> filter = NewExporter(kGifExport);
  std::u16string wide = Wide(dir.file("a.gif"));
  ASSERT_EQ(filter->Open(&still, wide.c_str()), S_OK);
  ASSERT_EQ(filter->Write(&still), S_OK);
  filter->Close();
  const std::vector<uint8_t> b = ReadBytes(dir.file("a.gif"));
  // The second image descriptor: 1 x 1 at the bottom left, and its one pixel transparent.
  std::vector<size_t> images;
  // The byte 0x2C can also turn up inside compressed data, so an image counts only when a graphic
  // control extension, 8 bytes long, stands right before it. The upper limit keeps the descriptor
  // fields read below inside the file.
  for (size_t i = 0; i + 10 < b.size(); ++i) {
    if (b[i] == 0x2C && b[i - 8] == 0x21 && b[i - 7] == 0xF9) images.push_back(i);
  }
  ASSERT_EQ(images.size(), 2u);
  const size_t d = images[1];
  EXPECT_EQ(b[d + 1] | (b[d + 2] << 8), 0);
  EXPECT_EQ(b[d + 3] | (b[d + 4] << 8), 4);
  EXPECT_EQ(b[d + 5] | (b[d + 6] << 8), 1);
  EXPECT_EQ(b[d + 7] | (b[d + 8] << 8), 1);
  // The extension begins at d - 8 and its flags are the fourth byte, hence d - 5.
  EXPECT_EQ(b[d - 5] & 1, 1);  // transparent flag
}

TEST(GifExport, RefusedDocuments) {
  TempDir dir;
  // Open accepts each of these documents and Write is where they are turned down. The width of
  // 70000 does not fit the 16-bit field of the format.
  const struct {
    const char* name;
    int32_t width, height, frames;
    int32_t format;
    HRESULT expected;
  } cases[] = {
      {"no frames", 4, 4, 0, 2, E_FAIL},
      {"too wide", 70000, 1, 1, 2, E_FAIL},
      {"empty", 0, 4, 1, 2, E_FAIL},
      {"format 12", 4, 4, 1, 12, static_cast<HRESULT>(0x00030002)},
  };
  for (const auto& c : cases) {
    AnimationDocument document(c.width, c.height, std::max(c.frames, 1), 4, false);
    // Set after construction, so that the document can claim to have no frames.
    document.info.frameCount = c.frames;
    ComPtr<IBitmapExportFilter> filter = NewExporter(kGifExport);
    SetIntegerOption(filter.get(), 0, c.format);
    std::u16string wide = Wide(dir.file("a.gif"));
    ASSERT_EQ(filter->Open(&document, wide.c_str()), S_OK);
    // Compared with the exact value: 0x00030002 has its top bit clear, so a test with FAILED would
    // take it for a success.
    EXPECT_EQ(filter->Write(&document), c.expected) << c.name;
    filter->Close();
  }
}

TEST(GifExport, CancelledProgressIsReturned) {
  // Cancels at a different point of the export in each round, so the status must be passed on from
  // every one of them. The export has to report progress often enough to reach the last; with
  // fewer reports it would finish with S_OK.
  for (int at = 0; at < 12; ++at) {
    TempDir dir;
    AnimationDocument document(10, 10, 3, 8, true);
    document.progress.cancelAt = at;
    EXPECT_EQ(ExportGif(document, dir.file("a.gif"), {}), -7) << at;
  }
}

// --- broken files ----------------------------------------------------------------------------

std::vector<uint8_t> SmallAnimation(const TempDir& dir) {
  // The file also stays in the folder as small.gif, which ReadFrameArguments opens by that name.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  AnimationDocument document(12, 9, 3, 8, true);
  EXPECT_EQ(ExportGif(document, dir.file("small.gif"), {}), S_OK);
  return ReadBytes(dir.file("small.gif"));
}

TEST(GifImport, EveryTruncationIsReadOrRefusedSafely) {
  TempDir dir;
  const std::vector<uint8_t> whole = SmallAnimation(dir);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    WriteBytes(dir.file("cut.gif"), std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
    const GifFrames gif = ReadGif(dir.file("cut.gif"));
    EXPECT_TRUE(gif.guardsIntact) << cut;
    // Beyond the header both results are allowed, since a cut file may still hold whole frames.
    // Below 13 bytes the signature and screen descriptor are incomplete, so only a refusal will
    // do.
    EXPECT_TRUE(gif.open == S_OK || gif.open == E_FAIL) << cut;
    if (cut < 13) {
      EXPECT_EQ(gif.open, E_FAIL) << cut;
    }
  }
}

TEST(GifImport, FramesOutsideTheScreenAndZeroSized) {
  // Screen 2 x 2, global table of 2; an image at (1, 1) of 3 x 3 and one of 0 x 0.
  std::vector<uint8_t> b = {'G',  'I', 'F', '8', '9', 'a', 2,   0,   2,  0,
                            0x80, 0,   0,   0,   0,   0,   255, 255, 255};
  // Appends one image in file order: descriptor without a local table, code size, a single data
  // sub-block with its length, and the empty block that ends the data.
  auto image = [&](uint16_t left, uint16_t top, uint16_t w, uint16_t h) {
    b.insert(b.end(), {0x2C, uint8_t(left), 0, uint8_t(top), 0, uint8_t(w), 0, uint8_t(h), 0, 0});
    // Code size 2: a clear, at most two pixels of index 1 (the rest of the data is
    // missing) and an end, 3 bits each.
    const size_t pixels = size_t(w) * h;
    b.push_back(2);
    std::vector<uint8_t> bits;
    uint32_t acc = 0, n = 0;
    // Codes are packed from the lowest bit up. For 4, 1, 1, 5 the first three fill 9 bits, giving
    // the byte 0x4C with one bit left over; the end code joins it and is flushed as 0x0A.
    auto put = [&](uint32_t code) {
      acc |= code << n;
      n += 3;
      while (n >= 8) {
        bits.push_back(uint8_t(acc));
        acc >>= 8;
        n -= 8;
      }
    };
    put(4);
    // Stopping at two also keeps the codes 3 bits wide: a third pixel would fill the table up to
    // code 7, and the code after it would need 4 bits.
    for (size_t i = 0; i < pixels && i < 2; ++i) put(1);
    put(5);
    if (n) bits.push_back(uint8_t(acc));
    b.push_back(uint8_t(bits.size()));
    b.insert(b.end(), bits.begin(), bits.end());
    b.push_back(0);
  };
  // Of the 3 x 3 image only its first pixel lies on the screen; the second one in the data is
  // already right of it. The next two images add nothing visible, and without a control extension
  // nothing is cleared, so all three frames look the same.
  image(1, 1, 3, 3);
  image(0, 0, 0, 0);
  image(60000, 60000, 2, 2);
  b.push_back(0x3B);
  TempDir dir;
  WriteBytes(dir.file("a.gif"), b);
  const GifFrames gif = ReadGif(dir.file("a.gif"));
  ASSERT_EQ(gif.open, S_OK);
  EXPECT_EQ(gif.read, S_OK);
  EXPECT_TRUE(gif.guardsIntact);
  ASSERT_EQ(gif.rgba.size(), 3u);
  // Only the pixel at (1, 1) is covered, in white.
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255};
  for (const auto& frame : gif.rgba) EXPECT_EQ(frame, expected);
}

TEST(GifImport, ReadFrameArguments) {
  TempDir dir;
  SmallAnimation(dir);
  ComPtr<IBitmapImportFilter> filter = NewImporter(kGifImport);
  std::u16string wide = Wide(dir.file("small.gif"));
  ASSERT_EQ(filter->Open(wide.c_str()), S_OK);
  DocumentInfo info{};
  ASSERT_EQ(filter->GetInfo(&info), S_OK);
  int32_t documentClass = 0;
  EXPECT_EQ(filter->GetDocumentClass(&documentClass), S_OK);
  EXPECT_EQ(documentClass, 2);
  std::vector<uint8_t> buffer(size_t(info.stride) * info.height);
  const int32_t size = static_cast<int32_t>(buffer.size());
  // A layer other than 0, a null buffer and a buffer one byte short are bad arguments, while a
  // frame outside 0 to 2 is a plain failure. The progress sink and the palette may be null, as the
  // successful reads below show.
  EXPECT_EQ(filter->ReadFrame(nullptr, 0, 1, buffer.data(), size, nullptr), E_INVALIDARG);
  EXPECT_EQ(filter->ReadFrame(nullptr, 0, 0, nullptr, size, nullptr), E_INVALIDARG);
  EXPECT_EQ(filter->ReadFrame(nullptr, 3, 0, buffer.data(), size, nullptr), E_FAIL);
  EXPECT_EQ(filter->ReadFrame(nullptr, -1, 0, buffer.data(), size, nullptr), E_FAIL);
  EXPECT_EQ(filter->ReadFrame(nullptr, 0, 0, buffer.data(), size - 1, nullptr), E_INVALIDARG);
  // Backwards, forwards, and again: the same frames.
  std::vector<std::vector<uint8_t>> frames;
  // Frames of an animation build on the ones before, so a jump back must not leave traces of later
  // frames. Results 0, 3 and 4 are all frame 2, and results 2 and 5 are frame 1.
  for (int f : {2, 0, 1, 2, 2, 1}) {
    ASSERT_EQ(filter->ReadFrame(nullptr, f, 0, buffer.data(), size, nullptr), S_OK);
    frames.push_back(buffer);
  }
  EXPECT_EQ(frames[0], frames[3]);
  EXPECT_EQ(frames[3], frames[4]);
  EXPECT_EQ(frames[2], frames[5]);
  FakeProgress cancel;
  cancel.script.cancelAt = 0;
  // Here a cancelled read gives E_FAIL, unlike the export, which hands back the sink's own status.
  // The same frame is then read again to show that the half-finished read left nothing behind in
  // the filter.
  EXPECT_EQ(filter->ReadFrame(&cancel, 2, 0, buffer.data(), size, nullptr), E_FAIL);
  ASSERT_EQ(filter->ReadFrame(nullptr, 2, 0, buffer.data(), size, nullptr), S_OK);
  EXPECT_EQ(buffer, frames[0]);
  filter->Close();
}

}  // namespace
}  // namespace kelv::test
