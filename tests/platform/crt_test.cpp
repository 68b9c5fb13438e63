// The C runtime generator and the code page conversions.
#include "win32/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The first value can be worked out by hand: 1 * 214013 + 2531011 = 2745024, and shifting that
// right by 16 gives 41.
TEST(CrtRand, SequenceAfterSeedOne) {
  crt::srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(crt::rand(), value);
}

TEST(CrtRand, SeedRestartsTheSequenceAndStaysInRange) {
  // A seed with the top bit set checks that all 32 bits are accepted.
  crt::srand(0xA1B2C3D4u);
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) first.push_back(crt::rand());
  crt::srand(0xA1B2C3D4u);
  for (int i = 0; i < 1000; ++i) {
    int v = crt::rand();
    ASSERT_EQ(v, first[i]) << "draw " << i;
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt::kRandMax);
  }
  EXPECT_EQ(crt::kRandMax, 0x7FFF);
}

TEST(CrtRand, MatchesTheGeneratorFormula) {
  uint32_t x = 12345;
  crt::srand(x);
  for (int i = 0; i < 100; ++i) {
    // The unsigned arithmetic wraps modulo 2^32, which the generator relies on. Each draw returns
    // bits 16 to 30 of the new state, hence the shift and the 15-bit mask.
    x = x * 214013u + 2531011u;
    ASSERT_EQ(crt::rand(), static_cast<int>((x >> 16) & 0x7FFF));
  }
}

// Threads share one generator: together they draw exactly the values of one sequence.
TEST(CrtRand, ThreadsShareOneSequence) {
  constexpr int kThreads = 4, kDraws = 2000;
  crt::srand(7);
  std::vector<int> expected;
  // The reference sequence is drawn on one thread first, then the same seed is set again for the
  // threads.
  for (int i = 0; i < kThreads * kDraws; ++i) expected.push_back(crt::rand());
  crt::srand(7);
  std::vector<std::vector<int>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends to its own inner vector, and the outer one already has its final size,
    // so the vectors need no lock. The index is captured by value because the loop changes it.
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kDraws; ++i) drawn[t].push_back(crt::rand());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int> all;
  for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  // How the threads interleave is unpredictable, so both sides are sorted and compared as
  // collections. A draw lost or handed out twice would make them differ.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

// Pairs one code page 1252 byte with the UTF-16 unit it stands for.
struct Cp1252Case {
  uint8_t byte;
  char16_t wide;
};

class Cp1252Mapping : public ::testing::TestWithParam<Cp1252Case> {};

TEST_P(Cp1252Mapping, RoundTripsBothWays) {
  const Cp1252Case& c = GetParam();
  char narrow[2] = {static_cast<char>(c.byte), 0};
  WCHAR wide[3] = {0xBDBD, 0xBDBD, 0xBDBD};
  // The count leaves out the terminator, although it is written when it fits. The third unit keeps
  // its filler, so the rest of the buffer is not padded with zeros.
  EXPECT_EQ(crt::mbstowcs(wide, narrow, 3), 1u);
  EXPECT_EQ(wide[0], c.wide);
  EXPECT_EQ(wide[1], 0);
  EXPECT_EQ(wide[2], 0xBDBD);
  char back[3] = {'\x7F', '\x7F', '\x7F'};
  EXPECT_EQ(crt::wcstombs(back, wide, 3), 1u);
  // The cast matters where char is signed: 0x80 would otherwise compare as -128.
  EXPECT_EQ(static_cast<uint8_t>(back[0]), c.byte);
  EXPECT_EQ(back[1], 0);
}

// The rows concentrate on 0x80 to 0x9F, where this code page departs from Latin-1: 0x80 is the
// euro sign, U+20AC. The unassigned bytes 0x81 and 0x8D map to the control characters of the same
// number. From 0xA0 up, byte and code point are equal again.
INSTANTIATE_TEST_SUITE_P(Table, Cp1252Mapping,
                         ::testing::Values(Cp1252Case{'A', u'A'}, Cp1252Case{0x7F, 0x7F},
                                           Cp1252Case{0x80, 0x20AC}, Cp1252Case{0x81, 0x0081},
                                           Cp1252Case{0x82, 0x201A}, Cp1252Case{0x8A, 0x0160},
                                           Cp1252Case{0x8D, 0x008D}, Cp1252Case{0x93, 0x201C},
                                           Cp1252Case{0x96, 0x2013}, Cp1252Case{0x99, 0x2122},
                                           Cp1252Case{0x9F, 0x0178}, Cp1252Case{0xA0, 0x00A0},
                                           Cp1252Case{0xE9, 0x00E9}, Cp1252Case{0xFF, 0x00FF}));

TEST(Cp1252, EveryByteRoundTrips) {
  // Zero is left out because it ends the string. Both buffers have exactly the two places needed
  // for a character and its terminator.
  for (int b = 1; b < 256; ++b) {
    char narrow[2] = {static_cast<char>(b), 0};
    WCHAR wide[2];
    ASSERT_EQ(crt::mbstowcs(wide, narrow, 2), 1u);
    char back[2];
    ASSERT_EQ(crt::wcstombs(back, wide, 2), 1u);
    ASSERT_EQ(static_cast<uint8_t>(back[0]), b);
  }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks) {
  // U+0080 cannot be mapped even though the byte 0x80 exists, since that byte belongs to the euro
  // sign. Four characters are replaced, and with a and z that makes six bytes.
  const WCHAR text[] = {u'a', 0x0100, 0x4E2D, 0x0080, 0xD83D, 0xDE00, u'z', 0};
  char out[16];
  std::memset(out, 0x7F, sizeof out);
  // The surrogate pair is one character, hence one '?'.
  EXPECT_EQ(crt::wcstombs(out, text, sizeof out), 6u);
  EXPECT_STREQ(out, "a????z");
}

TEST(Cp1252, CountsAndTruncation) {
  const WCHAR text[] = {u'a', u'b', u'c', 0};
  // A null destination asks for the length without terminator, and the limit of 0 is ignored.
  EXPECT_EQ(crt::wcstombs(nullptr, text, 0), 3u);
  EXPECT_EQ(crt::mbstowcs(nullptr, "abcd", 0), 4u);
  char out[4] = {'\x7F', '\x7F', '\x7F', '\x7F'};
  // Two bytes fit: no terminator is written, and nothing past them.
  EXPECT_EQ(crt::wcstombs(out, text, 2), 2u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(out[2], '\x7F');
  WCHAR wide[4] = {0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD};
  // The same holds in this direction: a full buffer gets no terminator, so a result equal to the
  // limit means the text is unterminated.
  EXPECT_EQ(crt::mbstowcs(wide, "xyz", 2), 2u);
  EXPECT_EQ(wide[2], 0xBDBD);
  EXPECT_EQ(crt::wcslen(text), 3u);
  // Null is treated as an empty string, which the standard function does not promise.
  EXPECT_EQ(crt::wcslen(nullptr), 0u);
}

TEST(MultiByteToWideChar, LengthConventions) {
  // -1 counts the terminator; a capacity of 0 asks for the length.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  // With an explicit length the terminator is neither expected nor counted.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
  WCHAR out[8];
  std::fill(std::begin(out), std::end(out), 0xBDBD);
  // The result is 3: the euro sign, x and the terminator. The unit after them must keep its
  // filler.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80x", -1, out, 8), 3);
  EXPECT_EQ(out[0], 0x20AC);
  EXPECT_EQ(out[1], u'x');
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0xBDBD);
  SetLastError(0);
  // Six characters and a terminator need seven units. With three the call fails, and nothing
  // beyond the stated capacity may be written.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, out, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(out[3], 0xBDBD);
}

TEST(MultiByteToWideChar, Utf8) {
  WCHAR out[8];
  // "é€😀" in UTF-8.
  const char* text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // Five units: one each for the first two characters, a surrogate pair for the third, and the
  // terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 8), 5);
  EXPECT_EQ(out[0], 0x00E9);
  EXPECT_EQ(out[1], 0x20AC);
  EXPECT_EQ(out[2], 0xD83D);
  EXPECT_EQ(out[3], 0xDE00);
  EXPECT_EQ(out[4], 0);
  // An invalid byte becomes U+FFFD, or fails with MB_ERR_INVALID_CHARS.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                "a\xFF"
                                "b",
                                3, out, 8),
            3);
  // One bad byte yields one replacement character, so the three input bytes still give three
  // units.
  EXPECT_EQ(out[1], 0xFFFD);
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(MultiByteToWideChar, BadArguments) {
  WCHAR out[4];
  // Each row has one bad argument: an unsupported code page, a null source, a zero length, a
  // negative length other than -1, and a negative capacity.
  struct {
    UINT codePage;
    const char* src;
    int srcLength;
    int capacity;
  } cases[] = {{437, "a", 1, 4},
               {CP_ACP, nullptr, 1, 4},
               {CP_ACP, "a", 0, 4},
               {CP_ACP, "a", -2, 4},
               {CP_ACP, "a", 1, -1}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.src, c.srcLength, out, c.capacity), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(WideCharToMultiByte, AnsiWithDefaultCharacter) {
  const WCHAR text[] = {u'a', 0x20AC, 0x4E2D, 0};
  char out[8];
  std::memset(out, 0x7F, sizeof out);
  BOOL used = FALSE;
  // The euro sign has a byte in this code page but U+4E2D does not, so it alone becomes the
  // default question mark and sets the flag.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, nullptr, &used), 4);
  EXPECT_STREQ(out, "a\x80?");
  EXPECT_TRUE(used);
  // The flag is still TRUE from the previous call. Only the first two characters are converted
  // here and both can be mapped, so it must be reset to FALSE.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 2, out, 8, "#", &used), 2);
  EXPECT_FALSE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 3, out, 8, "#", &used), 3);
  EXPECT_EQ(out[2], '#');
  EXPECT_TRUE(used);
  // The size query counts replaced characters too: three bytes and the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(WideCharToMultiByte, Utf8) {
  const WCHAR text[] = {0x00E9, 0xD83D, 0xDE00, 0xDC00, 0};
  char out[16];
  // Two bytes, four, three and the terminator add up to 10.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 16, nullptr, nullptr), 10);
  // é, the pair as one four-byte sequence, the lone surrogate as U+FFFD.
  EXPECT_EQ(std::string(out), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  BOOL used;
  SetLastError(0);
  // UTF-8 has no default character, so passing a flag pointer is an error even though the same
  // text converted above.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 16, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // The strict flag turns the lone surrogate from a replacement into a failure.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out, 16, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  SetLastError(0);
  // The first character takes two of the three bytes, and the four-byte sequence after it no
  // longer fits.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(KelvConversions, Utf8AndWideAndAnsi) {
  EXPECT_EQ(kelv::Utf8ToWide("caf\xC3\xA9 \xE2\x82\xAC"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(kelv::WideToUtf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // A sequence cut off by the end of the text becomes a single U+FFFD.
  EXPECT_EQ(kelv::Utf8ToWide("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(kelv::AnsiToUtf8("caf\xE9\x80"), "caf\xC3\xA9\xE2\x82\xAC");
  // The last three bytes encode U+4E2D, which the code page lacks, so this direction can lose
  // data.
  EXPECT_EQ(kelv::Utf8ToAnsi("caf\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"), "caf\xE9\x80?");
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  // Going from the code page to UTF-8 and back must lose nothing for any nonzero byte.
  EXPECT_EQ(kelv::Utf8ToAnsi(kelv::AnsiToUtf8(all)), all);
}

}  // namespace
