// kelvane register, list and info as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"

namespace kelv::test {
namespace {

// The tests run kelvane's plug-in commands against a registry file in a fresh temporary folder and
// compare the text or JSON they print. No test prepares the registry through the library: the
// first command finds none and has to register the module itself before it can answer. Later
// commands in the same test see what earlier ones left there, which the unregister test depends
// on. Failures are checked by status and by the wording on standard error.
class Kelvane : public testing::Test {
 protected:
  CommandResult Run(const std::vector<std::string>& args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  TempDir dir_;
};

// Counts newline characters, so empty text gives 0 and a last line without a newline is not
// counted.
int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(Kelvane, FirstCommandRegistersTheModuleAndListsAll58) {
  CommandResult r = Run({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountLines(r.out), 59) << "a header and 58 plug-ins";
  // A sample of prog ids and display names from several kinds, since the line count alone would
  // not show what was listed.
  for (const char* expected :
       {"TALIX.KVDImport", "Kelvane Import", "TALIX.BMPDrawCF", "Solid Color", "TALIX.BMPSmudgeCF",
        "Blur", "Paintbrush / Freehand Line Selection / Pen Path", "TALIX.TRNClock", "Clock",
        "TALIX.SELContract"}) {
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
  }
}

TEST_F(Kelvane, ListByKindAsJson) {
  CommandResult r = Run({"list", "--kind", "transition", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  size_t count = 0;
  // Counts the objects by their kind field; each search resumes one character past the last match,
  // or it would find the same one forever.
  for (size_t at = r.out.find("\"kind\": \"transition\""); at != std::string::npos;
       at = r.out.find("\"kind\": \"transition\"", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(r.out.find("colorfilter"), std::string::npos);
  EXPECT_NE(r.out.find("\"name\": \"Slide In/Out\""), std::string::npos);
}

TEST_F(Kelvane, InfoFindsByWordProgIdAndName) {
  // The same plug-in by its short word, its full prog id in lower case, its prog id with a version
  // suffix, and its display name in lower case.
  for (const char* query :
       {"BMPBrConCF", "talix.bmpbrconcf", "TALIX.BMPBrConCF1.00", "brightness/contrast"}) {
    CommandResult r = Run({"info", query, "--json"});
    ASSERT_EQ(r.status, 0) << query << ": " << r.err;
    EXPECT_NE(r.out.find("\"progId\": \"TALIX.BMPBrConCF\""), std::string::npos) << query;
    EXPECT_NE(r.out.find("\"settingCount\": 2"), std::string::npos);
    EXPECT_NE(r.out.find("{C534251E-48BD-11D1-B823-444553540000}"), std::string::npos);
  }
  // A display name with a space reaches the command as one argument, because no shell splits the
  // list.
  CommandResult tool = Run({"info", "Lasso Selection"});
  ASSERT_EQ(tool.status, 0) << tool.err;
  EXPECT_NE(tool.out.find("TALIX.BMPClosedShapeTool"), std::string::npos);
  CommandResult filter = Run({"info", "PNGExport"});
  EXPECT_NE(filter.out.find("PNG File (*.png)"), std::string::npos) << filter.out;
  EXPECT_NE(filter.out.find("{C5342532-48BD-11D1-B823-444553540000}"), std::string::npos);
}

// info lists every setting: from the rows where the plug-in declares them (name, type,
// default, range, shown form, unit, meaning), from its settings array where not.
TEST_F(Kelvane, InfoListsEverySetting) {
  struct Case {
    std::vector<std::string> args;
    // Pieces that must each appear somewhere in the output; their order is not checked. The shown
    // forms follow from the raw values: a radius of 5 is shown as 0.500 and 250 as 25.000, a tenth
    // of each, while a brightness of 0, 50 and 100 is shown as -100%, 0% and 100%, twice the value
    // less 100.
    std::vector<const char*> lines;
  } cases[] = {
      {{"info", "BMPGaussianBlurCF"},
       {"Setting list:\n  0 radius: integer, default 5 (shown 0.500), range 0..250 (shown 0.000 "
        "to 25.000); blur radius in tenths of a pixel\n"}},
      {{"info", "BMPBrConCF"},
       {"  0 brightness: integer, default 50 (shown 0%), range 0..100 (shown -100% to 100%), "
        "unit %; lightens above 50, darkens below\n",
        "  1 contrast: integer, default 50 (shown 0%), range 0..100 (shown -100% to 100%), unit "
        "%; steeper above 50, flatter below\n"}},
      {{"info", "BMPMoveCF"},
       {"  0 horizontal: integer, default 0 (shown 0 px), range -4000..4000 (shown -4000 px to "
        "4000 px), unit px;",
        "  2 mode: integer, default 0, range 0..5; what uncovered pixels become\n",
        "  6 alpha: integer, default 65535, range 0..65535; alpha of the fill colour\n"}},
      {{"info", "JPGImport"}, {"  9 progressive: integer, default 0, range 0..1;"}},
      {{"info", "BMPGaussianBlurCF", "--json"},
       {"\"name\": \"radius\"", "\"meaning\": \"blur radius in tenths of a pixel\"",
        "\"default\": 5,", "\"maximum\": 250,", "\"decimals\": 3,", "\"default\": \"0.500\"",
        "\"maximum\": \"25.000\"", "\"kind\": \"slider\"", "\"id\": 1178,", "\"labelId\": 1179"}},
      {{"info", "BMPBrConCF", "--json"}, {"\"unit\": \"%\"", "\"minimum\": \"-100%\""}},
      {{"info", "BMPMoveCF", "--json"},
       {"\"index\": 2,\n      \"name\": \"mode\",",
        "\"default\": 0,\n      \"minimum\": 0,\n      \"maximum\": 5,"}},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    for (const char* line : c.lines) {
      EXPECT_NE(r.out.find(line), std::string::npos) << c.args[1] << ": " << line << "\n" << r.out;
    }
  }
  // A plug-in without settings still succeeds, and the heading is left out rather than printed
  // over an empty list.
  CommandResult none = Run({"info", "TRNFade"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out.find("Setting list:"), std::string::npos) << none.out;
}

TEST_F(Kelvane, ErrorsAreOneLineWithAFailureStatus) {
  struct Case {
    std::vector<std::string> args;
    // Empty means the usual registry in the temporary folder; a case that fills it replaces the
    // whole environment list, registry included.
    std::vector<std::string> env;
    const char* message;
  };
  // The last case puts the registry under /proc, where no folder can be created, so opening it
  // fails even for root.
  const Case cases[] = {
      {{"info", "NoSuchPlugin"}, {}, "unknown plug-in 'NoSuchPlugin'"},
      {{"register", "/nonexistent/libkelvmain.so"}, {}, "module not found"},
      {{"list", "--kind", "gadget"}, {}, "unknown kind"},
      {{"frobnicate"}, {}, "unknown command"},
      {{"list"}, {"KELVANE_REGISTRY=/proc/kelvane-no-such-dir/registry.db"}, "registry"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env =
        c.env.empty() ? std::vector<std::string>{"KELVANE_REGISTRY=" + dir_.file("r.db")} : c.env;
    CommandResult r = RunCommand(KELV_KELVANE_PATH, c.args, env);
    SCOPED_TRACE(c.args[0]);
    EXPECT_NE(r.status, 0);
    // Exactly one newline: neither a silent failure nor a message spread over several lines
    // passes.
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    // rfind with position 0 can match only at the very start, so this tests for the prefix.
    EXPECT_EQ(r.err.rfind("kelvane: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(Kelvane, UnregisterThenRegisterAgain) {
  // Registering first gives unregister something to remove; both must succeed before the final
  // list means anything.
  ASSERT_EQ(Run({"register"}).status, 0);
  ASSERT_EQ(Run({"unregister"}).status, 0);
  // Nothing registered: the next command registers the module beside kelvane again.
  CommandResult r = Run({"list", "--kind", "brush"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Rectangular"), std::string::npos);
}

}  // namespace
}  // namespace kelv::test
