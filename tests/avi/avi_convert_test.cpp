// kelvane and movies: `inspect` lists a movie's streams as ffprobe sees them, `convert`
// carries a movie's frames through GIF, kvd and numbered PNGs (a pattern or a folder) and
// back, and the compressor options choose how the frames are written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "avi/movie_tools.h"
#include "support/run_command.h"

namespace {

using kelv::test::CommandResult;
using kelv::test::RunCommand;
using kelv::test::TempDir;
using kelv::test::movie::Exists;
using kelv::test::movie::FfmpegFrames;
using kelv::test::movie::HaveFfmpeg;
using kelv::test::movie::kFixtures;
using kelv::test::movie::Probe;

// Runs kelvane as a child process on fixture movies and checks its exit status, its printed text
// and the files it leaves. ffprobe and ffmpeg give a second opinion on stream facts and decoded
// frames, so kelvane is not judged only by its own reader. Conversions write into a temporary
// folder made by the test, and tests that need a GIF or a picture folder first produce it there.
CommandResult Kelvane(const std::vector<std::string>& args) {
  return RunCommand(KELV_KELVANE_PATH, args);
}

// Plain substring search, so the expected strings carry their own indentation and line ends where
// these matter.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Stream lines of the text output, and the same facts in the JSON output.
TEST(AviInspect, ListsStreamsAndTiming) {
  REQUIRE_TOOLS();
  const std::string file = kFixtures + "/mjpeg-pcm16-stereo.avi";
  CommandResult text = Kelvane({"inspect", file});
  ASSERT_EQ(text.status, 0) << text.err;
  // The figures follow from each other: 1/25 s is 40000000 ns and 10 frames last 0.400 s; 44100
  // samples of 4 bytes are 176400 bytes per second, and 12288 / 44100 is 0.279 s.
  const std::string expected[] = {
      "AVI:\n  2 streams\n",
      "  0: video 'MJPG' (Motion JPEG), 64 x 48, 24 bits\n",
      "     25/1 (25.000 frames per second), 10 frames from 0, each 40000000 ns, 0.400 s\n",
      "  1: audio tag 0x0001 (PCM), 2 channels, 44100 Hz, 16 bits, block align 4, 176400 bytes "
      "per second\n",
      // 49,152 bytes of 4-byte samples.
      "     44100/1, 12288 units from 0, 0.279 s\n",
  };
  for (const std::string& line : expected) EXPECT_TRUE(Has(text.out, line)) << line;
  // The same as ffprobe's.
  EXPECT_EQ(Probe(file, "a:0", "channels,sample_rate"), "44100\n2\n");
  // ffprobe prints fields in its own order, not the requested one: the query above asks for
  // channels first but gets the sample rate first.
  EXPECT_EQ(Probe(file, "v:0", "width,height,nb_frames"), "64\n48\n10\n");

  CommandResult json = Kelvane({"inspect", "--json", file});
  ASSERT_EQ(json.status, 0) << json.err;
  // The two lengths differ in unit: 10 counts video frames, 12288 counts audio blocks of 4 bytes.
  for (const char* part : {"\"avi\": {", "\"type\": \"video\"", "\"codec\": \"Motion JPEG\"",
                           "\"frameDuration\": 40000000", "\"length\": 10", "\"tag\": 1",
                           "\"channels\": 2", "\"sampleRate\": 44100", "\"bitsPerSample\": 16",
                           "\"blockAlign\": 4", "\"length\": 12288"}) {
    EXPECT_TRUE(Has(json.out, part)) << part;
  }
}

TEST(AviInspect, TwoAudioStreamsAndUncompressedVideo) {
  REQUIRE_TOOLS();
  // The audio streams differ in rate, 22050 and 44100 Hz, so mixing up their headers or order
  // would show.
  CommandResult r = Kelvane({"inspect", kFixtures + "/raw-pal8-2audio-pcm16.avi"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "  0: video 'RGB' (uncompressed RGB), 64 x 48, 8 bits\n")) << r.out;
  EXPECT_TRUE(
      Has(r.out, "  1: audio tag 0x0001 (PCM), 1 channel, 22050 Hz, 16 bits, block align 2"));
  EXPECT_TRUE(
      Has(r.out, "  2: audio tag 0x0001 (PCM), 1 channel, 44100 Hz, 16 bits, block align 2"));
}

TEST(AviInspect, OtherFilesHaveNoMovieSection) {
  // Only the fixtures are needed here, since kelvane makes the GIF itself.
  if (!Exists(kFixtures)) GTEST_SKIP() << "no " << kFixtures;
  TempDir dir;
  const std::string gif = dir.file("a.gif");
  ASSERT_EQ(Kelvane({"convert", kFixtures + "/raw-bgr24-25fps.avi", gif}).status, 0);
  CommandResult r = Kelvane({"inspect", gif});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Has(r.out, "AVI:"));
}

// AVI -> other -> AVI. A document whose frames all last as long is written back at that
// rate: a GIF's delays of 4 hundredths as 25 frames per second, numbered pictures (a
// tenth of a second each) as 10.
struct ViaCase {
  const char* name;
  // A trailing slash asks for a folder, which does not exist yet when the first conversion runs.
  const char* via;   // relative to the test's folder
  const char* rate;  // of the movie written back
};

const ViaCase kVia[] = {
    {"gif", "a.gif", "25/1"},
    {"kvd", "a.kvd", "25/1"},
    {"png_pattern", "f-%03d.png", "10/1"},
    {"png_folder", "frames/", "10/1"},
};

class AviVia : public testing::TestWithParam<ViaCase> {};

// The second conversion sees only the intermediate file, so a loss in either direction shows up in
// the final comparison. The GIF row expects exact frames too, so a replacement fixture must keep
// to colours that GIF can hold.
TEST_P(AviVia, FramesComeBackUnchanged) {
  REQUIRE_TOOLS();
  const ViaCase& c = GetParam();
  TempDir dir;
  const std::string in = kFixtures + "/raw-bgr24-25fps.avi";
  const std::string via = dir.file(c.via);
  const std::string back = dir.file("back.avi");
  CommandResult there = Kelvane({"convert", in, via});
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_TRUE(Has(there.out, "64 x 48, 10 frames")) << there.out;
  CommandResult again = Kelvane({"convert", via, back});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Has(again.out, "64 x 48, 10 frames")) << again.out;
  // Compared inside EXPECT_TRUE so that a failure prints two words and not the frame data.
  EXPECT_TRUE(FfmpegFrames(back) == FfmpegFrames(in)) << "frames differ";
  // The rate comes first, then the frame count: the PNG rows expect 10/1 and then 10.
  EXPECT_EQ(Probe(back, "v:0", "r_frame_rate,nb_frames"), std::string(c.rate) + "\n10\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, AviVia, testing::ValuesIn(kVia),
                         [](const testing::TestParamInfo<ViaCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique.
                           return std::string(info.param.name);
                         });

TEST(AviConvert, GifKeepsTheFrameDuration) {
  REQUIRE_TOOLS();
  TempDir dir;
  const std::string gif = dir.file("a.gif");
  ASSERT_EQ(Kelvane({"convert", kFixtures + "/mjpeg-29.97fps.avi", gif}).status, 0);
  // 1001/30000 s is 3.34 hundredths: GIF rounds to 3.
  CommandResult r = Kelvane({"inspect", "--json", gif});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "\"delay\": 3,")) << r.out.substr(0, 400);
  // Rules out carrying the rounding remainder along: two frames end at 6.67 hundredths, and
  // rounding that to 7 would give the second a delay of 4.
  EXPECT_FALSE(Has(r.out, "\"delay\": 4,"));
}

TEST(AviConvert, FolderOfFramesNumberedFromOne) {
  REQUIRE_TOOLS();
  TempDir dir;
  const std::string frames = dir.file("frames");
  // Frames as ffmpeg numbers them: out1.png .. out10.png.
  CommandResult split =
      RunCommand("/usr/bin/env", {"ffmpeg", "-v", "error", "-i", kFixtures + "/raw-bgr24-25fps.avi",
                                  "-pix_fmt", "rgb24", dir.file("out%d.png")});
  ASSERT_EQ(split.status, 0) << split.err;
  // The wildcard stays outside the quotes so that the shell expands it.
  ASSERT_EQ(RunCommand("/bin/sh", {"-c", "mkdir '" + frames + "' && mv '" + dir.path() +
                                             "'/out*.png '" + frames + "'"})
                .status,
            0);
  const std::string out = dir.file("out.avi");
  CommandResult r = Kelvane({"convert", frames, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FfmpegFrames(out) == FfmpegFrames(kFixtures + "/raw-bgr24-25fps.avi"));
}

TEST(AviConvert, EmptyFolderIsRefused) {
  TempDir dir;
  ASSERT_EQ(RunCommand("/bin/mkdir", {dir.file("empty")}).status, 0);
  CommandResult r = Kelvane({"convert", dir.file("empty"), dir.file("out.avi")});
  EXPECT_NE(r.status, 0);
  // The wording is checked so that a failure for some other reason does not pass as this refusal.
  EXPECT_TRUE(Has(r.err, "no numbered pictures")) << r.err;
  EXPECT_FALSE(Exists(dir.file("out.avi")));
}

struct CompressorCase {
  std::vector<std::string> options;
  const char* codec;  // empty: refused
};

// No options and DIB must give the same codec, and the codec name works in lower case. Quality is
// tried at 10000, just above it and below zero; the last row leaves an option without its value.
const CompressorCase kCompressors[] = {
    {{}, "rawvideo"},
    {{"--video-compressor", "DIB"}, "rawvideo"},
    {{"--video-compressor", "MJPG"}, "mjpeg"},
    {{"--video-compressor", "mjpg", "--video-quality", "10000"}, "mjpeg"},
    {{"--video-compressor", "XVID"}, ""},
    {{"--video-quality", "10001"}, ""},
    {{"--video-quality", "-1"}, ""},
    {{"--video-compressor"}, ""},
};

TEST(AviConvert, CompressorOptions) {
  REQUIRE_TOOLS();
  for (const CompressorCase& c : kCompressors) {
    // A new folder per row, so that an out.avi from an earlier row cannot upset the check that a
    // refused one leaves no file.
    TempDir dir;
    const std::string out = dir.file("out.avi");
    std::vector<std::string> args = {"convert", kFixtures + "/raw-bgr24-25fps.avi", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CommandResult r = Kelvane(args);
    // The first three arguments are fixed, so the label starts at args[3]. It is empty for the
    // first row and shows at most two words.
    const std::string label =
        args.size() > 3 ? args[3] + (args.size() > 4 ? " " + args[4] : "") : "";
    if (*c.codec == 0) {
      EXPECT_NE(r.status, 0) << label;
      EXPECT_FALSE(r.err.empty()) << label;
      EXPECT_FALSE(Exists(out)) << label;
      continue;
    }
    ASSERT_EQ(r.status, 0) << label << ": " << r.err;
    EXPECT_EQ(Probe(out, "v:0", "codec_name"), std::string(c.codec) + "\n") << label;
  }
}

// A higher quality gives a larger Motion JPEG movie.
TEST(AviConvert, QualityChangesTheCompression) {
  REQUIRE_TOOLS();
  TempDir dir;
  auto size = [&](const char* quality) {
    const std::string out = dir.file(std::string("q") + quality + ".avi");
    CommandResult r = Kelvane({"convert", kFixtures + "/raw-bgr24-25fps.avi", out,
                               "--video-compressor", "MJPG", "--video-quality", quality});
    // EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    EXPECT_EQ(r.status, 0) << r.err;
    // Zeroed so that a failed stat gives size 0; if both runs failed, 0 < 0 would still fail the
    // test.
    struct stat st {};
    stat(out.c_str(), &st);
    return st.st_size;
  };
  EXPECT_LT(size("0"), size("10000"));
}

}  // namespace
