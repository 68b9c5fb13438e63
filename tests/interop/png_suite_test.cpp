// PngSuite through the PNG import filter: every well-formed file gives the pixels of
// the suite's decoded reference, every corrupt one is refused naming the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "host/import_driver.h"
#include "interop_support.h"

namespace kelv::test {
namespace {

// Runs the suite's files through ImportWithModule and checks the pixels or the refusal. A leading
// "x" in the base name marks a corrupt file, so the first two tests walk the same folder and split
// it between them. Expected pixels come from the suite's JSON or, for the files of other tools,
// from ReadReference. Tests that match pixels import with gamma turned off, and the gamma test
// compares imports with and without it. SetUp registers the module before each test.
constexpr const char* kSuite = "png/pngsuite/png";

// "png/pngsuite/png/basi2c08.png" gives "basi2c08". Without a slash, npos + 1 wraps to 0 and the
// whole path is kept.
std::string BaseName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// The suite's JSON reference: RGBA samples in rows from the top, 8-bit, or 16-bit for
// 16-bit files (most of which also have a reduced "_to8" copy, preferred here).
bool ReadJsonReference(const std::string& name, int32_t width, int32_t height, host::Image& out) {
  bool wide = false;
  std::ifstream in(Fixture("png/pngsuite/json/" + name + "_to8.json"));
  if (!in) {
    // A successful open clears the failure left by the first attempt, so the test below judges
    // whichever file was tried last.
    in.open(Fixture("png/pngsuite/json/" + name + ".json"));
    // Only the fallback file can hold 16-bit samples; the "_to8" copy leaves wide false even when
    // the name contains "16".
    wide = name.find("16") != std::string::npos;
  }
  if (!in) return false;
  std::vector<int> values;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  int value = 0;
  bool inNumber = false;
  // Not a JSON parser: each run of digits becomes a value, stored at the first other character
  // after it. Brackets and commas merely separate, so "[[255,0]" gives 255 and 0. Signs and
  // fractions are not understood.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      inNumber = true;
    } else if (inNumber) {
      values.push_back(value);
      value = 0;
      inNumber = false;
    }
  }
  // Four samples a pixel: 32 x 32 needs 4096 values. The exact match catches a wrongly imported
  // size and keeps the indexing below in range.
  if (values.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
  out = host::Image(width, height);
  auto sample = [wide](int v) {
    // 8-bit samples are widened because host::Image holds 16 bits a channel; Compare narrows both
    // pictures again.
    return wide ? static_cast<uint16_t>(v) : host::Widen(static_cast<uint8_t>(v));
  };
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const int* v = &values[i * 4];
    out.pixels[i] = Pixel64{sample(v[2]), sample(v[1]), sample(v[0]), sample(v[3])};
  }
  return true;
}

class PngSuite : public testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, so without fixtures nothing is registered and the test body
  // does not run.
  void SetUp() override {
    if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << kFixtures;
    RegisterTheModule();
  }
};

TEST_F(PngSuite, EveryWellFormedFileGivesTheReferencePixels) {
  int checked = 0;
  for (const std::string& file : FixtureFiles(kSuite, ".png")) {
    const std::string name = BaseName(file);
    if (name[0] == 'x') continue;
    SCOPED_TRACE(file);
    host::Document document;
    // The reference holds the file's samples as stored, so a gamma correction would show up as
    // differences.
    host::Status status = ImportWithModule(Fixture(file), document, host::kImportOptionNoGamma);
    // ASSERT ends the whole walk at the first file that fails to import, whereas the pixel check
    // at the end of the loop lets the remaining files run.
    ASSERT_TRUE(status.ok) << status.message;
    ASSERT_EQ(document.frameCount(), 1);
    ASSERT_EQ(document.layerCount(), 1);
    host::Image expected;
    ASSERT_TRUE(ReadJsonReference(name, document.width, document.height, expected))
        << "no reference of " << document.width << " x " << document.height;
    CompareRules rules;
    // 16-bit samples: the reference reduced them to 8 bits its own way.
    rules.tolerance = name.find("16") != std::string::npos ? 1 : 0;
    Difference d = Compare(expected, document.frames[0].layers[0], rules);
    EXPECT_EQ(d.pixels, 0) << Describe(d);
    ++checked;
  }
  // No files at all is a skip, but a partial set fails the count below, so a wrong folder or
  // filter cannot pass as success.
  if (checked == 0) GTEST_SKIP() << "no PngSuite files";
  EXPECT_GT(checked, 150);
}

TEST_F(PngSuite, CorruptFilesAreRefusedNamingTheFile) {
  int checked = 0;
  for (const std::string& file : FixtureFiles(kSuite, ".png")) {
    if (BaseName(file)[0] != 'x') continue;
    SCOPED_TRACE(file);
    host::Document document;
    host::Status status = ImportWithModule(Fixture(file), document);
    EXPECT_FALSE(status.ok) << "imported " << document.width << " x " << document.height;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the message must begin with the path as it was passed in, followed by a colon and a space.
    EXPECT_EQ(status.message.rfind(Fixture(file) + ": ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find("PNG Import"), std::string::npos) << status.message;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no corrupt PngSuite files";
  // An exact count, so adding or removing a corrupt fixture means changing this number.
  EXPECT_EQ(checked, 14);
}

// Unless the host asks otherwise, the filter applies the file's gamma for a display of
// gamma 2.2: a file gamma of 0.35 darkens the mid tones, one of 2.5 brightens them.
TEST_F(PngSuite, TheFileGammaIsAppliedUnlessTheHostDeclines) {
  struct Case {
    const char* name;
    int direction;  // -1 darker, +1 brighter
  } cases[] = {{"g03n2c08", -1}, {"g25n2c08", +1}, {"g03n3p04", -1}, {"g25n0g16", +1}};
  for (const Case& c : cases) {
    const std::string path = Fixture(std::string(kSuite) + "/" + c.name + ".png");
    host::Document raw, corrected;
    ASSERT_TRUE(ImportWithModule(path, raw, host::kImportOptionNoGamma).ok) << c.name;
    // The default options word is 0, which leaves the filter's gamma correction on.
    ASSERT_TRUE(ImportWithModule(path, corrected).ok) << c.name;
    int64_t balance = 0;
    const host::Image& a = raw.frames[0].layers[0];
    const host::Image& b = corrected.frames[0].layers[0];
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      // Sums the signed change of green over the picture. A mid tone going from 30000 to 20000
      // adds -10000, so the sign tells which way the picture moved as a whole, even if some pixels
      // do not change.
      balance += int64_t{b.pixels[i].green} - a.pixels[i].green;
    }
    EXPECT_EQ(balance > 0 ? 1 : -1, c.direction) << c.name;
    // The check above counts a balance of 0 as darker, so an import that ignored gamma would pass
    // the -1 cases without this one.
    EXPECT_NE(balance, 0) << c.name;
  }
}

TEST_F(PngSuite, OtherToolsFilesMatchLibpng) {
  for (const char* file :
       {"png/libjpeg-turbo/monkey16.png", "png/libjpeg-turbo/vgl_5674_0098.png"}) {
    SCOPED_TRACE(file);
    host::Document document;
    host::Status status = ImportWithModule(Fixture(file), document, host::kImportOptionNoGamma);
    ASSERT_TRUE(status.ok) << status.message;
    host::Image expected;
    std::string error;
    // The ".png" ending sends this to libpng, a decoder independent of the module's filter.
    ASSERT_TRUE(ReadReference(Fixture(file), expected, error)) << error;
    // The default rules allow no tolerance and compare alpha, but leave out colour where both
    // pixels are clear. Compare works on narrowed samples, so agreement is checked at 8 bits a
    // channel.
    Difference d = Compare(expected, document.frames[0].layers[0], CompareRules{});
    EXPECT_EQ(d.pixels, 0) << Describe(d);
  }
}

}  // namespace
}  // namespace kelv::test
