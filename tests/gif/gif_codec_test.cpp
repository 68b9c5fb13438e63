// The GIF codec core: the LZW coder's documented cases, the interlaced row order, the code
// width of a color count, and the parser's refusals.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "fileformats/gif/gif_format.h"
#include "fileformats/gif/gif_lzw.h"
#include "fileformats/gif/gif_stream.h"

namespace kelv {
namespace {

// Checks the GIF code from the LZW bits up to the parsed stream. Encode and Decode wrap the coder
// and exchange image data in its file form: the code size byte, sub-blocks that each begin with
// their length, and a zero byte. ListCodes takes such data apart into codes and widths, and
// CodesByMap works out the same list from the pixels with a simple table, so the coder is compared
// with a second implementation as well as with its own decoder. The stream tests build small files
// from Header and kImage and look at the parser's status and results.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, uint32_t codeSize) {
  // Large enough for any input: a code has at most 12 bits and stands for at least one pixel, so
  // two bytes a pixel leave room for the clears and length bytes, and the 16 cover the fixed parts
  // of tiny images.
  std::vector<uint8_t> out(2 * pixels.size() + 16);
  LzwOutput lzw{out.data(), out.size()};
  EXPECT_TRUE(GifLzwEncode(pixels.data(), pixels.size(), codeSize, lzw));
  out.resize(lzw.length);
  return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, size_t count) {
  GifLzwDecoder decoder;
  // The first byte is the code size, which the decoder takes as an argument, so its data begins at
  // the first sub-block length.
  EXPECT_TRUE(decoder.Start(data.data() + 1, data.size() - 1, data[0]));
  std::vector<uint8_t> out(count + 8, 0xBD);
  // Trimming to the returned count makes a short read show up as a size difference when the result
  // is compared with the pixels.
  out.resize(decoder.Read(out.data(), count));
  return out;
}

// The codes of image data with the widths a reader takes them at, joined sub-blocks.
struct Code {
  uint32_t code, width;
};
std::vector<Code> ListCodes(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes;
  // `at` stands on a length byte and jumps over it and its data. The walk ends at the zero
  // terminator or where the data runs out.
  for (size_t at = 1; at < data.size() && data[at] != 0; at += data[at] + 1) {
    bytes.insert(bytes.end(), data.begin() + at + 1, data.begin() + at + 1 + data[at]);
  }
  // For s = 2 the clear code is 4, the end code 5 and the first free code 6, and reading starts at
  // 3 bits.
  const uint32_t s = data[0], clear = 1u << s;
  uint32_t width = s + 1, next = clear + 2, bit = 0;
  bool first = true;
  std::vector<Code> codes;
  while (bit + width <= bytes.size() * 8) {
    uint32_t code = 0;
    // Codes are packed from the lowest bit up and may cross a byte edge. The bytes 0x4C 0x01 read
    // in threes give 4, 1 and 5.
    for (uint32_t i = 0; i < width; ++i, ++bit) code |= ((bytes[bit / 8] >> (bit % 8)) & 1u) << i;
    codes.push_back({code, width});
    // Stopping here keeps the fill bits of the last byte from being read as another code.
    if (code == clear + 1) break;
    if (code == clear) {
      width = s + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    // The first code after a clear has no string before it and adds no entry; each later one adds
    // one. With s = 2 the second code brings `next` to 7 and the third to 8, so the fourth is read
    // in 4 bits. At 12 bits the width stays until a clear.
    if (!first && next < 4096 && ++next == (1u << width) && width < 12) ++width;
    first = false;
  }
  return codes;
}

TEST(GifLzw, OnePixelIsClearPixelEndInThreeBitsInOneTwoByteBlock) {
  // The codes are clear 4, pixel 1 and end 5, three bits each. Nine bits need two bytes, hence the
  // sub-block length of 2.
  EXPECT_EQ(Encode({1}, 2), (std::vector<uint8_t>{2, 2, 0x4C, 0x01, 0}));
}

TEST(GifLzw, CodeWidthsGrowAsTheTableFills) {
  // 0 1 0 1 0 1 ...: the table gains one code per emitted code; the width grows by one
  // bit once the last code of a width has been added.
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 64; ++i) pixels.push_back(static_cast<uint8_t>(i % 2));
  const std::vector<Code> codes = ListCodes(Encode(pixels, 2));
  // Fatal, because front() and back() below need a list that is not empty.
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes.front().code, 4u);
  EXPECT_EQ(codes.front().width, 3u);
  EXPECT_EQ(codes.back().code, 5u);
  EXPECT_GT(codes.back().width, 3u);
  EXPECT_EQ(Decode(Encode(pixels, 2), pixels.size()), pixels);
}

TEST(GifLzw, FullTableIsFollowedByAClearIn12Bits) {
  std::mt19937 random(7);
  std::vector<uint8_t> pixels(100 * 100);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
  const std::vector<uint8_t> data = Encode(pixels, 8);
  const std::vector<Code> codes = ListCodes(data);
  int clears = 0;
  // Starts after the opening clear, which is written in 9 bits.
  for (size_t i = 1; i < codes.size(); ++i) {
    if (codes[i].code == 256) {
      ++clears;
      EXPECT_EQ(codes[i].width, 12u);
    }
  }
  // With 8-bit pixels the table has room for 4096 - 258 = 3838 strings. Noise seldom repeats a
  // pair, so 10000 pixels give nearly as many codes and fill it twice.
  EXPECT_GE(clears, 2);
  EXPECT_EQ(Decode(data, pixels.size()), pixels);
}

// The codes LZW gives with a plain map for its table: clear first, a code per longest
// known string, the width grown once a code beyond it has been added, and a clear (in
// 12 bits) when the table is full.
std::vector<Code> CodesByMap(const std::vector<uint8_t>& pixels, uint32_t s) {
  const uint32_t clear = 1u << s;
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = clear + 2, width = s + 1;
  std::vector<Code> codes{{clear, width}};
  // Code of the string matched so far; -1 means no pixel has been taken yet.
  int64_t k = -1;
  for (uint8_t p : pixels) {
    if (k < 0) {
      k = p;
      continue;
    }
    const auto known = table.find({static_cast<uint32_t>(k), p});
    if (known != table.end()) {
      k = known->second;
      continue;
    }
    codes.push_back({static_cast<uint32_t>(k), width});
    // 4096 stands for "no room left". Code 4095 is the last one stored, and the string after it is
    // what brings on the clear.
    const uint32_t added = next < 4096 ? next++ : 4096;
    if (added < 4096) table[{static_cast<uint32_t>(k), p}] = added;
    // The writer stores a string with its very first code, one step ahead of a reader, so it
    // widens once the new number no longer fits instead of when the limit is reached. For s = 2,
    // adding 8 > 7 changes the width from 3 to 4, the same place as in ListCodes.
    if (added > (1u << width) - 1 && ++width > 12) {
      codes.push_back({clear, 12});
      table.clear();
      next = clear + 2;
      width = s + 1;
    }
    // The pixel that did not fit starts the next string, also right after a clear.
    k = p;
  }
  // Writes the string still open at the end; with no pixels at all the list is just clear and end.
  if (k >= 0) codes.push_back({static_cast<uint32_t>(k), width});
  codes.push_back({clear + 1, width});
  return codes;
}

TEST(GifLzw, CodesAreThoseOfAPlainTable) {
  // Noise (the table fills and clears many times), long runs, and few values repeating
  // in long strings.
  std::mt19937 random(21);
  for (uint32_t s : {2u, 4u, 8u}) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::vector<uint8_t> pixels(60000);
      for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t r = random();
        // The remainder keeps pixels below 1 << s, since the codes from there on are clear, end
        // and strings.
        pixels[i] = pattern == 0   ? static_cast<uint8_t>(r % (1u << s))
                    : pattern == 1 ? static_cast<uint8_t>((i / (1 + r % 400)) % (1u << s))
                                   : static_cast<uint8_t>((i * i / 97 + r % 2) % (1u << s));
      }
      const std::vector<Code> codes = ListCodes(Encode(pixels, s));
      const std::vector<Code> expected = CodesByMap(pixels, s);
      // Fatal, because the loop below uses one index for both lists.
      ASSERT_EQ(codes.size(), expected.size()) << "code size " << s << ", pattern " << pattern;
      for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(codes[i].code, expected[i].code) << "code " << i;
        ASSERT_EQ(codes[i].width, expected[i].width) << "code " << i;
      }
    }
  }
}

TEST(GifLzw, RoundTripsAtEveryCodeSize) {
  for (uint32_t s = 2; s <= 8; ++s) {
    SCOPED_TRACE(s);
    std::mt19937 random(s);
    std::vector<uint8_t> pixels(5000);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint8_t>((i / 7 + random() % 3) % (1u << s));
    }
    EXPECT_EQ(Decode(Encode(pixels, s), pixels.size()), pixels);
  }
}

TEST(GifLzw, EncoderStopsAtTheEndOfItsBuffer) {
  std::vector<uint8_t> pixels(1000, 3);
  // 1000 equal pixels make strings that grow by one pixel, about 45 codes of 3 to 6 bits, which is
  // more than the largest capacity here.
  for (size_t capacity : {0, 1, 3, 10}) {
    std::vector<uint8_t> out(capacity + 4, 0xBD);
    LzwOutput lzw{out.data(), capacity};
    EXPECT_FALSE(GifLzwEncode(pixels.data(), pixels.size(), 2, lzw));
    EXPECT_TRUE(lzw.overflow);
    // The bytes past the stated capacity must keep their fill value.
    for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xBD);
  }
  LzwOutput bad{nullptr, 0};
  EXPECT_FALSE(GifLzwEncode(pixels.data(), pixels.size(), 1, bad));
  EXPECT_FALSE(GifLzwEncode(pixels.data(), pixels.size(), 9, bad));
}

TEST(GifLzw, DecoderToleratesBadCodesAndTruncation) {
  GifLzwDecoder decoder;
  EXPECT_FALSE(decoder.Start(nullptr, 0, 0));
  EXPECT_FALSE(decoder.Start(nullptr, 0, 12));
  // Code size 2, clear, then code 7 (beyond the free slot 6), then end.
  // Bits, first code lowest: 100 111 101 -> bytes 0x7C 0x01.
  const uint8_t bad[] = {2, 0x7C, 0x01, 0};
  // This array starts with the sub-block length, not the code size, which is passed separately.
  ASSERT_TRUE(decoder.Start(bad, sizeof(bad), 2));
  uint8_t out[8] = {};
  EXPECT_EQ(decoder.Read(out, 8), 1u);  // read as 0
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(decoder.badCodes(), 1u);
  // Cut anywhere, the decoder gives what it has and stops.
  std::vector<uint8_t> pixels(300);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 5);
  const std::vector<uint8_t> data = Encode(pixels, 3);
  for (size_t cut = 1; cut < data.size(); ++cut) {
    // One decoder serves all cuts, so Start has to drop the state of the previous run.
    ASSERT_TRUE(decoder.Start(data.data() + 1, cut - 1, data[0]));
    std::vector<uint8_t> got(pixels.size());
    const size_t n = decoder.Read(got.data(), got.size());
    ASSERT_LE(n, pixels.size());
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(n), pixels.begin()));
  }
}

TEST(GifFormat, InterlacedOrder) {
  // Ten rows: 0 and 8, then 4, then 2 and 6, then the odd rows.
  const uint32_t order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(GifInterlacedRow(n, 10), order[n]);
    EXPECT_EQ(GifInterlacedPosition(order[n], 10), n);
  }
  // Going to the position and back for each row, with the position in range, shows that the order
  // visits every row once, also at heights where some passes are empty.
  for (uint32_t h = 1; h < 40; ++h) {
    for (uint32_t r = 0; r < h; ++r) {
      ASSERT_LT(GifInterlacedPosition(r, h), h);
      EXPECT_EQ(GifInterlacedRow(GifInterlacedPosition(r, h), h), r);
    }
  }
}

// The smallest width that can number the colors, but at least 2: five colors need 3 bits. Counts
// outside 1 to 256 give 2.
TEST(GifFormat, BitsForColorCounts) {
  const struct {
    int32_t colors;
    uint32_t bits;
  } cases[] = {{0, 2},  {1, 2},  {3, 2},  {4, 2},  {5, 3},   {8, 3},   {9, 4},   {16, 4},  {17, 5},
               {32, 5}, {33, 6}, {64, 6}, {65, 7}, {128, 7}, {129, 8}, {256, 8}, {257, 2}, {-1, 2}};
  for (const auto& c : cases) EXPECT_EQ(GifBitsForColors(c.colors), c.bits) << c.colors;
}

std::vector<uint8_t> Header(std::vector<uint8_t> rest) {
  // A 1 x 1 screen; 0x80 announces a global table of two colors, black and white, in the last six
  // bytes.
  std::vector<uint8_t> b = {'G',  'I', 'F', '8', '9', 'a', 1,   0,   1,  0,
                            0x80, 0,   0,   0,   0,   0,   255, 255, 255};
  for (uint8_t byte : rest) b.push_back(byte);
  return b;
}
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t n) {
  b.resize(b.size() - n);
  return b;
}
// A 1 x 1 image at (0, 0) without its own color table, holding the single pixel 1 from the LZW
// test above.
const std::vector<uint8_t> kImage = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};

TEST(GifStream, StatusOfBrokenStreams) {
  auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Once an image has been read, a missing trailer is accepted; a trailer without any image is
  // not. The two "short" extension cases give block sizes of 3 and 10 where the format has 4 and
  // 11.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    GifStatus status;
  } cases[] = {
      {"good", Header(with(kImage, {0x3B})), GifStatus::kOk},
      {"no trailer", Header(kImage), GifStatus::kOk},
      {"signature", {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}, GifStatus::kBadSignature},
      {"short screen", {'G', 'I', 'F', '8', '7', 'a', 1, 0}, GifStatus::kTruncated},
      {"short table", Cut(Header({}), 2), GifStatus::kTruncated},
      {"unknown block", Header(with({0x99}, kImage)), GifStatus::kBadBlock},
      {"short control", Header(with({0x21, 0xF9, 3, 0, 0, 0, 0}, kImage)),
       GifStatus::kBadExtension},
      {"short application", Header(with({0x21, 0xFF, 10}, kImage)), GifStatus::kBadExtension},
      {"cut extension", Header({0x21, 0xFE, 5, 'a'}), GifStatus::kTruncated},
      {"no image", Header({0x3B}), GifStatus::kNoImage},
      {"cut descriptor", Header({0x2C, 0, 0}), GifStatus::kTruncated},
  };
  for (const auto& c : cases) {
    GifStream stream;
    EXPECT_EQ(stream.Parse(c.bytes.data(), c.bytes.size()), c.status) << c.name;
  }
}

TEST(GifStream, ManyExtensionBlocksEndWithTheFile) {
  std::vector<uint8_t> body;
  // A comment extension holding one byte. With neither image nor trailer the end of the data falls
  // between blocks, so the result is kNoImage and not kTruncated.
  for (int i = 0; i < 10000; ++i) body.insert(body.end(), {0x21, 0xFE, 1, 'x', 0});
  const std::vector<uint8_t> bytes = Header(body);
  GifStream stream;
  EXPECT_EQ(stream.Parse(bytes.data(), bytes.size()), GifStatus::kNoImage);
}

TEST(GifStream, LoopCountAndControl) {
  // The loop block's data is 1 followed by the count 3, low byte first. In the control block, 0x09
  // has bit 0 set for transparency and 2 in bits 2 to 4 for the disposal; the delay of 10 follows.
  // That block applies to the image after it.
  std::vector<uint8_t> body = {0x21, 0xFF, 11,   'N', 'E',  'T', 'S', 'C', 'A',
                               'P',  'E',  '2',  '.', '0',  3,   1,   3,   0,
                               0,    0x21, 0xF9, 4,   0x09, 10,  0,   0,   0};
  body.insert(body.end(), kImage.begin(), kImage.end());
  const std::vector<uint8_t> bytes = Header(body);
  GifStream stream;
  ASSERT_EQ(stream.Parse(bytes.data(), bytes.size()), GifStatus::kOk);
  EXPECT_TRUE(stream.hasLoopExtension());
  EXPECT_EQ(stream.loopCount(), 3u);
  ASSERT_EQ(stream.imageCount(), 1u);
  EXPECT_EQ(stream.image(0).disposal(), kDisposeBackground);
  EXPECT_TRUE(stream.image(0).transparent());
  EXPECT_EQ(stream.image(0).delay, 10);
}

}  // namespace
}  // namespace kelv
