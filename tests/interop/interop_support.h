// What the fixture interoperability tests share: the fixture folder, the module's
// filters, other programs' decodings, and picture comparison.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "host/image.h"
#include "host/plugin_catalog.h"

namespace kelv::test {

// The fixtures, relative to the project root (the tests' working directory).
constexpr const char* kFixtures = "../shared/fixtures/";
bool FixturesPresent();
std::string Fixture(const std::string& relative);

// The regular files in a fixture folder whose names end with ext (any when empty),
// sorted, as paths relative to the fixtures.
std::vector<std::string> FixtureFiles(const std::string& folder, const std::string& ext = "");

// The reference renderings MANIFEST.md names for a file ("Ref: html/a.png, html/b.png"),
// as paths relative to the fixtures.
std::vector<std::string> ManifestReferences(const std::string& file);

// Registers the module (the registry of each test process starts empty).
void RegisterTheModule();

// Imports a file with the module's filter for its extension; the options word is
// handed to the filter (bit 0: do not apply gamma).
host::Status ImportWithModule(const std::string& path, host::Document& out,
                              int32_t optionsWord = 0);

// ImageMagick's decoding (convert-im6.q16) at 16 bits a channel; false when it fails.
// With complaint given, a decoding that ImageMagick completes while reporting an error
// (it still writes every pixel) counts, and the error is put there.
bool DecodeWithMagick(const std::string& path, host::Image& out, std::string& error,
                      std::string* complaint = nullptr);
bool MagickAvailable();

// A reference picture: PNG through libpng, JPEG through libjpeg-turbo, anything else
// through ImageMagick.
bool ReadReference(const std::string& path, host::Image& out, std::string& error);

// How two pictures differ, in 8-bit units.
struct Difference {
  bool sameSize = true;
  int64_t pixels = 0;  // pixels differing by more than the tolerance
  int maxError = 0;
  double meanError = 0;  // over all channels compared
  std::string first;     // where the first such pixel is, and its values
};
struct CompareRules {
  int tolerance = 0;
  bool alpha = true;           // compare alpha
  bool colourOfClear = false;  // compare colour where both pixels are fully transparent
};
Difference Compare(const host::Image& expected, const host::Image& actual,
                   const CompareRules& rules);
std::string Describe(const Difference& d);

}  // namespace kelv::test
