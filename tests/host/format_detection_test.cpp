// Extension spellings and the signatures that tell a file's format.
#include "host/format_detection.h"

#include <gtest/gtest.h>

#include <string>

namespace kelv::host {
namespace {

// Spellings with no canonical form of their own come back as they are: "tiff" stays "tiff", and an
// empty extension stays empty.
TEST(FormatDetection, ExtensionsMatchWithoutCaseAndWithTheirOtherSpellings) {
  const struct {
    const char* given;
    const char* canonical;
  } cases[] = {{"JPEG", "jpg"}, {"jpe", "jpg"}, {"JFIF", "jpg"}, {"Jpg", "jpg"},  {"DIB", "bmp"},
               {"PNG", "png"},  {"kvd", "kvd"}, {"", ""},        {"tiff", "tiff"}};
  for (const auto& c : cases) EXPECT_EQ(CanonicalExtension(c.given), c.canonical) << c.given;
}

TEST(FormatDetection, SignaturesNameTheFormat) {
  const struct {
    // A std::string so that a row can hold zero bytes. A literal without a length ends at its
    // first zero, so the 8BPS row is four bytes long; the RIFF rows pass 16 to keep their size
    // field and the type after it, which tells AVI from WAVE.
    std::string bytes;
    const char* extension;
  } cases[] = {
      {"\x89PNG\r\n\x1A\nrest", "png"},
      {"\x89PNG\r\n\x1A", ""},  // one byte short
      {"\xFF\xD8\xFF\xE0", "jpg"},
      {"\xFF\xD8\x00", ""},
      {"GIF87a", "gif"},
      {"GIF89a..", "gif"},
      {"GIF90a", ""},
      {"8BPS\x00\x01", "psd"},
      {std::string("RIFF\x10\x00\x00\x00"
                   "AVI LIST",
                   16),
       "avi"},
      {std::string("RIFF\x10\x00\x00\x00"
                   "WAVEfmt ",
                   16),
       ""},
      {std::string("\0\0TALIX\0\x01\0\0\0", 12), "kvd"},
      {std::string("\0\0TALIY\0", 8), ""},
      {"BM\x36\x00", "bmp"},
      {"B", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The length goes along with the pointer because a zero byte does not end the data.
    EXPECT_EQ(ExtensionOfBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.extension)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace kelv::host
