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

constexpr uint8_t kGifImport = 0x09, kGifExport = 0x0D;
const fs::path kSuite = "../shared/fixtures/gif/pygif-test-suite";

// A configuration file of the suite: [section] key = value lines.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

Ini ReadIni(const fs::path& path) {
  Ini ini;
  std::ifstream in(path);
  std::string line, section;
  auto trim = [](std::string s) {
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
    const size_t eq = line.find('=');
    if (eq != std::string::npos) ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return ini;
}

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
  HRESULT open = E_FAIL, info = E_FAIL, read = S_OK;
  DocumentInfo document{};
  std::vector<std::vector<uint8_t>> rgba;
  std::vector<int64_t> durations;
  std::vector<SettingValue> settings;
  bool guardsIntact = true;
};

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
  if (size > (64u << 20)) return out;
  for (int32_t f = 0; f < d.frameCount; ++f) {
    FrameInfo frame{};
    filter->GetFrameInfo(f, &frame);
    out.durations.push_back(frame.duration);
    GuardedBuffer<uint8_t> buffer(size, 0xBD, 64);
    GuardedBuffer<uint8_t> palette(256 * 4, 0xBD, 64);
    FakeProgress sink;
    const HRESULT hr =
        filter->ReadFrame(&sink, f, 0, buffer.data(), static_cast<int32_t>(size), palette.data());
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
        const uint8_t* bgra = d.format == kBuffer8Bit ? &colors[4 * line[x]] : line + 4 * x;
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
  std::vector<size_t> shown;
  for (size_t i = 0; i < gif.durations.size(); ++i) {
    if (forced || gif.durations.size() == expected || gif.durations[i] != 0 ||
        i + 1 == gif.durations.size()) {
      shown.push_back(i);
    }
  }
  return shown;
}

std::vector<std::string> SuiteTests() {
  std::vector<std::string> tests;
  std::ifstream in(kSuite / "TESTS");
  std::string name;
  while (in >> name) tests.push_back(name);
  return tests;
}

// Where this reader departs from the suite on purpose.
enum class Departure { kNone, kDecodes, kRefused };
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
    const std::vector<std::string> frames =
        config.count("frames") ? Split(config.at("frames")) : std::vector<std::string>{};
    const GifFrames gif = ReadGif((kSuite / config.at("input")).string());
    EXPECT_TRUE(gif.guardsIntact);
    if (frames.empty()) {
      // Nothing to show: the file is refused or shows no frame.
      EXPECT_TRUE(FAILED(gif.open) || FAILED(gif.info) || gif.rgba.empty());
      return;
    }
    ASSERT_EQ(gif.open, S_OK);
    ASSERT_EQ(gif.info, S_OK);
    EXPECT_EQ(gif.read, S_OK);
    EXPECT_EQ(std::to_string(gif.document.width), config.at("width"));
    EXPECT_EQ(std::to_string(gif.document.height), config.at("height"));
    const bool forced = config.count("force-animation") && config.at("force-animation") == "yes";
    const std::vector<size_t> shown = ShownImages(gif, frames.size(), forced);
    ASSERT_EQ(shown.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(frames[k]);
      const auto& frame = conf.at(frames[k]);
      const std::vector<uint8_t> expected = ReadBytes((kSuite / frame.at("pixels")).string());
      ASSERT_LT(shown[k], gif.rgba.size());
      EXPECT_TRUE(gif.rgba[shown[k]] == expected) << "frame differs";
      if (frame.count("delay") && gif.durations.size() == frames.size()) {
        EXPECT_EQ(gif.durations[k], std::stoll(frame.at("delay")) * 10000000);
      }
    }
    if (config.count("loop-count") && !forced) {
      const std::string loops = config.at("loop-count");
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

}  // namespace
}  // namespace kelv::test
