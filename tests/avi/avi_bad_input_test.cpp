// Movies that hold nothing to show or frames no one could allocate: the conversion fails
// with a message, nothing crashes and no output file is left. The movies are made here,
// byte by byte, as a plain RIFF writer would lay them out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "avi/movie_tools.h"
#include "support/run_command.h"
#include "win32/vfw.h"

namespace {

using kelv::test::CommandResult;
using kelv::test::RunCommand;
using kelv::test::TempDir;
using kelv::test::movie::Exists;

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
void Append(Bytes& b, const Bytes& data) {
  for (uint8_t c : data) b.push_back(c);
}
Bytes Chunk(const char* tag, const Bytes& data) {
  Bytes b;
  PutTag(b, tag);
  Put32(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
  if (data.size() & 1) b.push_back(0);
  return b;
}
Bytes List(const char* tag, const Bytes& data) {
  Bytes inner;
  PutTag(inner, tag);
  Append(inner, data);
  return Chunk("LIST", inner);
}

struct MovieShape {
  const char* name;
  int32_t width;
  int32_t height;
  uint16_t bits;
  uint32_t frames;        // frames stored (each of width x height bytes as the header says)
  uint32_t headerFrames;  // frames the headers claim
  uint32_t frameBytes;    // the bytes stored per frame
  const char* note = "";  // the reason the message ends with
};

// An uncompressed movie: avih, one vids stream, movi of 00db chunks and idx1.
Bytes MakeMovie(const MovieShape& s) {
  const uint32_t rate = 10;
  Bytes avih;
  for (uint32_t v :
       {100000u, 0u, 0u, 0x10u, s.headerFrames, 0u, 1u, s.frameBytes,
        static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), 0u, 0u, 0u, 0u}) {
    Put32(avih, v);
  }
  Bytes strh;
  PutTag(strh, "vids");
  Put32(strh, 0);  // handler
  Put32(strh, 0);  // flags
  Put16(strh, 0);
  Put16(strh, 0);
  for (uint32_t v : {0u, 1u, rate, 0u, s.headerFrames, s.frameBytes, 0xFFFFFFFFu, 0u}) {
    Put32(strh, v);
  }
  for (int16_t v :
       {int16_t{0}, int16_t{0}, static_cast<int16_t>(s.width), static_cast<int16_t>(s.height)}) {
    Put16(strh, static_cast<uint16_t>(v));
  }
  Bytes strf;
  Put32(strf, 40);
  Put32(strf, static_cast<uint32_t>(s.width));
  Put32(strf, static_cast<uint32_t>(s.height));
  Put16(strf, 1);
  Put16(strf, s.bits);
  Put32(strf, BI_RGB);
  Put32(strf, s.frameBytes);
  for (int i = 0; i < 4; ++i) Put32(strf, 0);
  const Bytes hdrl = List("hdrl", [&] {
    Bytes b = Chunk("avih", avih);
    const Bytes strl = List("strl", [&] {
      Bytes l = Chunk("strh", strh);
      const Bytes f = Chunk("strf", strf);
      Append(l, f);
      return l;
    }());
    Append(b, strl);
    return b;
  }());
  Bytes movi;
  Bytes idx1;
  uint32_t offset = 4;
  for (uint32_t f = 0; f < s.frames; ++f) {
    const Bytes frame = Chunk("00db", Bytes(s.frameBytes, static_cast<uint8_t>(f * 40)));
    PutTag(idx1, "00db");
    Put32(idx1, 0x10);
    Put32(idx1, offset);
    Put32(idx1, s.frameBytes);
    offset += static_cast<uint32_t>(frame.size());
    Append(movi, frame);
  }
  Bytes body;
  PutTag(body, "AVI ");
  Append(body, hdrl);
  const Bytes moviList = List("movi", movi);
  Append(body, moviList);
  const Bytes index = Chunk("idx1", idx1);
  Append(body, index);
  return Chunk("RIFF", body);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A 4 x 2 movie of 24-bit frames padded to 4-byte rows: 12 bytes a row.
constexpr uint32_t kSmallFrame = 24;

const MovieShape kRefused[] = {
    {"no_frames", 4, 2, 24, 0, 0, kSmallFrame, "; its video stream holds no frames"},
    {"frames_claimed_none_stored", 4, 2, 24, 0, 10, kSmallFrame},
    {"wider_than_any_frame", 100000, 2, 24, 1, 1, 16,
     "; its frames are 100000 x 2 pixels, not 1 to 16384 pixels on a side"},
    {"taller_than_any_frame", 4, 100000, 24, 1, 1, 16,
     "; its frames are 4 x 100000 pixels, not 1 to 16384 pixels on a side"},
    {"gigapixel", 40000, 40000, 32, 1, 1, 16,
     "; its frame size is missing or not 1 to 16384 pixels on a side"},
    {"largest_side_at_32_bits", 16384, 16384, 32, 1, 1, 16,
     "; its frame size is missing or not 1 to 16384 pixels on a side"},
    {"zero_width", 0, 2, 24, 1, 1, 16,
     "; its frame size is missing or not 1 to 16384 pixels on a side"},
    {"negative_width", -4, 2, 24, 1, 1, 16,
     "; its frame size is missing or not 1 to 16384 pixels on a side"},
};

class AviBadMovie : public testing::TestWithParam<MovieShape> {};

TEST_P(AviBadMovie, RefusedWithAMessageAndNoFile) {
  TempDir dir;
  const std::string in = dir.file("in.avi");
  WriteFile(in, MakeMovie(GetParam()));
  for (const char* target : {"out.avi", "out.gif", "out.png"}) {
    const std::string out = dir.file(target);
    CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", in, out});
    EXPECT_NE(r.status, 0) << target;
    EXPECT_GT(r.status, 0) << target << ": ended by a signal";
    EXPECT_EQ(r.err.rfind("kelvane: ", 0), 0u) << target << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << target << ": " << r.err;
    // The movie's own reason where there is one.
    EXPECT_NE(r.err.find(std::string(GetParam().note) + "\n"), std::string::npos)
        << target << ": " << r.err;
    EXPECT_FALSE(Exists(out)) << target;
    EXPECT_FALSE(Exists(out + ".saving~")) << target;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AviBadMovie, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<MovieShape>& info) {
                           return std::string(info.param.name);
                         });

// The same writer's well-formed movie opens, so the refusals above are the shapes'.
TEST(AviHandMadeMovie, WellFormedOneConverts) {
  TempDir dir;
  const std::string in = dir.file("in.avi");
  WriteFile(in, MakeMovie({"three_frames", 4, 2, 24, 3, 3, kSmallFrame}));
  const std::string out = dir.file("out.avi");
  CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", in, out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("4 x 2, 3 frames"), std::string::npos) << r.out;
  EXPECT_TRUE(Exists(out));
}

// Inputs that once broke the reader, named after what they broke: each is read to the
// end or refused, and nothing is left behind.
TEST(AviRegressionInputs, ConvertWithoutCrashing) {
  const std::string folder = std::string(KELV_SOURCE_DIR) + "/tests/avi/inputs";
  const char* inputs[] = {
      // A stream rectangle of about -1.8e9 x 1.8e9 pixels: the wanted image size overflowed.
      "stream-rectangle-overflow.avi",
  };
  for (const char* name : inputs) {
    TempDir dir;
    const std::string out = dir.file("out.gif");
    CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", folder + "/" + name, out});
    EXPECT_GE(r.status, 0) << name << ": ended by a signal: " << r.err;
    if (r.status != 0) {
      EXPECT_NE(r.err.find("kelvane: "), std::string::npos) << name;
      EXPECT_FALSE(Exists(out)) << name;
    }
    EXPECT_FALSE(Exists(out + ".saving~")) << name;
  }
}

}  // namespace
