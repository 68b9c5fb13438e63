// JPEG files of other tools through the JPEG import filter: the pixels libjpeg-turbo
// decodes and the suites' reference renderings; damaged files are refused naming the
// file and crash nothing.
#include <gtest/gtest.h>

#include "host/format_detection.h"
#include "host/peer_codecs.h"
#include "interop_support.h"

namespace kelv::test {
namespace {

class JpegFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << kFixtures;
    RegisterTheModule();
  }
};

std::string WithExtension(const std::string& path, const std::string& ext) {
  return path.substr(0, path.rfind('.')) + ext;
}

struct Outcome {
  int imported = 0;
  int refused = 0;
};

// Every file that libjpeg-turbo decodes as 1 or 3 components imports with exactly its
// pixels; every other file is refused with a message that names it.
Outcome CheckFolder(const std::string& folder, bool withReferences) {
  Outcome outcome;
  for (const std::string& file : FixtureFiles(folder, ".jpg")) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    // A file of another format under a .jpg name goes to that format's importer.
    if (const std::string content = host::ExtensionOfContent(path);
        !content.empty() && content != "jpg") {
      continue;
    }
    host::Image direct;
    std::string error;
    const bool decodable = host::ReadJpegWithLibjpeg(path, direct, error);
    host::Document document;
    host::Status status = ImportWithModule(path, document);
    if (!status.ok) {
      ++outcome.refused;
      EXPECT_EQ(status.message.rfind(path + ": ", 0), 0u) << status.message;
      EXPECT_FALSE(decodable) << "libjpeg-turbo reads it; the filter: " << status.message;
      continue;
    }
    ++outcome.imported;
    EXPECT_TRUE(decodable) << "imported what libjpeg-turbo refuses: " << error;
    if (!decodable) continue;
    const host::Image& actual = document.frames[0].layers[0];
    Difference same = Compare(direct, actual, CompareRules{});
    EXPECT_EQ(same.pixels, 0) << "against libjpeg-turbo: " << Describe(same);
    if (!withReferences) continue;
    host::Image reference;
    if (!ReadReference(WithExtension(path, ".png"), reference, error)) continue;
    CompareRules rules;
    rules.tolerance = 2;  // another build of the library may round its transforms otherwise
    rules.alpha = false;
    Difference d = Compare(reference, actual, rules);
    EXPECT_LE(d.meanError, 0.5) << "against the reference rendering: " << Describe(d);
  }
  return outcome;
}

TEST_F(JpegFiles, DecoderTestImages) {
  Outcome o = CheckFolder("jpeg/jpeg-decoder", true);
  EXPECT_GT(o.imported, 10);
}

TEST_F(JpegFiles, MozillaAndProfileImages) {
  Outcome o = CheckFolder("jpeg/jpeg-decoder/mozilla", true);
  Outcome p = CheckFolder("jpeg/jpeg-decoder/icc", false);
  EXPECT_GT(o.imported + p.imported, 3);
}

TEST_F(JpegFiles, LibjpegTurboTestImages) {
  Outcome o = CheckFolder("jpeg/libjpeg-turbo", false);
  EXPECT_GE(o.imported, 2);
  // The classic test image against the picture it was encoded from: within the usual
  // error of a JPEG at the quality it was written with.
  host::Document document;
  ASSERT_TRUE(ImportWithModule(Fixture("jpeg/libjpeg-turbo/testorig.jpg"), document).ok);
  host::Image original;
  std::string error;
  ASSERT_TRUE(DecodeWithMagick(Fixture("jpeg/libjpeg-turbo/testorig.ppm"), original, error))
      << error;
  CompareRules rules;
  rules.tolerance = 255;
  rules.alpha = false;
  Difference d = Compare(original, document.frames[0].layers[0], rules);
  EXPECT_LT(d.meanError, 4.0) << Describe(d);
}

TEST_F(JpegFiles, DamagedFilesNeverCrash) {
  Outcome a = CheckFolder("jpeg/jpeg-decoder/crashtest", false);
  Outcome b = CheckFolder("jpeg/jpeg-decoder/crashtest/imagetestsuite", false);
  EXPECT_GT(a.refused + b.refused, 5);
}

}  // namespace
}  // namespace kelv::test
