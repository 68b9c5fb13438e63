// AVI files against ffmpeg: the platform's decompressor gives the frames ffmpeg decodes,
// damaged files are refused, and what the filters write plays with the same frames,
// frame rate and audio. A save that fails or is cancelled leaves no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "avi/movie_tools.h"
#include "support/run_command.h"
#include "win32/kelv_video.h"
#include "win32/registry.h"
#include "win32/vfw.h"

namespace {

using kelv::test::CommandResult;
using kelv::test::RunCommand;
using kelv::test::TempDir;
using kelv::test::movie::Exists;
using kelv::test::movie::FfmpegFrames;
using kelv::test::movie::HaveFfmpeg;
using kelv::test::movie::kFixtures;
using kelv::test::movie::Probe;

// The payloads of one audio stream's packets, back to back.
std::string AudioPackets(const std::string& file, int stream) {
  // Copying the codec into the raw data format strips the container without decoding, so a
  // comparison covers the stored bytes themselves. The number after 0:a: counts among the audio
  // streams only, so 0 is the first sound stream even where the video comes before it.
  CommandResult r = RunCommand(
      "/usr/bin/env", {"ffmpeg", "-v", "error", "-i", file, "-map", "0:a:" + std::to_string(stream),
                       "-c", "copy", "-f", "data", "-"});
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  return r.out;
}

// Decodes every frame through the platform the way the import filter does.
struct Decoded {
  // Both results start as failures, so a step that was not reached reads as failed: when the open
  // fails, stream stays E_FAIL and cannot be taken for AVIERR_NODATA.
  HRESULT open = E_FAIL;
  HRESULT stream = E_FAIL;
  bool frames = false;
  std::string pixels;  // top-down bgr24
};

// Each stage runs only if the one before it succeeded, and whatever was opened is given back in
// reverse order: frame decoder, stream, file, library. The caller judges the outcome from the
// fields, since refusal is the expected result for some files.
Decoded DecodeWithPlatform(const std::string& file) {
  Decoded d;
  AVIFileInit();
  PAVIFILE movie = nullptr;
  d.open = AVIFileOpenA(&movie, file.c_str(), OF_READ, nullptr);
  PAVISTREAM video = nullptr;
  if (d.open == 0) d.stream = AVIFileGetStream(movie, &video, streamtypeVIDEO, 0);
  if (d.stream == 0) {
    AVISTREAMINFOA info{};
    EXPECT_EQ(AVIStreamInfoA(video, &info, sizeof(info)), 0);
    BITMAPINFOHEADER want{};
    want.biSize = sizeof(want);
    // The right and bottom edges serve as width and height, which holds for a frame rectangle that
    // starts at 0, 0. The height is positive, which in a BITMAPINFOHEADER asks for bottom-up rows.
    want.biWidth = info.rcFrame.right;
    want.biHeight = info.rcFrame.bottom;
    want.biPlanes = 1;
    want.biBitCount = 24;
    PGETFRAME frames = AVIStreamGetFrameOpen(video, &want);
    d.frames = frames != nullptr;
    for (DWORD f = 0; frames && f < info.dwLength; ++f) {
      // Positions in a stream count from dwStart, not from zero, so the loop index is added to it.
      const auto* packed = static_cast<const uint8_t*>(
          AVIStreamGetFrame(frames, static_cast<LONG>(info.dwStart + f)));
      if (!packed) {
        ADD_FAILURE() << file << ": frame " << f;
        // Stopping here leaves the pixels short, so the comparison with ffmpeg fails as well as
        // this frame.
        break;
      }
      BITMAPINFOHEADER h;
      // The frame comes as a packed bitmap, header first and pixels after it. The header is copied
      // out so that it can be read without relying on the buffer's alignment.
      std::memcpy(&h, packed, sizeof(h));
      EXPECT_EQ(h.biBitCount, 24);
      // Bitmap rows are padded to a multiple of four bytes: a 63 pixel row has 189 bytes of colour
      // and takes 192.
      const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) & ~size_t{3};
      // A 24-bit bitmap has no colour table here, so the pixels follow the header directly.
      const uint8_t* pixels = packed + h.biSize;
      // The last stored row is the top of the picture, so walking backwards gives top-down order.
      // Only the width times three bytes are kept, because ffmpeg's raw output has no row padding.
      for (LONG y = h.biHeight - 1; y >= 0; --y) {
        d.pixels.append(reinterpret_cast<const char*>(pixels + y * stride), h.biWidth * 3);
      }
    }
    if (frames) {
      EXPECT_EQ(AVIStreamGetFrameClose(frames), 0);
    }
    AVIStreamRelease(video);
  }
  if (movie) AVIFileRelease(movie);
  AVIFileExit();
  return d;
}

struct FixtureCase {
  const char* file;
  bool video;  // false: refused (damaged, or no video stream)
};

const FixtureCase kFixtureCases[] = {
    {"audio-only-pcm16.avi", false},
    {"bad-riff-signature.avi", false},
    {"bad-truncated-half.avi", false},
    {"bad-truncated-in-header.avi", false},
    {"cinepak-25fps.avi", true},
    {"mjpeg-25fps.avi", true},
    {"mjpeg-29.97fps.avi", true},
    {"mjpeg-adpcm-ms.avi", true},
    {"mjpeg-pcm-u8-mono.avi", true},
    {"mjpeg-pcm16-stereo.avi", true},
    {"msrle4-bmpsuite-5fps.avi", true},
    {"msrle8-bmpsuite-5fps.avi", true},
    {"msrle8-im-15fps.avi", true},
    {"msvideo1-rgb555-15fps.avi", true},
    {"png-in-avi-25fps.avi", true},
    {"questionable-no-idx1.avi", true},
    {"raw-bgr24-15fps.avi", true},
    {"raw-bgr24-25fps-bottomup.avi", true},
    {"raw-bgr24-25fps.avi", true},
    {"raw-bgr24-29.97fps.avi", true},
    {"raw-bgr24-odd-63x47.avi", true},
    {"raw-bgr24-pcm16-mono.avi", true},
    {"raw-bgra32-25fps-bottomup.avi", true},
    {"raw-bgra32-25fps.avi", true},
    {"raw-gray8-as-pal8-15fps.avi", true},
    {"raw-pal8-25fps-bottomup.avi", true},
    {"raw-pal8-25fps.avi", true},
    {"raw-pal8-2audio-pcm16.avi", true},
    {"raw-rgb555-25fps-bottomup.avi", true},
    {"raw-rgb555-25fps.avi", true},
    {"zmbv-25fps.avi", true},
};

class AviFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(AviFixture, DecodesAsFfmpegDoesOrIsRefused) {
  REQUIRE_TOOLS();
  const std::string file = kFixtures + "/" + GetParam().file;
  const Decoded d = DecodeWithPlatform(file);
  if (!GetParam().video) {
    // A file may be refused in two ways: the open fails, or it opens and has no video stream to
    // give. Any other stream error after a good open fails the test.
    EXPECT_TRUE(FAILED(d.open) || d.stream == AVIERR_NODATA)
        << std::hex << d.open << " " << d.stream;
    return;
  }
  ASSERT_EQ(d.open, 0);
  ASSERT_EQ(d.stream, 0);
  ASSERT_TRUE(d.frames);
  const std::string expected = FfmpegFrames(file);
  // Without this, a decoder and an ffmpeg run that both gave nothing would count as equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(d.pixels.size(), expected.size());
  // The comparison is reduced to a bool so that a mismatch doesn't print whole movies of binary
  // data; the size check before it tells a missing frame from a wrong pixel.
  EXPECT_TRUE(d.pixels == expected) << "frames differ from ffmpeg's";
}

INSTANTIATE_TEST_SUITE_P(Files, AviFixture, testing::ValuesIn(kFixtureCases),
                         [](const testing::TestParamInfo<FixtureCase>& info) {
                           std::string name = info.param.file;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, and the names must differ: raw-bgr24-29.97fps.avi
                           // becomes raw_bgr24_29_97fps_avi.
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// kelvane convert AVI -> AVI: the frames, the frame rate and every audio packet survive.
struct RoundTripCase {
  const char* file;
  const char* rate;  // the written rate: whole frames per second
  // How many audio streams are compared packet by packet, counted from stream 0.
  int audioStreams;
};

const RoundTripCase kRoundTrips[] = {
    {"raw-bgr24-25fps.avi", "25/1", 0},    {"raw-bgr24-15fps.avi", "15/1", 0},
    {"raw-bgr24-29.97fps.avi", "30/1", 0}, {"raw-bgr24-odd-63x47.avi", "25/1", 0},
    {"mjpeg-pcm16-stereo.avi", "25/1", 1}, {"mjpeg-adpcm-ms.avi", "25/1", 1},
    {"mjpeg-pcm-u8-mono.avi", "25/1", 1},  {"raw-pal8-2audio-pcm16.avi", "25/1", 2},
    {"msrle8-im-15fps.avi", "15/1", 0},
};

class AviRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(AviRoundTrip, KeepsFramesRateAndAudio) {
  REQUIRE_TOOLS();
  const RoundTripCase& c = GetParam();
  TempDir dir;
  const std::string in = kFixtures + "/" + c.file;
  const std::string out = dir.file("out.avi");
  CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", in, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FfmpegFrames(out) == FfmpegFrames(in)) << "frames differ";
  // ffprobe ends each value with a line break, hence the one added to the expected rate.
  EXPECT_EQ(Probe(out, "v:0", "r_frame_rate"), std::string(c.rate) + "\n");
  // Each audio stream prints its index on a line of its own, so with single-digit indexes equal
  // text lengths mean equal stream counts, whatever the indexes are.
  EXPECT_EQ(Probe(out, "a", "index").size(), Probe(in, "a", "index").size());
  for (int a = 0; a < c.audioStreams; ++a) {
    const std::string source = AudioPackets(in, a);
    EXPECT_FALSE(source.empty());
    EXPECT_TRUE(AudioPackets(out, a) == source) << "audio stream " << a;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AviRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(AviConvert, RefusedInputLeavesNoFile) {
  // Only the movies are needed: the command's own status and message are judged, so this runs
  // without ffmpeg.
  if (!Exists(kFixtures)) GTEST_SKIP() << "no " << kFixtures;
  const std::pair<const char*, const char*> refused[] = {
      {"bad-truncated-half.avi", "; the movie is shorter than its RIFF header says\n"},
      {"bad-riff-signature.avi", "not in this format"},
      {"bad-truncated-in-header.avi", "; the movie is shorter than its RIFF header says\n"},
      {"audio-only-pcm16.avi", "; the movie has no video stream (1 stream, 1 of them audio)\n"},
  };
  for (const auto& [bad, reason] : refused) {
    // A new directory for each movie, so a file left by one case can't be blamed on the next.
    TempDir dir;
    const std::string out = dir.file("out.avi");
    CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", kFixtures + "/" + bad, out});
    EXPECT_NE(r.status, 0) << bad;
    EXPECT_NE(r.err.find(reason), std::string::npos) << bad << ": " << r.err;
    EXPECT_FALSE(Exists(out)) << bad;
  }
}

// A video stream of the caller's own: w x h 24-bit frames of one grey level each.
class GreyStream final : public kelv::test::movie::MadeUpStream {
 public:
  GreyStream(LONG width, LONG height, DWORD frames)
      : width_(width), height_(height), frames_(frames) {}
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count is kept but reaching zero deletes nothing, so the stream can live on the test's
  // stack. It must outlive the save that uses it.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG lSize) override {
    AVISTREAMINFOW info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 10;
    info.dwLength = frames_;
    info.rcFrame = RECT{0, 0, width_, height_};
    // No more than the caller's stated size is copied, so a shorter structure gets the leading
    // fields and nothing is written past it.
    std::memcpy(psi, &info, std::min<size_t>(sizeof(info), lSize));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID format, LONG* size) override {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width_;
    h.biHeight = height_;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // A call with no buffer, or too small a one, copies nothing and still learns the size needed,
    // so a caller can ask first and fetch afterwards.
    if (format && *size >= static_cast<LONG>(sizeof(h))) std::memcpy(format, &h, sizeof(h));
    *size = sizeof(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(LONG start, LONG, LPVOID buffer, LONG size, LONG* bytes,
                                 LONG* samples) override {
    // Frame 3 is filled with 60 in all three channels and in the row padding. memset keeps only
    // the low byte, so the levels rise through frame 12 (240) and wrap at frame 13.
    std::memset(buffer, static_cast<int>(start * 20), static_cast<size_t>(size));
    *bytes = size;
    *samples = 1;
    return S_OK;
  }

 private:
  LONG width_, height_;
  DWORD frames_;
  std::atomic<ULONG> refs_{1};
};

std::atomic<int> g_calls{0};
// The save callback has no parameter for caller data, so the count and the stopping point are
// globals. Each test that passes the callback sets both before it saves.
int g_stopAt = -1;
BOOL CALLBACK CountingCallback(int percent) {
  ++g_calls;
  // A true result asks the save to stop. With g_stopAt at 40 the first report of 40 percent or
  // more does so; a negative value lets the save run to its end.
  return g_stopAt >= 0 && percent >= g_stopAt;
}

struct SaveCase {
  const char* name;
  LONG width, height;
  DWORD frames;
  int stopAt;        // -1: never
  HRESULT expected;  // AVIERR_OK: the file exists afterwards
  DWORD handler;     // 0: uncompressed
};

const SaveCase kSaves[] = {
    {"whole", 6, 4, 5, -1, AVIERR_OK, 0},
    {"motion_jpeg", 6, 4, 5, -1, AVIERR_OK, mmioFOURCC('M', 'J', 'P', 'G')},
    {"cancelled", 6, 4, 5, 40, AVIERR_USERABORT, 0},
    {"absurd_size", 70000, 4, 5, -1, AVIERR_BADFORMAT, 0},
    {"no_width", 0, 4, 5, -1, AVIERR_BADFORMAT, 0},
};

class AviSave : public testing::TestWithParam<SaveCase> {};

TEST_P(AviSave, WritesOnlyWhatSucceeds) {
  const SaveCase& c = GetParam();
  TempDir dir;
  const std::string out = dir.file("out.avi");
  GreyStream stream(c.width, c.height, c.frames);
  PAVISTREAM streams[1] = {&stream};
  AVICOMPRESSOPTIONS options{};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = c.handler;
  options.dwQuality = 10000;
  LPAVICOMPRESSOPTIONS list[1] = {&options};
  g_calls = 0;
  g_stopAt = c.stopAt;
  AVIFileInit();
  // The streams and options are parallel arrays of pointers to locals, one entry per stream, and
  // the count passed must match both.
  EXPECT_EQ(AVISaveVA(out.c_str(), nullptr, CountingCallback, 1, streams, list), c.expected);
  AVIFileExit();
  EXPECT_EQ(Exists(out), c.expected == AVIERR_OK);
  EXPECT_FALSE(Exists(out + ".saving~")) << "the temporary file stays behind";
  if (c.expected == AVIERR_OK) {
    // A video save reports once per frame, so five frames give exactly five calls.
    EXPECT_EQ(g_calls.load(), static_cast<int>(c.frames));
    if (HaveFfmpeg()) {
      std::string frames = FfmpegFrames(out);
      // This must stop the test on a mismatch, because the loop below indexes into the string: 6 x
      // 4 pixels of 3 bytes make 72 bytes a frame, 360 for five.
      ASSERT_EQ(frames.size(), size_t{6} * 4 * 3 * c.frames);
      EXPECT_EQ(Probe(out, "v:0", "codec_name"), c.handler ? "mjpeg\n" : "rawvideo\n");
      EXPECT_EQ(Probe(out, "v:0", "r_frame_rate"), "10/1\n");
      // Frame f is grey level 20 f (within a step or two after compression).
      for (DWORD f = 0; f < c.frames; ++f) {
        // The offset f * 72 is the first byte of frame f: frame 4 starts at byte 288 and should
        // hold 80. JPEG is lossy, so it gets a margin of 3, while uncompressed frames must match
        // exactly.
        EXPECT_NEAR(static_cast<uint8_t>(frames[f * 72]), f * 20, c.handler ? 3 : 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AviSave, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                           return std::string(info.param.name);
                         });

// The bytes AVIStreamRead gives for a file's audio stream are its chunks', as ffmpeg
// copies them; the length is counted in samples of the block size.
struct AudioReadCase {
  const char* file;
  int stream;
  // Bytes in one sample across all channels: 16-bit stereo has 2 x 2 = 4. For ADPCM it is a whole
  // compressed block, which can't be split.
  LONG sampleSize;
};

const AudioReadCase kAudioReads[] = {
    {"mjpeg-pcm16-stereo.avi", 0, 4},    {"mjpeg-pcm-u8-mono.avi", 0, 1},
    {"raw-pal8-2audio-pcm16.avi", 0, 2}, {"raw-pal8-2audio-pcm16.avi", 1, 2},
    {"mjpeg-adpcm-ms.avi", 0, 1024},
};

TEST(AviAudioRead, ChunksAsFfmpegCopiesThem) {
  REQUIRE_TOOLS();
  for (const AudioReadCase& c : kAudioReads) {
    const std::string file = kFixtures + "/" + c.file;
    AVIFileInit();
    PAVIFILE movie = nullptr;
    PAVISTREAM sound = nullptr;
    ASSERT_EQ(AVIFileOpenA(&movie, file.c_str(), OF_READ, nullptr), 0) << c.file;
    ASSERT_EQ(AVIFileGetStream(movie, &sound, streamtypeAUDIO, c.stream), 0) << c.file;
    AVISTREAMINFOA info{};
    ASSERT_EQ(AVIStreamInfoA(sound, &info, sizeof(info)), 0);
    EXPECT_EQ(static_cast<LONG>(info.dwSampleSize), c.sampleSize) << c.file;
    LONG bytes = -1;
    LONG samples = -1;
    // With no buffer the call only reports what a convenient read would give. For these files that
    // is the whole stream, so the result sizes the buffer for the read that follows.
    ASSERT_EQ(AVIStreamRead(sound, 0, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples), 0);
    EXPECT_EQ(samples, static_cast<LONG>(info.dwLength)) << c.file;
    EXPECT_EQ(bytes, samples * c.sampleSize) << c.file;
    // Filled with a marker, so bytes the read fails to write show up as differences from ffmpeg's
    // copy.
    std::string all(static_cast<size_t>(bytes), '\xBD');
    // The byte count goes in by value as the buffer size and by address as the result, so
    // afterwards it holds what was really read.
    ASSERT_EQ(AVIStreamRead(sound, 0, samples, all.data(), bytes, &bytes, &samples), 0);
    EXPECT_TRUE(all == AudioPackets(file, c.stream)) << c.file << " stream " << c.stream;
    // A piece from the middle, into a buffer that holds fewer samples than asked for.
    if (samples > 4) {
      // Room for two samples and not for the third; one guard byte after the buffer named.
      const LONG room = 3 * c.sampleSize - 1;
      // For 4-byte samples the room is 11 bytes and the string 12: two samples fill 8, a third
      // would need 12, and the last byte lies outside the size given to the read.
      std::string piece(static_cast<size_t>(room) + 1, '\xBD');
      LONG got = 0;
      // The sample count goes to a variable of its own because the total is needed again below.
      // The byte count is overwritten and now holds two samples' worth.
      EXPECT_EQ(AVIStreamRead(sound, 2, 3, piece.data(), room, &bytes, &got), 0);
      EXPECT_EQ(got, 2);
      EXPECT_EQ(bytes, 2 * c.sampleSize);
      EXPECT_EQ(piece.substr(0, 2 * c.sampleSize), all.substr(2 * c.sampleSize, 2 * c.sampleSize));
      EXPECT_EQ(piece.back(), '\xBD') << "written past the samples read";
    }
    // Past the end: nothing, and no failure.
    LONG none = -1;
    // The first position after the last sample is the stream's length. The size passed still has
    // room for one sample, so getting none is due to the position and not to the buffer.
    EXPECT_EQ(AVIStreamRead(sound, samples, 1, all.data(), bytes, &bytes, &none), 0);
    EXPECT_EQ(none, 0);
    AVIStreamRelease(sound);
    AVIFileRelease(movie);
    AVIFileExit();
  }
}

// A PCM stream of the caller's own: 16-bit samples 0, 1, 2, ... at rate.
class RampStream final : public kelv::test::movie::MadeUpStream {
 public:
  // The format tag and the rate are free, so a test can describe a stream the save has to refuse.
  RampStream(WORD tag, DWORD rate, LONG samples) : tag_(tag), rate_(rate), samples_(samples) {}
  // Nothing is counted, so the object has no shared state and can be copied, unlike a stream with
  // an atomic count. Its owner alone decides how long it lives.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG lSize) override {
    AVISTREAMINFOW info{};
    info.fccType = streamtypeAUDIO;
    info.dwScale = 1;
    info.dwRate = rate_;
    info.dwLength = static_cast<DWORD>(samples_);
    info.dwSampleSize = 2;
    std::memcpy(psi, &info, std::min<size_t>(sizeof(info), lSize));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID format, LONG* size) override {
    WAVEFORMATEX w{};
    w.wFormatTag = tag_;
    w.nChannels = 1;
    w.nSamplesPerSec = rate_;
    w.nAvgBytesPerSec = rate_ * 2;
    w.nBlockAlign = 2;
    w.wBitsPerSample = 16;
    if (format && *size >= static_cast<LONG>(sizeof(w))) std::memcpy(format, &w, sizeof(w));
    *size = sizeof(w);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(LONG start, LONG count, LPVOID buffer, LONG size, LONG* bytes,
                                 LONG* samples) override {
    // The least of what was asked, what is left and what fits whole: at 3990 of 4000, asking 100
    // with 50 bytes of room gives min(100, 10, 25) = 10. A start past the end or a negative count
    // would go below zero and is raised to 0.
    LONG n = std::max<LONG>(0, std::min({count, samples_ - start, size / 2}));
    auto* out = static_cast<uint8_t*>(buffer);
    for (LONG i = 0; i < n; ++i) {
      // Low byte first, as PCM in an AVI file is stored: sample 300 is 0x012C and is written as 2C
      // 01.
      out[2 * i] = static_cast<uint8_t>(start + i);
      out[2 * i + 1] = static_cast<uint8_t>((start + i) >> 8);
    }
    *bytes = n * 2;
    *samples = n;
    return S_OK;
  }

 private:
  WORD tag_;
  DWORD rate_;
  LONG samples_;
};

// Builds the bytes RampStream::Read gives when read from the start to the end; the two must keep
// the same byte order and wrap.
std::string Ramp(LONG samples) {
  std::string bytes;
  for (LONG i = 0; i < samples; ++i) {
    bytes += static_cast<char>(i & 0xFF);
    bytes += static_cast<char>((i >> 8) & 0xFF);
  }
  return bytes;
}

TEST(AviSaveAudio, CallersPcmIsWrittenWithTheVideo) {
  TempDir dir;
  const std::string out = dir.file("out.avi");
  GreyStream video(6, 4, 5);  // 0.5 s at 10 per second
  // 4000 samples at 8000 a second last 0.5 s, as long as the video, so neither stream outlasts the
  // other.
  RampStream sound(WAVE_FORMAT_PCM, 8000, 4000);
  PAVISTREAM streams[2] = {&video, &sound};
  AVICOMPRESSOPTIONS options[2] = {};
  LPAVICOMPRESSOPTIONS list[2] = {&options[0], &options[1]};
  AVIFileInit();
  EXPECT_EQ(AVISaveVA(out.c_str(), nullptr, nullptr, 2, streams, list), AVIERR_OK);
  AVIFileExit();
  // The skip comes after the save, so its result is checked even where ffmpeg is missing.
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  EXPECT_EQ(Probe(out, "a:0", "codec_name,sample_rate,channels"), "pcm_s16le\n8000\n1\n");
  EXPECT_TRUE(AudioPackets(out, 0) == Ramp(4000));
  EXPECT_EQ(FfmpegFrames(out).size(), size_t{6} * 4 * 3 * 5);
}

// Without a video stream of the caller's own the save is paced by time, and a stop asked
// by the callback on the way still leaves no file.
TEST(AviSaveAudio, SoundOnlySaveCanBeCancelled) {
  TempDir dir;
  const std::string out = dir.file("out.avi");
  RampStream sound(WAVE_FORMAT_PCM, 8000, 16000);  // 2 s
  for (int stopAt : {-1, 50}) {
    PAVISTREAM streams[1] = {&sound};
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS list[1] = {&options};
    g_calls = 0;
    g_stopAt = stopAt;
    AVIFileInit();
    const HRESULT r = AVISaveVA(out.c_str(), nullptr, CountingCallback, 1, streams, list);
    AVIFileExit();
    EXPECT_FALSE(Exists(out + ".saving~"));
    if (stopAt < 0) {
      EXPECT_EQ(r, AVIERR_OK);
      EXPECT_GE(g_calls.load(), 20);  // a call a tenth of a second
      if (HaveFfmpeg()) {
        EXPECT_TRUE(AudioPackets(out, 0) == Ramp(16000));
      }
      // Both rounds use the same path, so the finished file has to go before the cancelled round
      // can show that it leaves none.
      std::remove(out.c_str());
    } else {
      EXPECT_EQ(r, AVIERR_USERABORT);
      EXPECT_FALSE(Exists(out));
    }
  }
}

TEST(AviSaveAudio, OnlyPcmOfTheCallersOwn) {
  TempDir dir;
  const std::string out = dir.file("out.avi");
  GreyStream video(6, 4, 5);
  // One stream has a format tag other than PCM, the other the right tag with a rate of zero. Each
  // is refused although the video beside it is valid.
  for (RampStream sound : {RampStream(2, 8000, 100), RampStream(WAVE_FORMAT_PCM, 0, 100)}) {
    PAVISTREAM streams[2] = {&video, &sound};
    AVICOMPRESSOPTIONS options[2] = {};
    LPAVICOMPRESSOPTIONS list[2] = {&options[0], &options[1]};
    AVIFileInit();
    EXPECT_EQ(AVISaveVA(out.c_str(), nullptr, nullptr, 2, streams, list), AVIERR_BADFORMAT);
    AVIFileExit();
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".saving~"));
  }
}

// The compressor of a video stream of the caller's own: the registry's choice, unless
// the process has made its own.
TEST(AviSaveOptions, ProcessChoiceOverTheRegistry) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelvane\\Video", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char mjpeg[] = "MJPG";
  const DWORD quality = 5000;
  // The size of the array counts the terminating zero, which a REG_SZ value is stored with: five
  // bytes for four letters.
  RegSetValueExA(key, "Compressor", 0, REG_SZ, reinterpret_cast<const BYTE*>(mjpeg), sizeof(mjpeg));
  RegSetValueExA(key, "Quality", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&quality),
                 sizeof(quality));
  RegCloseKey(key);
  const DWORD kDib = mmioFOURCC('D', 'I', 'B', ' ');
  const DWORD kMjpeg = mmioFOURCC('M', 'J', 'P', 'G');
  // The steps build on each other, since the process keeps its choice between calls. Handler 0 and
  // quality 0xFFFFFFFF each fall back to the registry on their own: 0 with 10000 gives the
  // registry's MJPG at the process's quality. A refused call changes neither half, and the last
  // step returns both to the registry.
  struct Step {
    DWORD handler, quality;
    BOOL accepted;
    DWORD chosenHandler, chosenQuality;
  } steps[] = {
      {0, 0xFFFFFFFFu, TRUE, kMjpeg, 5000},  // the registry's
      {kDib, 100, TRUE, kDib, 100},
      {0, 10000, TRUE, kMjpeg, 10000},
      {mmioFOURCC('X', 'V', 'I', 'D'), 100, FALSE, kMjpeg, 10000},  // refused: unchanged
      {kDib, 10001, FALSE, kMjpeg, 10000},
      {0, 0xFFFFFFFFu, TRUE, kMjpeg, 5000},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(KelvSetVideoCompression(step.handler, step.quality), step.accepted);
    GreyStream stream(6, 4, 1);
    PAVISTREAM streams[1] = {&stream};
    AVICOMPRESSOPTIONS options{};
    // A marker no step expects, so a quality that AVISaveOptions leaves unset fails the check. The
    // handler starts at 0, which no step expects either.
    options.dwQuality = 0xBDBDBDBDu;
    LPAVICOMPRESSOPTIONS list[1] = {&options};
    ASSERT_TRUE(AVISaveOptions(nullptr, 0, 1, streams, list));
    EXPECT_EQ(options.fccHandler, step.chosenHandler) << step.handler;
    EXPECT_EQ(options.dwQuality, step.chosenQuality) << step.handler;
  }
  // The key belongs to the user's registry and not to this test, so it is removed lest its
  // compressor be picked up elsewhere.
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kelvane\\Video");
}

TEST(AviStreamInfo, RecordSizes) {
  // These records are copied as raw bytes, so their layout must be the Win32 one. A LONG of 8
  // bytes, as long is on 64-bit Linux, would change both sizes and stop the build.
  static_assert(sizeof(AVISTREAMINFOA) == 140);
  static_assert(sizeof(BITMAPINFOHEADER) == 40);
  // The error codes the filters report as they come.
  EXPECT_EQ(static_cast<uint32_t>(AVIERR_BUFFERTOOSMALL), 0x80044074u);
  // HRESULT is signed and these codes have the top bit set, so they are cast before comparing. The
  // low part is 0x4000 plus the error's number: 106 is 0x6A, giving 0x8004406A.
  EXPECT_EQ(static_cast<uint32_t>(AVIERR_BADPARAM), 0x8004406Au);
  EXPECT_EQ(static_cast<uint32_t>(AVIERR_UNSUPPORTED), 0x80044065u);
}

}  // namespace
