// Shared file filter helpers: the settings a read file fills, strides, physical sizes,
// path conversion and the reading of settings of any type.
#include <gtest/gtest.h>

#include <string>

#include "fileformats/file_filter.h"
#include "server/settings_array.h"

namespace kelv {
namespace {

// Tests the shared filter helpers by calling them directly and comparing exact integers, so
// rounding direction and limits are pinned too. The class here owns a block of setting records for
// the tests that need one: it zeroes them on construction, which makes each read as empty, and
// hands every record to FreeSetting at the end, filled or not. The setting tests fill records
// through the Set functions or FillReadSettings and then read them back; the size, path and frame
// tests need no such block.
class Settings {
 public:
  Settings() { std::memset(records_, 0, sizeof(records_)); }
  ~Settings() {
    for (auto& r : records_) FreeSetting(r);
  }
  SettingValue* get() { return records_; }
  SettingValue& operator[](size_t i) { return records_[i]; }

 private:
  SettingValue records_[12];
};

TEST(FileFilterSettings, ReadFileRuleByFormat) {
  struct Row {
    int32_t format;
    int32_t transparency;
    int32_t colors;
  };
  // TransparencyMode -1: left as it was.
  const Row rows[] = {{0, 1, 2}, {1, 1, 16}, {2, 2, 256}, {3, 2, 65536}, {4, 1, 0},   {5, 1, 0},
                      {6, 1, 0}, {7, 1, 0},  {8, 4, 0},   {9, 4, 0},     {10, -1, 0}, {11, -1, 0}};
  for (const Row& row : rows) {
    Settings s;
    // 77 is a value no row expects, so a mode left alone can be told from one written again.
    SetIntegerSetting(s[kSettingTransparencyMode], 77, 0, 0, 0, true);
    FillReadSettings(s.get(), row.format);
    EXPECT_EQ(s[kSettingFormat].type, kSettingInteger);
    EXPECT_EQ(s[kSettingFormat].integer.value, row.format);
    EXPECT_EQ(s[kSettingTransparencyMode].integer.value,
              row.transparency < 0 ? 77 : row.transparency)
        << row.format;
    EXPECT_EQ(s[kSettingColorCount].integer.value, row.colors) << row.format;
    EXPECT_EQ(s[kSettingLocalPalettes].integer.value, 0);
    EXPECT_EQ(s[kSettingHostPercent].type, kSettingReal);
    EXPECT_EQ(s[kSettingHostPercent].real.value, 0.0);
    EXPECT_EQ(s[kSettingHostPercent].real.maximum, 100.0);
    EXPECT_EQ(s[kSettingPaletteOption].integer.value, 4);
    EXPECT_EQ(s[kSettingRenderOption].integer.value, 1);
    EXPECT_EQ(s[kSettingRenderLevel].type, kSettingReal);
    EXPECT_EQ(s[kSettingRenderLevel].real.value, 1.0);
    EXPECT_EQ(s[kSettingRenderLevel].real.minimum, 0.0);
    EXPECT_EQ(s[kSettingRenderLevel].real.maximum, 1.0);
    EXPECT_EQ(s[kSettingFormat].continuous, 0);
    // Only bit 0 of enabled is checked; the other bits may hold anything.
    EXPECT_EQ(s[kSettingFormat].enabled & 1, 1);
  }
}

TEST(FileFilterSettings, ReadsIntegersAndRealsOfEitherType) {
  Settings s;
  EXPECT_EQ(SettingInteger(s[0], 42), 42);  // empty
  SetIntegerSetting(s[0], 9, 0, 10, 0, true);
  EXPECT_EQ(SettingInteger(s[0], 42), 9);
  EXPECT_EQ(SettingReal(s[0], 0.5), 9.0);
  SetRealSetting(s[1], -2.75, 0, 0, 0, true);
  // Conversion truncates toward zero: rounding or flooring -2.75 would give -3.
  EXPECT_EQ(SettingInteger(s[1], 42), -2);
  SetRealSetting(s[1], 1e30, 0, 0, 0, true);
  // 1e30 does not fit an int32_t, so the caller's default comes back instead of an undefined cast.
  EXPECT_EQ(SettingInteger(s[1], 42), 42);
  SetTextSetting(s[2], u"7", 1, 0, true);
  // Text is not parsed, even when it spells a number.
  EXPECT_EQ(SettingInteger(s[2], 42), 42);
}

TEST(FileFilterSizes, StrideAndPhysicalSize) {
  // Rows are padded to 4 bytes: 9 one-bit pixels need 2 bytes and take 4, and 5 pixels of 24 bits
  // need 15 and take 16.
  EXPECT_EQ(BufferStride(1, 9), 4u);
  EXPECT_EQ(BufferStride(4, 9), 8u);
  EXPECT_EQ(BufferStride(24, 5), 16u);
  EXPECT_EQ(BufferStride(0, 5), 0u);
  EXPECT_EQ(PhysicalSize(100, 100), 25400000);
  // A resolution of 0 counts as 75 dpi.
  EXPECT_EQ(PhysicalSize(7, 0), PhysicalSize(7, 75));
  EXPECT_EQ(PhysicalSize(72, 72), 25400000);
  EXPECT_EQ(PhysicalSizeAt75(75), 25400000);
  // One inch is 25400000 units; divided by 75 that is 338666.67, and the fraction is dropped.
  EXPECT_EQ(PhysicalSizeAt75(1), 338666);

  DocumentInfo info;
  StartDocumentInfo(&info);
  EXPECT_EQ(info.one, 1);
  info.format = kBufferBGR24;
  info.width = 10;
  info.height = 20;
  info.dpiY = 96;
  FinishDocumentInfo(&info);
  EXPECT_EQ(info.stride, 32);
  // dpiX was never set by the test, so the 75 is the default, while dpiY keeps its 96.
  EXPECT_EQ(info.dpiX, 75);
  EXPECT_EQ(info.physicalWidth, 3386666);
  EXPECT_EQ(info.physicalHeight, 5291666);
  EXPECT_EQ(FrameBytes(4, 3), 12u);
  // 2^20 * 2^12 is 2^32, and the answer is 0 rather than a wrapped size.
  EXPECT_EQ(FrameBytes(1u << 20, 1 << 12), 0u);  // beyond what a host buffer size holds
}

TEST(FileFilterPaths, ConvertsAndRefusesWhatDoesNotFit) {
  char out[260];
  std::u16string path = u"/tmp/caf\u00e9.bmp";
  ASSERT_TRUE(ConvertPath(path.c_str(), out, sizeof(out)));
  // U+00E9 becomes the single byte E9, not the two bytes of UTF-8.
  EXPECT_STREQ(out, "/tmp/caf\xe9.bmp");
  // 259 characters and the terminator fill the 260 bytes exactly; one more is refused, not cut
  // short.
  std::u16string longest(259, u'a');
  EXPECT_TRUE(ConvertPath(longest.c_str(), out, sizeof(out)));
  std::u16string tooLong(260, u'a');
  EXPECT_FALSE(ConvertPath(tooLong.c_str(), out, sizeof(out)));
  EXPECT_FALSE(ConvertPath(nullptr, out, sizeof(out)));
}

TEST(FileFilterFrames, SinglePicture) {
  FrameInfo info;
  // The non-zero fill proves that the call itself clears the whole name, not just its first
  // character.
  std::memset(&info, 0xBD, sizeof(info));
  ASSERT_EQ(SinglePictureFrameInfo(&info), S_OK);
  EXPECT_EQ(info.duration, 100000000);
  for (WCHAR c : info.name) EXPECT_EQ(c, 0);
  EXPECT_EQ(SinglePictureFrameInfo(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace kelv
