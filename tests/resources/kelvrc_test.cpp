// The resource compiler, run as the build runs it: control statement expansion,
// dialog styles, strings and code page 1252, #define and #include, pictures, the
// depfile and the generated tables, and script faults reported with file:line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace {

using kelv::test::CommandResult;
using kelv::test::RunCommand;
using kelv::test::TempDir;

// Binary mode keeps the bytes exactly as given, so line ends stay "\n" and the malformed UTF-8
// cases reach the compiler unaltered. An existing file is replaced. A missing folder is not
// created: the stream then fails to open and nothing is written, so a subfolder such as art has to
// be made first.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Copies the whole file through its stream buffer. A file that cannot be opened gives an empty
// string, so a missing output shows up as a failed search in the calling test rather than as an
// error here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A path set by the build takes precedence. Otherwise the tool is looked for beside the module: a
// module at out/m.so gives out/kelvrc.
std::string KelvrcPath() {
#ifdef KELV_KELVRC_PATH
  return KELV_KELVRC_PATH;
#else
  // kelvrc is built into the same output folder as the module.
  return (std::filesystem::path(KELV_MODULE_PATH).parent_path() / "kelvrc").string();
#endif
}

// A companion file for a script, a header or a picture. The name is relative to the test's folder,
// and the text is written byte for byte.
struct File {
  std::string name;
  std::string text;
};

// Writes the script (test.rc) and its companion files, then runs kelvrc with the
// given arguments followed by the script's path.
CommandResult Compile(const TempDir& dir, const std::string& script,
                      const std::vector<File>& files = {},
                      std::vector<std::string> args = {"--listing"}) {
  // The script and its companions have to be on disk before the tool starts, since it is a
  // separate process that reads them by path.
  WriteFile(dir.file("test.rc"), script);
  for (const File& f : files) WriteFile(dir.file(f.name), f.text);
  // The script's path goes last, behind the options. The arguments were taken by value, so the
  // caller's list and the default stay as they were.
  args.push_back(dir.file("test.rc"));
  return RunCommand(KelvrcPath(), args);
}

// Keeps the lines that start with the prefix, in the order they were printed. Searching backwards
// from position 0 can match at the start of the line and nowhere else, so "string " does not pick
// up a line that merely contains the word. Indentation counts: control lines are found with "
// control ", two spaces included.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

class KelvrcTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing tool or temporary folder
  // is reported once, by its own check, instead of as a row of confusing failures further on.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(KelvrcPath())) << KelvrcPath();
    ASSERT_FALSE(dir_.path().empty());
  }
  // GoogleTest builds a new fixture for each test, so tests do not see one another's files. Within
  // a test the folder is shared: a second Compile overwrites test.rc, and whatever else the first
  // run left behind is still there.
  TempDir dir_;
};

// --- control statements ---------------------------------------------------------

struct ControlCase {
  // One statement as it stands between BEGIN and END, without indentation or line end; the test
  // adds both.
  const char* statement;
  const char* listed;  // the listing line: class id "text" rect style exstyle
};

// The listed styles are the sum of the defaults and the given flags. DEFPUSHBUTTON shows
// 0x50010001: WS_CHILD 0x40000000, WS_VISIBLE 0x10000000, WS_TABSTOP 0x00010000 and
// BS_DEFPUSHBUTTON 1. EDITTEXT 27 starts from 0x50810000, gains ES_AUTOHSCROLL 0x80 and loses
// WS_BORDER 0x00800000, which leaves 0x50010080. The order of the rows matters, because the test
// pairs each row with the listing line at the same position.
const ControlCase kControlCases[] = {
    {"LTEXT \"a\", 10, 1, 2, 3, 4",
     "control STATIC 10 \"a\" 1,2,3,4 style 0x50020000 exstyle 0x00000000"},
    {"RTEXT \"a\", 11, 1, 2, 3, 4",
     "control STATIC 11 \"a\" 1,2,3,4 style 0x50020002 exstyle 0x00000000"},
    {"CTEXT \"a\", 12, 1, 2, 3, 4",
     "control STATIC 12 \"a\" 1,2,3,4 style 0x50020001 exstyle 0x00000000"},
    {"PUSHBUTTON \"b\", 13, 1, 2, 3, 4",
     "control BUTTON 13 \"b\" 1,2,3,4 style 0x50010000 exstyle 0x00000000"},
    {"DEFPUSHBUTTON \"b\", IDOK, 1, 2, 3, 4",
     "control BUTTON 1 \"b\" 1,2,3,4 style 0x50010001 exstyle 0x00000000"},
    {"CHECKBOX \"c\", 14, 1, 2, 3, 4",
     "control BUTTON 14 \"c\" 1,2,3,4 style 0x50010002 exstyle 0x00000000"},
    {"AUTOCHECKBOX \"c\", 15, 1, 2, 3, 4",
     "control BUTTON 15 \"c\" 1,2,3,4 style 0x50010003 exstyle 0x00000000"},
    {"RADIOBUTTON \"r\", 16, 1, 2, 3, 4",
     "control BUTTON 16 \"r\" 1,2,3,4 style 0x50010004 exstyle 0x00000000"},
    {"AUTORADIOBUTTON \"r\", 17, 1, 2, 3, 4",
     "control BUTTON 17 \"r\" 1,2,3,4 style 0x50010009 exstyle 0x00000000"},
    {"GROUPBOX \"g\", 18, 1, 2, 3, 4",
     "control BUTTON 18 \"g\" 1,2,3,4 style 0x50000007 exstyle 0x00000000"},
    {"EDITTEXT 19, 1, 2, 3, 4", "control EDIT 19 \"\" 1,2,3,4 style 0x50810000 exstyle 0x00000000"},
    {"COMBOBOX 20, 1, 2, 3, 40",
     "control COMBOBOX 20 \"\" 1,2,3,40 style 0x50010001 exstyle 0x00000000"},
    {"LISTBOX 21, 1, 2, 3, 4",
     "control LISTBOX 21 \"\" 1,2,3,4 style 0x50800001 exstyle 0x00000000"},
    // CONTROL names its class and style; it only adds WS_CHILD | WS_VISIBLE.
    {"CONTROL \"\", 22, \"msctls_trackbar32\", TBS_NOTICKS | WS_TABSTOP, 1, 2, 3, 4",
     "control msctls_trackbar32 22 \"\" 1,2,3,4 style 0x50010010 exstyle 0x00000000"},
    {"CONTROL \"\", 23, STATIC, SS_BLACKFRAME, 1, 2, 3, 4",
     "control STATIC 23 \"\" 1,2,3,4 style 0x50000007 exstyle 0x00000000"},
    {"CONTROL \"x\", 24, \"button\", BS_AUTOCHECKBOX, 1, 2, 3, 4",
     "control BUTTON 24 \"x\" 1,2,3,4 style 0x50000003 exstyle 0x00000000"},
    {"CONTROL \"\", 25, \"RichEdit20W\", ES_MULTILINE | WS_BORDER, 1, 2, 3, 4, WS_EX_STATICEDGE",
     "control RichEdit20W 25 \"\" 1,2,3,4 style 0x50800004 exstyle 0x00020000"},
    {"CONTROL \"\", 26, \"msctls_updown32\", UDS_ALIGNRIGHT | (UDS_ARROWKEYS + UDS_SETBUDDYINT), "
     "1, 2, 3, 4",
     "control msctls_updown32 26 \"\" 1,2,3,4 style 0x50000026 exstyle 0x00000000"},
    // Given styles are or-ed into the defaults; NOT takes bits away again.
    {"LTEXT \"s\", IDC_STATIC, -5, 2, 3, 4",
     "control STATIC -1 \"s\" -5,2,3,4 style 0x50020000 exstyle 0x00000000"},
    {"EDITTEXT 27, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER",
     "control EDIT 27 \"\" 1,2,3,4 style 0x50010080 exstyle 0x00000000"},
    {"PUSHBUTTON \"h\", 28, 1, 2, 3, 4, NOT WS_VISIBLE",
     "control BUTTON 28 \"h\" 1,2,3,4 style 0x40010000 exstyle 0x00000000"},
    {"AUTOCHECKBOX \"c\", 29, 1, 2, 3, 4, WS_GROUP | NOT WS_TABSTOP",
     "control BUTTON 29 \"c\" 1,2,3,4 style 0x50020003 exstyle 0x00000000"},
    {"LTEXT \"n\", 30, 1, 2, 3, 4, SS_NOPREFIX | NOT WS_GROUP",
     "control STATIC 30 \"n\" 1,2,3,4 style 0x50000080 exstyle 0x00000000"},
    {"EDITTEXT 31, 1, 2, 3, 4, ES_NUMBER, WS_EX_CLIENTEDGE",
     "control EDIT 31 \"\" 1,2,3,4 style 0x50812000 exstyle 0x00000200"},
    // A combo box's type is a value, not a flag: a given style replaces CBS_SIMPLE.
    {"COMBOBOX 32, 1, 2, 3, 40, CBS_DROPDOWN | WS_VSCROLL",
     "control COMBOBOX 32 \"\" 1,2,3,40 style 0x50200002 exstyle 0x00000000"},
    // Keywords are not case-sensitive.
    {"ltext \"l\", 33, 1, 2, 3, 4",
     "control STATIC 33 \"l\" 1,2,3,4 style 0x50020000 exstyle 0x00000000"},
};

// Puts the whole table into a single dialog and compiles it once, so one statement the compiler
// rejects fails the test before any row is compared.
TEST_F(KelvrcTest, ControlStatementsExpandToTheirClassAndDefaultStyle) {
  std::string script = "1 DIALOGEX 0, 0, 100, 100\nBEGIN\n";
  for (const ControlCase& c : kControlCases) script += "  " + std::string(c.statement) + "\n";
  script += "END\n";
  const CommandResult r = Compile(dir_, script);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> listed = Lines(r.out, "  control ");
  // The counts must agree before the loop, which uses one index for both lists. A dropped or
  // additional control would otherwise shift the later rows against the wrong expectation or run
  // past the table.
  ASSERT_EQ(listed.size(), std::size(kControlCases));
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(kControlCases[i].statement);
    EXPECT_EQ(listed[i], "  " + std::string(kControlCases[i].listed));
  }
}

struct DialogCase {
  // Everything in front of BEGIN, closing line end included, because the test appends
  // "BEGIN\nEND\n" directly.
  const char* header;
  const char* listed;
};

// The first style, 0x80880000, is WS_POPUP 0x80000000, WS_BORDER 0x00800000 and WS_SYSMENU
// 0x00080000. A STYLE statement replaces that default instead of adding to it: dialog 7 gets
// WS_POPUP, WS_CAPTION 0x00C00000 and the font bit 0x40, and no system menu. Its CAPTION, EXSTYLE
// and STYLE also come in an unusual order. Dialog 5 has no FONT, so a font is listed while bit
// 0x40 stays clear.
const DialogCase kDialogCases[] = {
    // Without STYLE a dialog is a popup with a border and a system menu.
    {"5 DIALOGEX 1, 2, 30, 40\n",
     "dialog 5 1,2,30,40 style 0x80880000 exstyle 0x00000000 font 8 \"MS Sans Serif\" caption "
     "\"\""},
    // FONT adds DS_SETFONT.
    {"6 DIALOGEX 0, 0, 106, 151\nSTYLE DS_CONTROL | WS_CHILD | WS_CLIPSIBLINGS | "
     "WS_CLIPCHILDREN\nFONT 8, \"MS Sans Serif\"\n",
     "dialog 6 0,0,106,151 style 0x46000440 exstyle 0x00000000 font 8 \"MS Sans Serif\" caption "
     "\"\""},
    {"7 DIALOG 0, 0, 10, 10\nCAPTION \"Options\"\nEXSTYLE WS_EX_TOOLWINDOW\nSTYLE WS_POPUP | "
     "WS_CAPTION\nFONT 10, \"Arial\", 400, 0, 1\n",
     "dialog 7 0,0,10,10 style 0x80C00040 exstyle 0x00000080 font 10 \"Arial\" caption "
     "\"Options\""},
};

TEST_F(KelvrcTest, DialogStatementsSetStyleFontAndCaption) {
  for (const DialogCase& c : kDialogCases) {
    SCOPED_TRACE(c.header);
    const CommandResult r = Compile(dir_, std::string(c.header) + "BEGIN\nEND\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> listed = Lines(r.out, "dialog ");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], c.listed);
  }
}

// --- strings ------------------------------------------------------------------

TEST_F(KelvrcTest, StringsTakeEscapesAndBecomeCodePage1252) {
  // Two levels of escaping meet here. "\\x41" reaches the script as the escape \x41 for the
  // resource compiler to resolve, while "\xC3\xA9" is resolved by C++ and puts two raw UTF-8 bytes
  // into the script. The entry with id 3 has no comma after the id, which is accepted as well.
  const CommandResult r = Compile(dir_,
                                  "STRINGTABLE\n"
                                  "BEGIN\n"
                                  "  9, \"a\\tb\\nc\"\n"
                                  "  1, \"say \"\"hi\"\"\"\n"
                                  "  0x10 + 1, \"\\x41\\101\\\\\"\n"
                                  "  3 \"caf\xC3\xA9 \xE2\x82\xAC\"\n"  // UTF-8 e-acute, euro
                                  "  4, \"\"\n"
                                  "END\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The listing is sorted by id, not by script order, and 0x10 + 1 comes out as 17. Bytes outside
  // printable ASCII are shown in octal: e-acute is 0xE9 in code page 1252, hence \351, and the
  // euro sign is 0x80, hence \200. Both \x41 and \101 give the letter A.
  EXPECT_EQ(Lines(r.out, "string "),
            (std::vector<std::string>{"string 1 \"say \\\"hi\\\"\"", "string 3 \"caf\\351 \\200\"",
                                      "string 4 \"\"", "string 9 \"a\\011b\\012c\"",
                                      "string 17 \"AA\\\\\""}));
}

TEST_F(KelvrcTest, DefinesFromIncludedHeadersNameIds) {
  const CommandResult r = Compile(dir_,
                                  "#include \"ids.h\"\n"
                                  "#include \"ids.h\"\n"
                                  "#define LOCAL (IDS_B + 1)  // a comment\n"
                                  "STRINGTABLE BEGIN\n"
                                  "  IDS_A, \"a\"\n"
                                  "  IDS_B, \"b\"\n"
                                  "  LOCAL, \"local\"\n"
                                  "  IDS_MASKED, \"masked\"\n"
                                  "END\n",
                                  {{"ids.h",
                                    "// Ids shared with the code.\n#pragma once\n"
                                    "#define IDS_A 5\n#define IDS_B (IDS_A | 0x10)\n"
                                    "/* a block\n comment */\n#define IDS_MASKED ~0 & 0x7\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  // IDS_B is 5 | 0x10 = 21 and LOCAL is 21 + 1 = 22. IDS_MASKED tests precedence: ~ binds tighter
  // than &, so ~0 & 0x7 is 7.
  EXPECT_EQ(Lines(r.out, "string "),
            (std::vector<std::string>{"string 5 \"a\"", "string 7 \"masked\"", "string 21 \"b\"",
                                      "string 22 \"local\""}));
}

// --- pictures -----------------------------------------------------------------

const char kBitmapArt[] =
    "# A test picture.\n"
    "legend\n"
    "  . #C0C0C0  face\n"
    "  K #000000  black\n"
    "  r #FF0000  red\n"
    "pixels\n"
    "  .Kr\n"
    "  r..\n";

// A picture of 4 columns and 3 rows. The hot spot counts from 0, so "1 2" is the K in the bottom
// row. The pixel rows are not indented here, unlike those of the bitmap, and both forms have to be
// read.
const char kCursorArt[] =
    "hotspot 1 2\n"
    "legend\n"
    "  _ none     clear\n"
    "  K #000000  black\n"
    "pixels\n"
    "____\n"
    "_K__\n"
    "_K__\n";

TEST_F(KelvrcTest, PicturesAreReadFromTextWithTheirLegend) {
  const CommandResult r = Compile(dir_,
                                  "5 BITMAP \"art/b.txt\"\n"
                                  "7 CURSOR \"art/c.txt\"\n",
                                  {}, {"--listing", "-o", dir_.file("out.cpp")});
  // The pictures live in a subfolder beside the script.
  ASSERT_NE(r.status, 0);
  // The folder must exist before WriteFile is called, which would otherwise write nothing. test.rc
  // is still in place from the failed run, so the second run differs from the first just by the
  // pictures being there.
  std::filesystem::create_directory(dir_.file("art"));
  WriteFile(dir_.file("art/b.txt"), kBitmapArt);
  WriteFile(dir_.file("art/c.txt"), kCursorArt);
  const CommandResult ok =
      RunCommand(KelvrcPath(), {"--listing", "-o", dir_.file("out.cpp"), dir_.file("test.rc")});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Lines(ok.out, "bitmap "), std::vector<std::string>{"bitmap 5 3x2"});
  EXPECT_EQ(Lines(ok.out, "cursor "), std::vector<std::string>{"cursor 7 4x3 hotspot 1,2"});

  const std::string tables = ReadFile(dir_.file("out.cpp"));
  // Without --symbol the table gets this default name.
  EXPECT_NE(tables.find("extern const ModuleResources kKelvMainResources"), std::string::npos);
  // Rows top to bottom, 0xAARRGGBB; transparent cursor pixels are all zero.
  EXPECT_NE(tables.find("0xFFC0C0C0, 0xFF000000, 0xFFFF0000, 0xFFFF0000, 0xFFC0C0C0, 0xFFC0C0C0,"),
            std::string::npos)
      << tables;
  // The entry reads id, width, height, pixel array. A cursor entry has the hot spot's x and y
  // between the height and the array.
  EXPECT_NE(tables.find("{5, 3, 2, kBitmap5}"), std::string::npos);
  EXPECT_NE(tables.find("{7, 4, 3, 1, 2, kCursor7}"), std::string::npos);
  // These six values are the first row, four clear pixels, and the start of the second, one clear
  // pixel and the black K. This fixes the row order as well as the colours.
  EXPECT_NE(tables.find("0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, "
                        "0xFF000000,"),
            std::string::npos);
}

// Ids are given out of order, strings as 30 then 2 and bitmaps as 9 then 3, so sorted output
// cannot come from script order. Both bitmaps use the same picture file and still get an array
// each.
TEST_F(KelvrcTest, GeneratedTablesAreSortedAndDepfileListsEveryInput) {
  std::filesystem::create_directory(dir_.file("art"));
  WriteFile(dir_.file("art/b.txt"), kBitmapArt);
  const CommandResult r = Compile(
      dir_,
      "#include \"ids.h\"\n"
      "STRINGTABLE BEGIN\n  30, \"z\"\n  IDS_A, \"a\"\nEND\n"
      "9 BITMAP \"art/b.txt\"\n"
      "3 BITMAP \"art/b.txt\"\n",
      {{"ids.h", "#define IDS_A 2\n"}},
      {"--depfile", dir_.file("out.d"), "-o", dir_.file("out.cpp"), "--symbol", "kTestResources"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string tables = ReadFile(dir_.file("out.cpp"));
  EXPECT_NE(tables.find("extern const ModuleResources kTestResources = {"), std::string::npos);
  const size_t a = tables.find("{2, \"a\"}");
  const size_t z = tables.find("{30, \"z\"}");
  // A search that finds nothing returns npos, the largest size_t, so both positions are checked
  // before they are compared.
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(z, std::string::npos);
  EXPECT_LT(a, z);
  EXPECT_LT(tables.find("{3, 3, 2, kBitmap3}"), tables.find("{9, 3, 2, kBitmap9}"));
  EXPECT_NE(tables.find("nullptr, 0,"), std::string::npos) << "no cursors, no dialogs";

  const std::string dep = ReadFile(dir_.file("out.d"));
  // The depfile is a make rule, so it has to open with the generated file and a colon.
  EXPECT_EQ(dep.rfind(dir_.file("out.cpp") + ":", 0), 0u) << dep;
  // The header and the picture count as inputs just like the script: a build that misses one of
  // them here would not regenerate the tables when it changes.
  for (const char* input : {"test.rc", "ids.h", "art/b.txt"}) {
    EXPECT_NE(dep.find(dir_.file(input)), std::string::npos) << input << " in " << dep;
  }
}

// --- script faults --------------------------------------------------------------

struct ErrorCase {
  // Names the case in the failure trace; it is not compared with anything.
  const char* what;
  const char* script;
  std::vector<File> files;
  const char* file;  // where the fault is reported
  // Counted from 1, in the file named above, which may be a header or a picture instead of the
  // script.
  int line;
  // A part of the message is enough, so texts that go on with a path, such as "already defined
  // at", can be cut short.
  const char* message;
};

const char kArtHeader[] = "legend\n  . #C0C0C0 face\n  K #000000 black\npixels\n";

const ErrorCase kErrorCases[] = {
    {"unknown symbol",
     "STRINGTABLE BEGIN\n  NOPE, \"x\"\nEND\n",
     {},
     "test.rc",
     2,
     "unknown symbol 'NOPE'"},
    {"duplicate string",
     "STRINGTABLE BEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n",
     {},
     "test.rc",
     3,
     "string 1 already defined at"},
    {"unterminated string",
     "STRINGTABLE BEGIN\n  1, \"abc\nEND\n",
     {},
     "test.rc",
     2,
     "unterminated string"},
    {"string table without END",
     "STRINGTABLE BEGIN\n  1, \"a\"\n",
     {},
     "test.rc",
     3,
     "STRINGTABLE from line 1 has no END"},
    {"character outside code page 1252",
     "STRINGTABLE BEGIN\n  1, \"snow \xE2\x98\x83\"\nEND\n",
     {},
     "test.rc",
     2,
     "character U+2603 has no code page 1252 form"},
    {"malformed UTF-8",
     "STRINGTABLE BEGIN\n  1, \"\xC3(\"\nEND\n",
     {},
     "test.rc",
     2,
     "string is not valid UTF-8"},
    {"unknown escape",
     "STRINGTABLE BEGIN\n  1, \"a\\qb\"\nEND\n",
     {},
     "test.rc",
     2,
     "unknown escape sequence '\\q'"},
    {"NOT outside a style",
     "STRINGTABLE BEGIN\n  NOT 1, \"x\"\nEND\n",
     {},
     "test.rc",
     2,
     "NOT is only allowed in a style"},
    {"number too large",
     "STRINGTABLE BEGIN\n  0x1FFFFFFFF, \"x\"\nEND\n",
     {},
     "test.rc",
     2,
     "number does not fit in 32 bits"},
    {"string id too large",
     "\n\nSTRINGTABLE BEGIN\n  65536, \"x\"\nEND\n",
     {},
     "test.rc",
     4,
     "string id 65536 is outside 0..65535"},
    {"resource id 0",
     "0 BITMAP \"a.txt\"\n",
     {},
     "test.rc",
     1,
     "resource id 0 is outside 1..65535"},
    {"unknown resource type",
     "\n1 ICON \"x.ico\"\n",
     {},
     "test.rc",
     2,
     "unknown resource type 'ICON'"},
    {"missing picture", "1 BITMAP \"missing.txt\"\n", {}, "test.rc", 1, "cannot read"},
    {"unknown control statement",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  SLIDER 5, 0, 0, 1, 1\nEND\n",
     {},
     "test.rc",
     3,
     "unknown control statement 'SLIDER'"},
    {"stray character in a style",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1, WS_CHILD % 2\nEND\n",
     {},
     "test.rc",
     3,
     "unexpected character '%'"},
    {"missing comma",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\" 1, 0, 0, 1, 1\nEND\n",
     {},
     "test.rc",
     3,
     "expected ','"},
    {"coordinate out of range",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\", 1,\n    40000, 0, 1, 1\nEND\n",
     {},
     "test.rc",
     4,
     "x 40000 is outside -32768..32767"},
    {"negative width",
     "1 DIALOGEX 0, 0, -1, 9\nBEGIN\nEND\n",
     {},
     "test.rc",
     1,
     "width -1 is outside 0..32767"},
    {"control id out of range",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  EDITTEXT 70000, 0, 0, 1, 1\nEND\n",
     {},
     "test.rc",
     3,
     "control id 70000 is outside -1..65535"},
    {"dialog without END",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n  EDITTEXT 7, 0, 0, 1, 1\n",
     {},
     "test.rc",
     4,
     "dialog 1 from line 1 has no END"},
    {"unknown dialog statement",
     "1 DIALOGEX 0, 0, 9, 9\nMENU 5\nBEGIN\nEND\n",
     {},
     "test.rc",
     2,
     "unknown dialog statement 'MENU'"},
    {"duplicate dialog",
     "1 DIALOGEX 0, 0, 9, 9\nBEGIN\nEND\n1 DIALOGEX 0, 0, 9, 9\nBEGIN\nEND\n",
     {},
     "test.rc",
     4,
     "dialog 1 already defined at"},
    {"redefined symbol", "#define A 1\n#define A 2\n", {}, "test.rc", 2, "A redefined"},
    {"macro with arguments",
     "#define F(x) x\n",
     {},
     "test.rc",
     1,
     "macros with arguments are not supported"},
    {"unsupported directive",
     "\n#ifdef X\n",
     {},
     "test.rc",
     2,
     "directive #ifdef is not supported"},
    {"missing header", "#include \"nothere.h\"\n", {}, "test.rc", 1, "cannot read"},
    {"code in a header",
     "#include \"h.h\"\n",
     {{"h.h", "#define A 1\nint x;\n"}},
     "h.h",
     2,
     "only # lines are read from a header"},
    {"fault inside a header",
     "#include \"h.h\"\n",
     {{"h.h", "#pragma once\n#define A B\n"}},
     "h.h",
     2,
     "unknown symbol 'B'"},
    {"picture rows of different widths",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", std::string(kArtHeader) + "..K.\n..K\n"}},
     "p.txt",
     6,
     "row has 3 pixels, the first row has 4"},
    {"pixel not in the legend",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", std::string(kArtHeader) + "....\n.Z..\n"}},
     "p.txt",
     6,
     "pixel 'Z' in column 2 is not in the legend"},
    {"transparent bitmap",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", "legend\n  _ none clear\npixels\n__\n"}},
     "p.txt",
     2,
     "bitmaps are opaque"},
    {"cursor without hot spot",
     "1 CURSOR \"p.txt\"\n",
     {{"p.txt", std::string(kArtHeader) + "..\n"}},
     "p.txt",
     1,
     "a cursor needs a 'hotspot x y' line"},
    {"hot spot outside the cursor",
     "1 CURSOR \"p.txt\"\n",
     {{"p.txt", "# c\nhotspot 2 0\n" + std::string(kArtHeader) + "..\n"}},
     "p.txt",
     2,
     "hot spot lies outside the 2 x 1 picture"},
    {"picture without pixels",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", kArtHeader}},
     "p.txt",
     4,
     "picture has no pixel rows"},
    {"legend entry defined twice",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", "legend\n  K #000000\n  K #FFFFFF\npixels\nK\n"}},
     "p.txt",
     3,
     "legend character 'K' already defined on line 2"},
    {"bad colour",
     "1 BITMAP \"p.txt\"\n",
     {{"p.txt", "legend\n  K #00000G\npixels\nK\n"}},
     "p.txt",
     2,
     "expected a colour '#RRGGBB' or 'none', got '#00000G'"},
};

TEST_F(KelvrcTest, ScriptFaultsAreReportedWithFileAndLine) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, in place of the fixture's. Files left by an earlier case could
    // supply the header or picture that a later one needs to be missing, and an old out.cpp would
    // spoil the check at the end.
    TempDir dir;
    const CommandResult r = Compile(dir, c.script, c.files, {"-o", dir.file("out.cpp")});
    // Status 1 stands for a fault in the script; a bad command line gives 2.
    EXPECT_EQ(r.status, 1);
    const std::string where = dir.file(c.file) + ":" + std::to_string(c.line) + ": error: ";
    // The position must be the very first thing on the error stream, in the path:line: error: form
    // that editors and build tools recognise.
    EXPECT_EQ(r.err.rfind(where, 0), 0u) << "expected " << where << "\n got " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.cpp"))) << "no tables from a faulty script";
  }
}

TEST_F(KelvrcTest, BadCommandLinesPrintUsage) {
  // The four cases are no arguments, an option without a script, an unknown option, and a script
  // with no output asked for. The first element spells out its type because the loop deduces the
  // type of the list from it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--listing"}, {"--bogus", "x.rc"}, {dir_.file("x.rc")}}) {
    const CommandResult r = RunCommand(KelvrcPath(), args);
    // No x.rc was written, so status 2 also shows that the command line is refused before a
    // missing script is reported as a fault.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: kelvrc"), std::string::npos);
  }
}

}  // namespace
