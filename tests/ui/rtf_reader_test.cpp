// RtfReader: the documented cases as a table of texts and expected runs, the reader's
// states and limits, and every RTF fixture read without a fault.
#include "ui/rtf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelv {
namespace {

// The case table pairs RTF texts with the status and text runs the reader must give for them.
// ParseText takes a text through OpenText, Parse and a NextRun loop, and DocumentedCases compares
// the outcome with the table field by field. Status and runs are checked separately because a
// failed parse still hands out the text it read before the failure. The later tests cover what a
// table cannot show: rewinding the run cursor, the nesting limit, very large font numbers and
// whole files from a fixture folder.
struct ExpectedRun {
  std::string text;
  std::string face;
  int32_t size;
  int32_t bold;
  int32_t italic;
  int32_t underline;
};

// The runs are filled in even when status is kRtfFailed, so a case can state what survives a
// broken text.
struct ParseResult {
  int32_t status;
  std::vector<TextRun> runs;
};

// The length is passed along with the pointer, so the input does not depend on a terminator. The
// caller's string outlives the local reader, which keeps the bytes valid for the whole parse.
ParseResult ParseText(const std::string& text) {
  RtfReader reader;
  reader.OpenText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ParseResult result;
  result.status = reader.Parse();
  // A nonzero restart asks for the first run. NextRun sets it to 0, so the following calls move on
  // instead of returning the first run for ever.
  int32_t restart = 1;
  TextRun run;
  while (reader.NextRun(&restart, &run) == 0) result.runs.push_back(run);
  return result;
}

struct Case {
  const char* name;
  std::string text;
  int32_t status;
  std::vector<ExpectedRun> runs;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Case>& Cases() {
  // Expected sizes are points, while the fs word counts half-points: 32 gives 16, 33 also gives
  // 16, and a number too large for 32 bits is held at 2147483647, giving 1073741823. A group
  // boundary ends a run even if no property differs, which is why the skipped group leaves "a" and
  // "b" apart. Text with no f word takes the face of font 0 if the table has one.
  static const std::vector<Case> cases = {
      {"FontTableSizeAndParagraph",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Hi\\par\\b Yo}",
       0,
       {{"Hi\n", "Arial", 16, 0, 0, 0}, {"Yo", "Arial", 16, 1, 0, 0}}},
      {"GroupRestoresProperties",
       "{\\rtf1 {\\b A}B}",
       0,
       {{"A", "", 12, 1, 0, 0}, {"B", "", 12, 0, 0, 0}}},
      {"TextWithoutPropertiesIsTwelvePoints", "{\\rtf1 plain}", 0, {{"plain", "", 12, 0, 0, 0}}},
      {"HexEscapeAddsOneByte", "{\\rtf1 caf\\'e9\\'C9}", 0, {{"caf\xe9\xc9", "", 12, 0, 0, 0}}},
      {"UnicodeEscapeIsIgnored", "{\\rtf1 \\u233?}", 0, {{"?", "", 12, 0, 0, 0}}},
      {"StarredUnknownGroupIsSkipped",
       "{\\rtf1 a{\\*\\unknownword hidden}b}",
       0,
       {{"a", "", 12, 0, 0, 0}, {"b", "", 12, 0, 0, 0}}},
      {"StarredFontTableIsRead",
       "{\\rtf1{\\*\\fonttbl{\\f3 Courier New;}}\\f3 x}",
       0,
       {{"x", "Courier New", 12, 0, 0, 0}}},
      {"DelimiterOtherThanSpaceIsInput", "{\\rtf1 \\b1x}", 0, {{"x", "", 12, 1, 0, 0}}},
      {"ZeroParameterClearsStyle",
       "{\\rtf1\\b\\i\\ul a\\b0\\i0\\ul0 b}",
       0,
       {{"a", "", 12, 1, 1, 1}, {"b", "", 12, 0, 0, 0}}},
      {"UlnoneClearsUnderline",
       "{\\rtf1\\ul a\\ulnone b}",
       0,
       {{"a", "", 12, 0, 0, 1}, {"b", "", 12, 0, 0, 0}}},
      {"PlainKeepsFontAndSize",
       "{\\rtf1\\fs40\\b\\i a\\plain b}",
       0,
       {{"a", "", 20, 1, 1, 0}, {"b", "", 20, 0, 0, 0}}},
      {"OddHalfPointsRoundTowardZero", "{\\rtf1\\fs33 a}", 0, {{"a", "", 16, 0, 0, 0}}},
      {"ExtraClosingBraceKeepsRunsBefore", "{\\rtf1 ab}}cd", kRtfFailed, {{"ab", "", 12, 0, 0, 0}}},
      {"UnclosedGroupFails", "{\\rtf1 ab", kRtfFailed, {{"ab", "", 12, 0, 0, 0}}},
      {"EndInsideControlWordFails", "{\\rtf1 ab\\", kRtfFailed, {{"ab", "", 12, 0, 0, 0}}},
      {"EndAfterMinusFails", "{\\rtf1 ab\\fs-", kRtfFailed, {{"ab", "", 12, 0, 0, 0}}},
      {"BadHexDigitFails", "{\\rtf1 a\\'zz}", kRtfFailed, {{"a", "", 12, 0, 0, 0}}},
      {"SkippedDestinationsDiscardText",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\info{\\title T}{\\author A}}x}",
       0,
       {{"x", "", 12, 0, 0, 0}}},
      {"SymbolsAndQuotes",
       "{\\rtf1 \\{\\}\\\\\\tab\\ldblquote q\\rdblquote}",
       0,
       {{"{}\\\t\"q\"", "", 12, 0, 0, 0}}},
      {"LineBreaksInSourceAreSkipped", "{\\rtf1 a\r\nb\n}", 0, {{"ab", "", 12, 0, 0, 0}}},
      {"MissingFontEntryGivesEmptyFace",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f7 a}",
       0,
       {{"a", "", 12, 0, 0, 0}}},
      {"NegativeFontNumberGivesEmptyFace",
       "{\\rtf1{\\fonttbl{\\f-1 Arial;}}\\f-1 a}",
       0,
       {{"a", "", 12, 0, 0, 0}}},
      {"FaceIsCutAtThirtyOneCharacters",
       "{\\rtf1{\\fonttbl{\\f0 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789;}}a}",
       0,
       {{"a", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 12, 0, 0, 0}}},
      // bin takes max(N, 1) raw bytes, braces and backslashes included.
      {"BinaryBytesAreRaw",
       std::string("{\\rtf1 a\\bin3 {\\}b}"),
       0,
       {{"a{\\}b", "", 12, 0, 0, 0}}},
      {"BinaryWithoutCountTakesOneByte", "{\\rtf1 \\bin }x}", 0, {{"}x", "", 12, 0, 0, 0}}},
      {"BinaryInSkippedGroupIsDiscarded",
       "{\\rtf1{\\pict\\bin2 }}}x}",
       0,
       {{"x", "", 12, 0, 0, 0}}},
      // A huge count runs to the end of the input, still inside the group.
      {"EnormousBinaryCountStopsAtTheEnd",
       "{\\rtf1 a\\bin999999999999999999999 bc}",
       kRtfFailed,
       {{"abc}", "", 12, 0, 0, 0}}},
      {"SaturatedSize", "{\\rtf1\\fs99999999999 a}", 0, {{"a", "", 0x7FFFFFFF / 2, 0, 0, 0}}},
      {"EmptyText", "", 0, {}},
      {"LongControlWordMatchesNothing",
       "{\\rtf1 \\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb x}",
       0,
       {{"x", "", 12, 0, 0, 0}}},
  };
  return cases;
}

TEST(RtfReader, DocumentedCases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ParseResult result = ParseText(c.text);
    EXPECT_EQ(result.status, c.status);
    // Must stop here on a mismatch, since the loop below indexes both lists by the same i. It
    // leaves the whole test, so later cases are not tried.
    ASSERT_EQ(result.runs.size(), c.runs.size());
    for (size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE(i);
      const TextRun& run = result.runs[i];
      EXPECT_EQ(run.text, c.runs[i].text);
      EXPECT_STREQ(run.face, c.runs[i].face.c_str());
      EXPECT_EQ(run.size, c.runs[i].size);
      EXPECT_EQ(run.bold, c.runs[i].bold);
      EXPECT_EQ(run.italic, c.runs[i].italic);
      EXPECT_EQ(run.underline, c.runs[i].underline);
    }
  }
}

// The restart flag is both input and output: 1 rewinds to the first run, and the reader clears it
// once it has done so.
TEST(RtfReader, NextRunRestartsOnlyWhenAsked) {
  std::string text = "{\\rtf1 {\\b A}B}";
  RtfReader reader;
  reader.OpenText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_EQ(reader.Parse(), 0);
  int32_t restart = 1;
  TextRun run;
  ASSERT_EQ(reader.NextRun(&restart, &run), 0);
  EXPECT_EQ(restart, 0);
  EXPECT_EQ(run.text, "A");
  ASSERT_EQ(reader.NextRun(&restart, &run), 0);
  EXPECT_EQ(run.text, "B");
  // Running out of runs gives the same code as a failed parse, so only the return value of Parse
  // tells whether the text was sound.
  EXPECT_EQ(reader.NextRun(&restart, &run), kRtfFailed);
  restart = 1;
  ASSERT_EQ(reader.NextRun(&restart, &run), 0);
  EXPECT_EQ(run.text, "A");
  // Parsing the text again replaces the runs rather than adding to them.
  reader.OpenText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_EQ(reader.Parse(), 0);
  // Two runs, not four, after two parses of the same text.
  EXPECT_EQ(reader.Runs().size(), 2u);
}

TEST(RtfReader, NestingIsLimited) {
  // A depth of 2 gives "{{x}}". There is no rtf1 word, and the reader accepts the text without it.
  auto nested = [](int depth) {
    return std::string(static_cast<size_t>(depth), '{') + "x" +
           std::string(static_cast<size_t>(depth), '}');
  };
  EXPECT_EQ(ParseText(nested(RtfReader::kMaxDepth)).status, 0);
  ParseResult deep = ParseText(nested(RtfReader::kMaxDepth + 1));
  EXPECT_EQ(deep.status, kRtfFailed);
  // The brace that exceeds the limit comes before the "x", so parsing fails before there is any
  // text to keep.
  EXPECT_TRUE(deep.runs.empty());
}

// Font 65535 is still stored and found again, while 2147483647 gets no entry and its text has an
// empty face. The change of font between "a" and "b" is what splits them into two runs.
TEST(RtfReader, HugeFontNumbersMakeNoEntries) {
  ParseResult result =
      ParseText("{\\rtf1{\\fonttbl{\\f2147483647 Big;}{\\f65535 Last;}}\\f65535 a\\f2147483647 b}");
  ASSERT_EQ(result.runs.size(), 2u);
  EXPECT_STREQ(result.runs[0].face, "Last");
  EXPECT_STREQ(result.runs[1].face, "");
}

namespace fs = std::filesystem;

TEST(RtfReader, EveryFixtureReadsWithoutFault) {
  const fs::path folder = "../shared/fixtures/rtf";
  std::error_code error;
  // The path is relative to the working directory. With the error_code overload a missing folder
  // yields false rather than an exception, and the test is skipped.
  if (!fs::is_directory(folder, error)) GTEST_SKIP() << "no RTF fixtures at " << folder;
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
       it.increment(error)) {
    // The comparison is case-sensitive, so a file ending in ".RTF" is passed over.
    if (!it->is_regular_file() || it->path().extension() != ".rtf") continue;
    SCOPED_TRACE(it->path().string());
    // Binary mode keeps line ends and control bytes as stored, so the reader sees the exact file.
    std::ifstream in(it->path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    RtfReader reader;
    reader.OpenText(bytes.data(), bytes.size());
    int32_t status = reader.Parse();
    // A fixture may be malformed, so failure is an accepted result; any other status is not.
    EXPECT_TRUE(status == 0 || status == kRtfFailed);
    size_t total = 0;
    for (const TextRun& run : reader.Runs()) total += run.text.size();
    // Text can only shrink: a hex escape turns four input bytes into one, and a par word becomes a
    // single line feed.
    EXPECT_LE(total, bytes.size());
    ++files;
  }
  // A folder that exists but holds no matching file fails the test instead of passing with nothing
  // read.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kelv
