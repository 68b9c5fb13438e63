// Kernel string functions: lstrcmpiA's case folding in code page 1252.
#include <gtest/gtest.h>

#include "win32/kernel.h"

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST(LstrcmpiA, FoldsTheLettersOfTheCodePage) {
  struct Case {
    const char* first;
    const char* second;
    int sign;
  };
  const Case cases[] = {
      {"Button", "button", 0},
      {"RICHEDIT20W", "RichEdit20W", 0},
      {"msctls_trackbar32", "MSCTLS_TRACKBAR32", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"ABD", "abc", 1},
      {"ab", "abc", -1},  // a prefix sorts first
      {"abc", "AB", 1},
      {"\xC9t\xE9", "\xE9T\xC9", 0},  // E acute both ways
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", 0},
      {"\xD7", "\xF7", -1},  // multiplication and division signs are not a pair
      {"[", "{", -1},        // punctuation does not fold
      {"_", "a", -1},        // and is compared after the letters fold: '_' < 'a'
      {"\xC0", "a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(lstrcmpiA(c.first, c.second)), c.sign) << c.first << " / " << c.second;
    EXPECT_EQ(Sign(lstrcmpiA(c.second, c.first)), -c.sign) << c.second << " / " << c.first;
  }
}

TEST(LstrcmpiA, NullSortsFirst) {
  EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpiA(nullptr, ""), 0);
  EXPECT_GT(lstrcmpiA("", nullptr), 0);
}

}  // namespace
