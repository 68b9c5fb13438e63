// kelvane convert and inspect as a user runs them: the filters chosen by extension,
// settings carried to the counterpart, overrides, and one-line errors that name the
// file, with nothing half-written left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "host/file_conversion.h"
#include "interop_support.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// Runs the kelvane program on fixture pictures and checks its exit status, its output and the
// files it leaves. Each test has a temporary folder of its own, which holds both the converted
// files and the registry named in the environment of each run, so tests do not affect one another.
// Many tests convert first and then inspect the result, since the settings stored in a written
// file show only when it is read again. Without the fixtures the tests are skipped.
class KelvaneConvert : public testing::Test {
 protected:
  // Each call is a run of its own: what one run leaves for the next is in the folder, as files or
  // in the registry.
  CommandResult Run(const std::vector<std::string>& args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  // The files of the work folder, the registry aside.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.path().c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Matches the beginning of the name, so files whose names continue after "registry.db" are
        // left out as well.
        if (name != "." && name != ".." && name.rfind("registry.db", 0) != 0) names.push_back(name);
      }
      closedir(d);
    }
    // readdir gives names in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Converts the fixture instead of copying it, so the file has been written by the PNG exporter
  // with its default settings. A failed conversion is recorded, but the path is returned all the
  // same. The file is named in.png and shows up in Files().
  std::string Png() {
    const std::string path = dir_.file("in.png");
    CommandResult r = Run({"convert", Fixture("png/pngsuite/png/basn6a08.png"), path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }
  void SetUp() override {
    if (!FixturesPresent()) GTEST_SKIP() << "no fixtures at " << kFixtures;
  }
  TempDir dir_;
};

// The value of one line of the text output ("Label:   value").
std::string Field(const std::string& text, const std::string& label) {
  size_t at = text.find(label + ":");
  if (at == std::string::npos) return {};
  at = text.find_first_not_of(' ', at + label.size() + 1);
  return text.substr(at, text.find('\n', at) - at);
}

TEST_F(KelvaneConvert, ConvertsByExtensionAndSaysWhat) {
  const std::string in = Fixture("bmp/bmpsuite/g/pal8.bmp");
  CommandResult r = Run({"convert", in, dir_.file("out.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, in + " -> " + dir_.file("out.png") +
                       ": 127 x 64, 1 frame, 1 layer (BMP Import -> PNG Export, format 8)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"out.png"}) << "no temporary file is left";
  CommandResult info = Run({"inspect", dir_.file("out.png")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "Import filter"), "PNG Import (TALIX.PNGImport)");
  EXPECT_EQ(Field(info.out, "Size"), "127 x 64 pixels");
  EXPECT_EQ(Field(info.out, "Buffer format"), "8 (32 bits per pixel)");
}

TEST_F(KelvaneConvert, CounterpartsTakeTheSettingsOfTheFileThatWasRead) {
  // An RLE8 bitmap, then a copy of it without options: still 8-bit and run-length coded.
  const std::string rle = dir_.file("rle.bmp");
  // Format 2 has 8 bits per pixel and setting 8 is the exporter's compression; neither is the
  // default, so finding them in the copy shows that they came from the file.
  CommandResult r = Run({"convert", Png(), rle, "--format", "2", "--set", "8=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No options here: format and compression can only come from what the import filter read.
  r = Run({"convert", rle, dir_.file("copy.bmp")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(BMP Import -> BMP Export, format 2)"), std::string::npos) << r.out;
  CommandResult info = Run({"inspect", dir_.file("copy.bmp")});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "Buffer format"), "2 (8 bits per pixel)");
  EXPECT_NE(info.out.find("  8 setting 8: integer 1"), std::string::npos) << info.out;
  // Not counterparts: the exporter's own defaults (PNG: 32-bit RGBA).
  r = Run({"convert", rle, dir_.file("copy.png")});
  EXPECT_NE(r.out.find("(BMP Import -> PNG Export, format 8)"), std::string::npos) << r.out;
}

// Records carried over from the file that was read say no range of their own (0..0);
// the export filter's own ranges hold its options, so they can be set as from any file.
TEST_F(KelvaneConvert, CarriedRecordsDoNotBlockTheExportersOwnOptions) {
  const std::string png = Png();
  const std::string bmp = dir_.file("plain.bmp");
  const std::string jpg = dir_.file("photo.jpg");
  ASSERT_EQ(Run({"convert", png, bmp}).status, 0);
  ASSERT_EQ(Run({"convert", png, jpg}).status, 0);
  // The order matters: the third case reads interlaced.png, which the second writes. It also sets
  // the option back to 0, so a carried 1 can be overridden downwards.
  struct Case {
    std::vector<std::string> args;
    const char* inspected;  // the output's record 8, as inspect shows it
  } cases[] = {
      {{"convert", bmp, dir_.file("rle.bmp"), "--format", "2", "--set", "8=1"},
       "  8 setting 8: integer 1"},
      {{"convert", png, dir_.file("interlaced.png"), "--set", "8=1"}, "  8 setting 8: integer 1"},
      {{"convert", dir_.file("interlaced.png"), dir_.file("plain.png"), "--set", "8=0"},
       "  8 setting 8: integer 0"},
      {{"convert", jpg, dir_.file("x.png"), "--set", "2=16"}, nullptr},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    // For the case that starts from a JPEG, success of the conversion is enough.
    if (!c.inspected) continue;
    CommandResult info = Run({"inspect", c.args[2]});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(c.inspected), std::string::npos) << c.args[2] << "\n" << info.out;
  }
  // The exporter's own range still holds.
  CommandResult r = Run({"convert", bmp, dir_.file("bad.bmp"), "--set", "8=5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("BMP Export: setting 'compression' (8) takes a whole number from 0 to 1, not '5'"),
      std::string::npos)
      << r.err;
}

TEST_F(KelvaneConvert, ErrorsAreOneLineNameTheFileAndWriteNothing) {
  const std::string png = Png();
  // A damaged copy: the first 100 bytes of the file.
  std::ifstream source(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(source)), {});
  const std::string cut = dir_.file("cut.png");
  // The unnamed stream closes at the end of the statement, so the cut file is complete on disk
  // before the command reads it.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 100);
  // An output that exists already: several of the refused conversions below aim at it, and its
  // content must outlast them.
  std::ofstream(dir_.file("keep.bmp")) << "old";
  // The message is searched for as a part of the error line, so texts ending in "(" leave the rest
  // open. The table mixes errors found in the arguments, while choosing a filter, while reading
  // and while checking the settings.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"convert", dir_.file("none.png"), dir_.file("x.bmp")},
       dir_.file("none.png") + ": No such file or directory"},
      {{"convert", png, dir_.file("x.tiff")},
       dir_.file("x.tiff") + ": no export filter for '.tiff' ("},
      {{"convert", dir_.file("x.tga"), dir_.file("x.bmp")},
       dir_.file("x.tga") + ": no import filter for '.tga' ("},
      {{"convert", png, dir_.file("noext")},
       dir_.file("noext") + " has no extension to choose an export filter by"},
      {{"convert", cut, dir_.file("x.bmp")},
       cut + ": damaged or truncated pixel data (PNG Import: E_FAIL"},
      {{"convert", png, dir_.file("keep.bmp"), "--format", "4"},
       "BMP Export does not offer format 4 (offered: 0, 1, 2, 6, 7, 8)"},
      {{"convert", png, dir_.file("keep.bmp"), "--set", "8=5"},
       "BMP Export: setting 'compression' (8) takes a whole number from 0 to 1, not '5'"},
      {{"convert", png, dir_.file("keep.bmp"), "--set", "1=4"},
       "BMP Export does not allow transparency mode 4 with format 7 (allowed: 1)"},
      {{"convert", png, dir_.file("keep.bmp"), "--set"}, "--set needs a value"},
      {{"convert", png, dir_.file("keep.bmp"), "--format", "x"},
       "--format needs a buffer format number"},
      {{"convert", png}, "usage: kelvane convert IN OUT"},
      {{"convert", png, dir_.file("x.bmp"), "--bogus"}, "unknown option '--bogus'"},
      {{"convert", png, dir_.path()}, "has no extension"},
      {{"inspect", cut}, cut + ": damaged or truncated pixel data"},
      {{"inspect", dir_.file("none.bmp")}, dir_.file("none.bmp") + ": No such file or directory"},
      {{"inspect"}, "usage: kelvane inspect FILE [--json]"},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err.rfind("kelvane: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << "expected: " << c.message << "\nwas: " << r.err;
    // Exactly one line break, so a second message or a trailing usage text would fail.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Neither x.bmp, x.tiff nor noext may appear: only the three files made by the test itself are
  // left.
  EXPECT_EQ(Files(), (std::vector<std::string>{"cut.png", "in.png", "keep.bmp"}));
  std::ifstream kept(dir_.file("keep.bmp"));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "old");
}

TEST_F(KelvaneConvert, ASinglePictureFormatKeepsFrameZeroAndSaysSoInOneLine) {
  // This test also exports and imports in its own process, which needs the module registered there
  // too.
  RegisterTheModule();
  host::Document d;
  d.width = 4;
  d.height = 3;
  // The layers are set up before the frames are added, so that each frame has a picture for both;
  // the pixel below is written to the second layer of frame 0.
  d.layers.resize(2);
  for (int f = 0; f < 3; ++f) d.AddFrame();
  // One opaque red pixel, in the order blue, green, red, alpha, on the upper layer only. It
  // reaches the PNG only if the layers are composited, while (0, 0) stays transparent because
  // neither layer has anything there.
  d.frames[0].layers[1].at(1, 1) = Pixel64{0, 0, 65535, 65535};
  const std::string kvd = dir_.file("three.kvd");
  ASSERT_TRUE(host::ExportFile(d, kvd, {}).ok);
  CommandResult r = Run({"convert", kvd, dir_.file("one.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The note goes to the error output although the status is 0: losing frames is reported, not
  // refused.
  EXPECT_EQ(r.err,
            "kelvane: note: PNG Export keeps frame 0 of 3 only; the 2 layers composited into "
            "one\n");
  EXPECT_NE(r.out.find("4 x 3, 3 frames, 2 layers (Kelvane Import -> PNG Export, format 8)"),
            std::string::npos)
      << r.out;
  host::Document back;
  ASSERT_TRUE(ImportWithModule(dir_.file("one.png"), back).ok);
  EXPECT_EQ(back.frames[0].layers[0].at(1, 1).red, 65535) << "the layers of frame 0, composited";
  EXPECT_EQ(back.frames[0].layers[0].at(0, 0).alpha, 0);
}

TEST_F(KelvaneConvert, InspectDescribesDocumentFramesLayersAndSettings) {
  const std::string in = Fixture("png/pngsuite/png/basi3p04.png");
  CommandResult r = Run({"inspect", in});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field(r.out, "File"), in);
  EXPECT_EQ(Field(r.out, "Document class"), "1 (single picture)");
  EXPECT_EQ(Field(r.out, "Buffer format"), "1 (4 bits per pixel)");
  EXPECT_EQ(Field(r.out, "Size"), "32 x 32 pixels");
  EXPECT_EQ(Field(r.out, "Palette colours"), "16");
  EXPECT_EQ(Field(r.out, "Resolution"), "75 x 75 dpi");
  EXPECT_EQ(Field(r.out, "Counterpart"), "TALIX.PNGExport");
  EXPECT_NE(r.out.find("Frame list:\n  0: 100000000 ns (100 ms) \"\"\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Layer list:\n  0: \"\" 1 10 -1 0 0 0 0 (defaults)\n"), std::string::npos);
  EXPECT_NE(r.out.find("  0 Format: integer 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1 TransparencyMode: integer 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  8 setting 8: integer 1\n"), std::string::npos) << "interlaced";

  CommandResult json = Run({"inspect", in, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // Looks for single fields in the text, so their order in the JSON is free, but the space after
  // each colon is not.
  for (const char* expected :
       {"\"format\": 1", "\"width\": 32", "\"paletteColors\": 16",
        "\"counterpart\": \"TALIX.PNGExport\"", "\"name\": \"TransparencyMode\"",
        "\"reported\": false", "\"progId\": \"TALIX.PNGImport\""}) {
    EXPECT_NE(json.out.find(expected), std::string::npos) << expected << "\n" << json.out;
  }
}

}  // namespace
}  // namespace kelv::test
