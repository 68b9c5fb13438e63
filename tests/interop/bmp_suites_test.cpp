// BMP Suite, the Bitmap Test Suite and other tools' bitmaps through the BMP import
// filter: what the import rules accept is imported with the pixels of the suite's
// reference rendering (or ImageMagick's decoding where a suite has none), what they
// refuse is refused naming the file, and no file crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/format_detection.h"
#include "interop_support.h"

namespace kelv::test {
namespace {

// The fields of the 14-byte file header and the information header the import rules
// look at: the 40-byte layout, the 12-byte core layout, or the first fields of the
// 40-byte layout in the cut-down headers of 16 to 39 bytes.
struct BmpFields {
  bool complete = false;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t compression = 0;
};

BmpFields ReadFields(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  BmpFields f;
  if (bytes.size() < 54) return f;
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
  };
  auto u32 = [&](size_t at) { return uint32_t{u16(at)} | (uint32_t{u16(at + 2)} << 16); };
  f.complete = true;
  f.headerSize = u32(14);
  if (f.headerSize == 12) {
    f.width = u16(18);
    f.height = u16(20);
    f.planes = u16(22);
    f.bits = u16(24);
    return f;
  }
  f.width = static_cast<int32_t>(u32(18));
  f.height = static_cast<int32_t>(u32(22));
  f.planes = u16(26);
  f.bits = u16(28);
  const bool cut = f.headerSize >= 16 && f.headerSize < 40;
  f.compression = !cut || f.headerSize >= 20 ? u32(30) : 0;
  return f;
}

enum class Rule {
  kAccepted,     // an information header of 40 bytes or a longer version of it, or an
                 // older, shorter one (12 bytes, or 16 to 39)
  kRefused,      // short, another compression or plane count, an unsupported bit count,
                 // no pixels, run-length data stored top-down, or a name the BMP filter is
                 // not chosen for
  kUnspecified,  // a header size no layout has: read as 40 bytes, whatever they hold
};

Rule ImportRule(const std::string& path, const BmpFields& f) {
  // The host picks the filter by the file's signature, else by its extension, and holds
  // no empty pictures.
  const std::string content = host::ExtensionOfContent(path);
  const bool named = path.size() >= 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
  if (content != "bmp" && !(content.empty() && named)) return Rule::kRefused;
  if (!f.complete || f.compression > 2 || f.planes != 1) return Rule::kRefused;
  if (f.width == 0 || f.height == 0) return Rule::kRefused;
  if (f.height < 0 && f.compression != 0) return Rule::kRefused;
  if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) {
    return Rule::kRefused;
  }
  const bool known = f.headerSize >= 40 || f.headerSize == 12 || f.headerSize >= 16;
  return known ? Rule::kAccepted : Rule::kUnspecified;
}

// Compares with each reference in turn; empty when one matches.
std::string MatchAny(const host::Image& actual, const std::vector<host::Image>& references,
                     const CompareRules& rules) {
  std::string why;
  for (const host::Image& reference : references) {
    Difference d = Compare(reference, actual, rules);
    if (d.pixels == 0) return {};
    why += (why.empty() ? "" : "; ") + Describe(d);
  }
  return why.empty() ? "no reference" : why;
}

// Files whose reference shows what the filter does not do; ImageMagick, which does not
// either, gives their pixels.
const char* const kReferenceBeyondTheRules[] = {
    "bmp/bmpsuite/q/rgb24prof2.bmp",  // red and green swapped back by an embedded profile
};

bool ReferenceBeyondTheRules(const std::string& file) {
  for (const char* name : kReferenceBeyondTheRules) {
    if (file == name) return true;
  }
  return false;
}

struct Tally {
  int accepted = 0, refused = 0, unspecified = 0;
};

enum class Folder {
  kWellFormed,  // what the rules accept must import, with the reference's pixels
  kDamaged,     // anything may be refused (short data, absurd sizes), nothing may crash
};

// Runs one folder. References come from the manifest when it names them, else from
// ImageMagick.
Tally CheckFolder(const std::string& folder, Folder kind) {
  Tally tally;
  for (const std::string& file : FixtureFiles(folder)) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    const BmpFields fields = ReadFields(path);
    const Rule rule = ImportRule(path, fields);
    host::Document document;
    host::Status status = ImportWithModule(path, document);
    if (!status.ok) {
      EXPECT_EQ(status.message.rfind(path, 0), 0u)
          << "the message names the file: " << status.message;
      if (kind == Folder::kWellFormed) {
        EXPECT_NE(rule, Rule::kAccepted) << "refused: " << status.message;
      }
      ++tally.refused;
      continue;
    }
    if (rule == Rule::kUnspecified) {
      ++tally.unspecified;
      continue;
    }
    EXPECT_EQ(rule, Rule::kAccepted) << "imported what the rules refuse";
    ++tally.accepted;
    if (kind == Folder::kDamaged) continue;
    std::vector<host::Image> references;
    std::string error;
    const std::vector<std::string> named =
        ReferenceBeyondTheRules(file) ? std::vector<std::string>{} : ManifestReferences(file);
    for (const std::string& ref : named) {
      host::Image image;
      if (ReadReference(Fixture(ref), image, error)) references.push_back(image);
    }
    if (references.empty()) {
      host::Image image;
      if (!DecodeWithMagick(path, image, error)) continue;  // nothing to compare with
      references.push_back(image);
    }
    CompareRules rules;
    // The fourth byte of a 32-bit pixel is unused in these headers; readers differ on
    // whether it is alpha. (A file whose fourth bytes are all 0 reads as opaque.)
    rules.alpha = fields.bits != 32;
    const host::Image& actual = document.frames[0].layers[0];
    std::string why = MatchAny(actual, references, rules);
    EXPECT_TRUE(why.empty()) << why;
  }
  return tally;
}

class BmpSuites : public testing::Test {
 protected:
  void SetUp() override {
    if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << kFixtures;
    RegisterTheModule();
  }
};

TEST_F(BmpSuites, BmpSuiteGood) {
  Tally t = CheckFolder("bmp/bmpsuite/g", Folder::kWellFormed);
  EXPECT_GT(t.accepted, 15);
}

TEST_F(BmpSuites, BmpSuiteQuestionable) {
  Tally t = CheckFolder("bmp/bmpsuite/q", Folder::kWellFormed);
  EXPECT_GT(t.accepted + t.refused, 20);
}

TEST_F(BmpSuites, BmpSuiteBadNeverCrashes) {
  Tally t = CheckFolder("bmp/bmpsuite/b", Folder::kDamaged);
  EXPECT_GT(t.accepted + t.refused, 10);
}

TEST_F(BmpSuites, BitmapTestSuiteValid) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick gives the references here";
  Tally t = CheckFolder("bmp/bmptestsuite/valid", Folder::kWellFormed);
  EXPECT_GT(t.accepted, 30);
}

TEST_F(BmpSuites, BitmapTestSuiteQuestionable) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick gives the references here";
  CheckFolder("bmp/bmptestsuite/questionable", Folder::kWellFormed);
}

TEST_F(BmpSuites, BitmapTestSuiteCorruptNeverCrashes) {
  CheckFolder("bmp/bmptestsuite/corrupt", Folder::kDamaged);
}

TEST_F(BmpSuites, OtherToolsBitmaps) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick gives the references here";
  Tally t = CheckFolder("bmp/libjpeg-turbo", Folder::kWellFormed);
  EXPECT_EQ(t.accepted, 3);
}

// Older, shorter headers carry no resolution: the bytes after them are the palette,
// not pixels per metre.
TEST_F(BmpSuites, ShortHeadersHaveNoResolution) {
  for (const char* file : {"bmp/bmpsuite/g/pal8os2.bmp", "bmp/bmpsuite/q/pal8os2v2-16.bmp"}) {
    host::Document document;
    host::Status status = ImportWithModule(Fixture(file), document);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(document.dpiX, 75) << file;
    EXPECT_EQ(document.dpiY, 75) << file;
  }
}

// The PngSuite's references are bitmaps with bit-field masks (compression 3), written
// by another editor: all refused, each with a message naming it.
TEST_F(BmpSuites, PngSuiteReferenceBitmapsAreRefused) {
  Tally t = CheckFolder("png/pngsuite/bmp", Folder::kWellFormed);
  EXPECT_EQ(t.accepted, 0);
  EXPECT_GT(t.refused, 150);
}

}  // namespace
}  // namespace kelv::test
