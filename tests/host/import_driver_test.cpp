// The import driver against a fake import filter: what it asks, what it builds, and
// how it reports failures.
#include "host/import_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>

#include "host/fake_file_filters.h"
#include "support/run_command.h"

namespace kelv::host {
namespace {

using test::FakeImportFilter;

// Makes the file exist, because Open refuses a missing path before it asks the filter. The content
// does not matter: the fake filter supplies the picture.
void Touch(const std::string& path) {
  std::ofstream(path) << "data";
}

// The record starts zeroed, so a short name is followed by zeros. At most 40 units are copied, so
// a longer name leaves no ending zero among them; the 45-letter name below relies on this.
FrameInfo Named(int64_t duration, const std::u16string& name) {
  FrameInfo info{};
  info.duration = duration;
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 40), info.name);
  return info;
}

// A 3 x 2 picture of 24-bit pixels, one frame, one layer.
void MakeRgbFile(FakeImportFilter& f) {
  f.info.format = kBufferBGR24;
  f.info.frameCount = 1;
  f.info.layerCount = 1;
  f.info.width = 3;
  f.info.height = 2;
  // Three pixels of 3 bytes make 9, padded to a multiple of 4, which gives 12. The three zeros
  // that end each row of the pixel data are this padding.
  f.info.stride = 12;
  f.info.dpiX = 72;
  // Left at 0 on purpose: the first test expects the document to show 75 for it.
  f.info.dpiY = 0;
  f.frameInfos = {Named(100000000, u"")};
  // Bottom row first: blue, green, red pixels; then the top row white.
  f.frames = {{255, 0,   0,   0,   255, 0,   0,   0,   255, 0, 0, 0,
               255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}};
  f.settings = test::CommonSettings(7, 1);
}

class ImportDriver : public testing::Test {
 protected:
  // Creates the file as well as naming it, so the path can be opened at once. Tests of missing
  // files build their path from dir_ instead.
  std::string File(const std::string& name = "in.pic") {
    std::string path = dir_.file(name);
    Touch(path);
    return path;
  }
  test::TempDir dir_;
  FakeImportFilter filter_;
};

TEST_F(ImportDriver, ReadsAPictureIntoADocument) {
  MakeRgbFile(filter_);
  ImportSession session;
  ImportOptions options;
  options.optionsWord = kImportOptionNoGamma;
  const std::string path = File();
  // Open is where the filter gets the path and the options and where the settings are collected;
  // the pixels follow in ReadDocument.
  ASSERT_TRUE(session.Open(&filter_, "Fake Import", path, options).ok);
  EXPECT_EQ(filter_.openedPath, path);
  EXPECT_EQ(session.settings().size(), 8u);
  EXPECT_EQ(session.settings()[0].integer.value, 7);
  ASSERT_TRUE(session.counterpart().has_value());
  Document d;
  ASSERT_TRUE(session.ReadDocument(d).ok);
  // A stride of 12 times a height of 2 gives the 24 bytes.
  EXPECT_EQ(filter_.lastSize, 24) << "stride x height of the reported format";
  EXPECT_FALSE(filter_.lastPaletteGiven) << "direct formats get no palette";
  EXPECT_EQ(filter_.optionsSeen, kImportOptionNoGamma);
  ASSERT_EQ(d.frameCount(), 1);
  ASSERT_EQ(d.layerCount(), 1);
  EXPECT_EQ(d.dpiX, 72);
  EXPECT_EQ(d.dpiY, 75) << "no resolution reads as 75 dpi";
  EXPECT_EQ(d.sourceFormat, kBufferBGR24);
  EXPECT_EQ(d.layers[0], LayerProperties{}) << "a filter without layers gives the defaults";
  const Image& image = d.frames[0].layers[0];
  // The first row delivered is the bottom one, so its blue, green and red pixels appear at y = 1
  // and the white row at y = 0. An 8-bit 255 widens to 65535.
  EXPECT_EQ(image.at(0, 1).blue, 65535);
  EXPECT_EQ(image.at(1, 1).green, 65535);
  EXPECT_EQ(image.at(2, 1).red, 65535);
  EXPECT_EQ(image.at(2, 1).blue, 0);
  EXPECT_EQ(image.at(0, 0).red, 65535);
  // The 24-bit format carries no alpha, so its pixels are read as opaque.
  EXPECT_EQ(image.at(0, 0).alpha, 65535);
  session.Close();
  EXPECT_EQ(filter_.closes, 1);
}

TEST_F(ImportDriver, FramesLayersNamesAndPalettes) {
  FakeImportFilter& f = filter_;
  f.documentClass = 2;
  f.info.format = kBuffer8Bit;
  f.info.frameCount = 2;
  f.info.layerCount = 2;
  f.info.width = 2;
  f.info.height = 1;
  f.info.paletteColors = 3;
  f.info.flags = 1;
  // The second name has 45 letters, of which Named copies 40 and the document keeps 39.
  f.frameInfos = {Named(40000000, u"first"), Named(60000000, std::u16string(45, u'z'))};
  LayerInfo layer{};
  layer.value80 = 5;
  layer.value100 = -3;
  f.layerInfos = {layer, layer};
  std::copy_n(u"ink", 3, f.layerInfos[1].name);
  // One entry per frame and layer, with the layers of a frame together: frame 0 layer 0, frame 0
  // layer 1, then frame 1. Each holds two pixel indices and two padding bytes.
  f.frames = {{0, 1, 0, 0}, {1, 2, 0, 0}, {2, 2, 0, 0}, {0, 0, 0, 0}};
  // Four bytes per colour in the order blue, green, red, alpha. Entry 0 is red, entry 1 green, and
  // entry 2 blue with alpha 128.
  f.palette = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128};
  ImportSession session;
  ASSERT_TRUE(session.Open(&f, "Fake Import", File()).ok);
  EXPECT_EQ(session.documentClass(), 2);
  Document d;
  ASSERT_TRUE(session.ReadDocument(d).ok);
  EXPECT_TRUE(f.lastPaletteGiven);
  ASSERT_EQ(d.frameCount(), 2);
  EXPECT_EQ(d.frames[0].duration, 40000000);
  EXPECT_EQ(d.frames[0].name, u"first");
  EXPECT_EQ(d.frames[1].name, std::u16string(39, u'z')) << "the 40th character is always 0";
  EXPECT_EQ(d.layers[1].name, u"ink");
  EXPECT_EQ(d.layers[1].field80, 5);
  EXPECT_EQ(d.layers[1].field100, -3);
  EXPECT_EQ(d.frames[0].layers[0].at(1, 0).green, 65535);  // frame 0 layer 0 pixel 1: entry 1
  EXPECT_EQ(d.frames[0].layers[1].at(1, 0).blue, 65535);   // entry 2, alpha 128
  EXPECT_EQ(d.frames[0].layers[1].at(1, 0).alpha, Widen(128));
  EXPECT_EQ(d.frames[1].layers[0].at(0, 0).alpha, Widen(128));
  EXPECT_EQ(d.documentClass, 2);
  EXPECT_EQ(d.flags, 1);
}

TEST_F(ImportDriver, IndicesBeyondTheFilePaletteReadAsOpaqueBlack) {
  FakeImportFilter& f = filter_;
  f.info.format = kBuffer8Bit;
  f.info.frameCount = 1;
  f.info.layerCount = 1;
  f.info.stride = 4;
  f.info.width = 2;
  f.info.height = 1;
  f.info.paletteColors = 1;
  f.frameInfos = {Named(1, u"")};
  // Index 200 points far beyond the single palette colour declared above.
  f.frames = {{0, 200, 0, 0}};
  f.palette = {10, 20, 30, 255};
  ImportSession session;
  ASSERT_TRUE(session.Open(&f, "Fake Import", File()).ok);
  // Reads one frame directly to see the buffer's palette, which has to be filled up to 256 entries
  // for index 200 to find a defined colour there.
  FrameBuffer buffer;
  ASSERT_TRUE(session.ReadFrame(0, 0, buffer).ok);
  EXPECT_GE(buffer.palette.size(), 256u) << "room for every index an 8-bit pixel holds";
  Document d;
  ASSERT_TRUE(session.ReadDocument(d).ok);
  EXPECT_EQ(d.frames[0].layers[0].at(0, 0).red, Widen(30));
  EXPECT_EQ(d.frames[0].layers[0].at(1, 0).red, 0);
  EXPECT_EQ(d.frames[0].layers[0].at(1, 0).alpha, 65535);
}

// The host keeps alpha as a filter delivers it: 32-bit pixels whose alpha is 0
// everywhere stay transparent, in one layer or several (a format whose fourth byte may
// be unused says so itself).
TEST_F(ImportDriver, BlankAlphaIsKept) {
  for (int32_t layers : {1, 2}) {
    // A new filter for each round hides the fixture's one, so no frames are left over from the
    // round before.
    FakeImportFilter f;
    f.info.format = kBufferBGRA32;
    f.info.frameCount = 2;
    f.info.layerCount = layers;
    f.info.width = 1;
    f.info.height = 1;
    f.frameInfos = {Named(1, u""), Named(1, u"")};
    // Two frames of one or two layers need 2 or 4 pixel buffers. The bytes are blue 1, green 2,
    // red 3 and alpha 0; the red must survive although the pixel is transparent.
    for (int32_t i = 0; i < 2 * layers; ++i) f.frames.push_back({1, 2, 3, 0});
    ImportSession session;
    ASSERT_TRUE(session.Open(&f, "Fake Import", File()).ok);
    Document d;
    ASSERT_TRUE(session.ReadDocument(d).ok);
    EXPECT_EQ(d.frames[1].layers[0].at(0, 0).alpha, 0) << layers << " layers";
    EXPECT_EQ(d.frames[0].layers[0].at(0, 0).red, Widen(3));
  }
}

TEST_F(ImportDriver, FailuresNameTheFileAndSayWhy) {
  const std::string path = File("broken.pic");
  // Each setup breaks one thing, mostly starting from the valid picture of MakeRgbFile, so that
  // the message can have just one cause.
  struct Case {
    const char* what;
    void (*setup)(FakeImportFilter&);
    const char* expected;
  } cases[] = {
      {"open refused", [](FakeImportFilter& f) { f.openResult = E_FAIL; },
       "cannot be read: damaged, or not in this format (Fake Import: E_FAIL (0x80004005))"},
      // A class that is listed but whose filter is not built yet is not "damaged".
      {"not built", [](FakeImportFilter& f) { f.openResult = E_NOTIMPL; },
       "Fake Import is not implemented yet"},
      {"unsupported layout",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         // The same E_NOTIMPL reads differently here than from the open call: there the whole
         // filter is unbuilt, here it does not read this kind of picture.
         f.infoResult = E_NOTIMPL;
       },
       "a kind of picture the filter does not read"},
      {"no pixels",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         f.info.width = 0;
       },
       "Fake Import reports a picture of 0 x 2 pixels"},
      {"huge",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         // 2^20 on each side is 2^40 pixels, which has to be refused from the reported size,
         // before any pixels are read.
         f.info.width = f.info.height = 1 << 20;
       },
       "picture too large (1048576 x 1048576 pixels)"},
      {"odd format",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         f.info.format = 11;
       },
       "reports buffer format 11"},
      {"absurd palette",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         f.info.paletteColors = 1 << 30;
       },
       "a palette of 1073741824 colours"},
      {"no frames",
       [](FakeImportFilter& f) {
         MakeRgbFile(f);
         f.info.frameCount = 0;
       },
       "reports 0 frames of 1 layers"},
  };
  for (const Case& c : cases) {
    FakeImportFilter f;
    c.setup(f);
    // These cases must fail in Open itself, so a caller with an open session already has checked
    // sizes, counts and format.
    ImportSession session;
    Status status = session.Open(&f, "Fake Import", path);
    EXPECT_FALSE(status.ok) << c.what;
    // A search from the back limited to position 0 is a test for a prefix: the message starts with
    // the file's path.
    EXPECT_EQ(status.message.rfind(path + ": ", 0), 0u) << status.message;
    EXPECT_NE(status.message.find(c.expected), std::string::npos)
        << c.what << ": " << status.message;
  }
  FakeImportFilter f;
  MakeRgbFile(f);
  // A failing pixel read is met only in ReadDocument, so Open must still succeed here.
  f.readResult = E_FAIL;
  ImportSession session;
  ASSERT_TRUE(session.Open(&f, "Fake Import", path).ok);
  Document d;
  Status status = session.ReadDocument(d);
  EXPECT_EQ(status.message,
            path + ": damaged or truncated pixel data (Fake Import: E_FAIL (0x80004005))");
}

TEST_F(ImportDriver, MissingFilesAndFoldersAreNamed) {
  ImportSession session;
  Status missing = session.Open(&filter_, "Fake Import", dir_.file("nothing.pic"));
  EXPECT_EQ(missing.message, dir_.file("nothing.pic") + ": No such file or directory");
  // The path is checked before the filter is involved, so the filter has seen no open call.
  EXPECT_EQ(filter_.opens, 0);
  Status folder = session.Open(&filter_, "Fake Import", dir_.path());
  EXPECT_EQ(folder.message, dir_.path() + ": is a folder, not a file");
}

TEST_F(ImportDriver, ProgressIsMappedOverAllFramesAndCancels) {
  FakeImportFilter& f = filter_;
  MakeRgbFile(f);
  f.info.frameCount = 2;
  // The frame count, the frame records and the pixel buffers have to agree, so the second frame is
  // added to all three.
  f.frameInfos.push_back(f.frameInfos[0]);
  f.frames.push_back(f.frames[0]);
  ProgressMeter meter;
  ImportOptions options;
  options.progress = &meter;
  ImportSession session;
  ASSERT_TRUE(session.Open(&f, "Fake Import", File(), options).ok);
  Document d;
  ASSERT_TRUE(session.ReadDocument(d).ok);
  // Six reports for two identical frames, so three for each. The last one is 1.0 because progress
  // runs over the whole import and does not restart with each frame.
  EXPECT_EQ(meter.reports(), 6);
  EXPECT_FLOAT_EQ(meter.last(), 1.0f);

  ProgressMeter cancelling;
  cancelling.CancelAtReport(2);
  options.progress = &cancelling;
  // The meter is handed over with the options in Open, so the session is opened again to use the
  // cancelling one.
  ASSERT_TRUE(session.Open(&f, "Fake Import", File(), options).ok);
  Status status = session.ReadDocument(d);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cancelled");
  // The first import read two frames. Report 2 of the second import falls within its first frame,
  // which makes the third and last read.
  EXPECT_EQ(f.reads, 3) << "stopped in the first frame of the second import";
}

TEST_F(ImportDriver, NamesOutsideTheAnsiCodePageReachTheFilterThroughALink) {
  MakeRgbFile(filter_);
  const std::string path = File("\xE6\x97\xA5\xE6\x9C\xAC.pic");  // two CJK characters
  // Guards the test itself: if the filter could take this name, no link would be needed and the
  // checks below would mean nothing.
  ASSERT_FALSE(FilterCanTake(path));
  ImportSession session;
  ASSERT_TRUE(session.Open(&filter_, "Fake Import", path).ok);
  EXPECT_NE(filter_.openedPath, path);
  EXPECT_TRUE(FilterCanTake(filter_.openedPath));
  char target[4096] = {};
  // readlink adds no ending zero. The zeroed array and the size less one make sure that one is
  // there.
  ASSERT_GT(readlink(filter_.openedPath.c_str(), target, sizeof(target) - 1), 0);
  EXPECT_EQ(std::string(target), path);
  // Comes after the link has been read, since the link serves the open session.
  session.Close();
  EXPECT_TRUE(FilterCanTake(dir_.file("plain.pic")));
  EXPECT_TRUE(FilterCanTake(dir_.file("caf\xC3\xA9.pic"))) << "1252 has e-acute";
  // The name is plain ASCII, so its length is the only reason to refuse it.
  EXPECT_FALSE(FilterCanTake(dir_.file(std::string(300, 'a'))));
}

// Only a dot inside the file name with something before it starts an extension. The dot in
// "dir.x/file" belongs to the folder, ".hidden" and "dir/.bmp" begin with theirs, and "a.b.Jpg" is
// split at the last one.
TEST(FileExtension, LowerCaseWithoutTheDot) {
  struct Case {
    const char* path;
    const char* ext;
  } cases[] = {{"a.PNG", "png"}, {"dir.x/file", ""}, {".hidden", ""}, {"a.b.Jpg", "jpg"},
               {"noext", ""},    {"dir/.bmp", ""},   {"x.", ""}};
  for (const Case& c : cases) EXPECT_EQ(FileExtension(c.path), c.ext) << c.path;
}

}  // namespace
}  // namespace kelv::host
