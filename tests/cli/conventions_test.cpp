// The conventions every kelvane command shares, as one table of command lines: the
// arguments, the exit status, a piece of what it says and which files exist afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

struct LineCase {
  std::vector<std::string> args;  // run in a fresh folder holding in.bmp
  int status;
  const char* out;                       // a piece of standard output ("" for none expected)
  const char* err;                       // a piece of standard error
  std::vector<std::string> present;      // files or folders that must exist afterwards
  std::vector<std::string> absent;       // and those that must not
  bool quietOut = false;                 // standard output must be empty
  const char* input = nullptr;           // the file standard input reads, in the folder
  const char* registry = "registry.db";  // $KELVANE_REGISTRY, in the folder
};

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(CommandLine, Conventions) {
  const LineCase cases[] = {
      {{"--version"}, 0, "kelvane 1.", "", {}, {}},
      {{}, 2, "", "usage: kelvane COMMAND", {}, {}},
      {{"--help"}, 0, "kelvane help COMMAND", "", {}, {}},
      {{"frobnicate"}, 1, "", "unknown command 'frobnicate'", {}, {}},
      // Help is never an argument: no demo folder named --help, no module named so.
      {{"demo", "--help"}, 0, "usage: kelvane demo DIR", "", {}, {"--help"}},
      {{"demo", "-h"}, 0, "usage: kelvane demo DIR", "", {}, {"-h"}},
      {{"register", "--help"}, 0, "usage: kelvane register", "", {}, {}},
      {{"convert", "in.bmp", "out.png", "--help"},
       0,
       "usage: kelvane convert",
       "",
       {},
       {"out.png"}},
      {{"help", "apply"}, 0, "--band K=#RRGGBB[AA]", "", {}, {}},
      {{"help", "frobnicate"}, 1, "", "no command 'frobnicate'", {}, {}},
      // --option=value is --option value, split at the first '='.
      {{"convert", "--format=8", "in.bmp", "out.bmp"}, 0, "format 8", "", {"out.bmp"}, {}},
      {{"apply", "BMPBrConCF", "in.bmp", "out.png", "--set=0=70"},
       0,
       "applied",
       "",
       {"out.png"},
       {}},
      {{"list", "--kind=transition"}, 0, "Clock", "", {}, {}},
      {{"convert", "--format", "in.bmp", "out.bmp"},
       1,
       "",
       "buffer format number",
       {},
       {"out.bmp"}},
      // -q says nothing on success; errors still show.
      {{"-q", "convert", "in.bmp", "out.png"}, 0, "", "", {"out.png"}, {}, true},
      {{"convert", "in.bmp", "out.png", "--quiet"}, 0, "", "", {"out.png"}, {}, true},
      {{"-q", "convert", "missing.bmp", "out.png"}, 1, "", "missing.bmp", {}, {"out.png"}, true},
      // The content chooses the importer; extensions match without case, with aliases.
      {{"convert", "bmp-named.png", "out.jpeg"},
       0,
       "(BMP Import -> JPG Export",
       "",
       {"out.jpeg"},
       {}},
      {{"convert", "noext", "OUT.DIB"}, 0, "(BMP Import -> BMP Export", "", {"OUT.DIB"}, {}},
      {{"inspect", "noext"}, 0, "BMP Import", "", {}, {}},
      {{"convert", "in.bmp", "out.xyz"}, 1, "", "no export filter for '.xyz'", {}, {"out.xyz"}},
      // inspect gives units beside the raw values; its JSON stays valid UTF-8, with
      // \ufffd for each byte of a name that is not.
      {{"inspect", "in.bmp"}, 0, " ns (0 ms)", "", {}, {}},
      {{"inspect", "in.bmp", "--json"}, 0, "\"frameDurationMs\": 0,", "", {}, {}},
      {{"inspect", "na\xE9me.bmp", "--json"}, 0, "\"file\": \"na\\ufffdme.bmp\"", "", {}, {}},
      {{"inspect", "\xC0\xAF.bmp", "--json"}, 0, "\"file\": \"\\ufffd\\ufffd.bmp\"", "", {}, {}},
      {{"inspect", "na\xC3\xAFve.bmp", "--json"}, 0, "\"file\": \"na\xC3\xAFve.bmp\"", "", {}, {}},
      // A name two plug-ins share lists both; apply and transition pick by their kind.
      {{"info", "fade"},
       1,
       "",
       "TALIX.BMPFadeCF (colorfilter), TALIX.TRNFade (transition)",
       {},
       {}},
      {{"apply", "fade", "in.bmp", "out.png"}, 0, "applied Fade", "", {"out.png"}, {}},
      // The registry's folder is made when it is missing.
      {{"list"},
       0,
       "TALIX.TRNFade",
       "made the folder",
       {"new/deeper/registry.db"},
       {},
       false,
       nullptr,
       "new/deeper/registry.db"},
      // "-" is standard input or output; the output's format must be named.
      {{"convert", "-", "out.png"}, 0, "- -> out.png", "", {"out.png"}, {}, false, "in.bmp"},
      {{"convert", "in.bmp", "-", "--out-format", "bmp"}, 0, "BM", "in.bmp -> -", {}, {}},
      {{"convert", "in.bmp", "-"}, 1, "", "--out-format", {}, {}, true},
      {{"apply", "BMPBrConCF", "-", "-", "--out-format=png"},
       0,
       "\x89PNG",
       "applied",
       {},
       {},
       false,
       "in.bmp"},
  };
  for (const LineCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    TempDir dir;
    const std::string bmp = NoiseBmp(6, 4, 3);
    for (const char* name :
         {"in.bmp", "bmp-named.png", "noext", "na\xE9me.bmp", "\xC0\xAF.bmp", "na\xC3\xAFve.bmp"})
      WriteFileBytes(dir.file(name), bmp);
    ChildProcess child(KELV_KELVANE_PATH, c.args,
                       {"KELVANE_REGISTRY=" + dir.file(c.registry), "TMPDIR=" + dir.path()},
                       dir.path(), c.input ? dir.file(c.input) : "");
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.Wait(), c.status) << child.err();
    EXPECT_NE(child.out().find(c.out), std::string::npos) << child.out();
    EXPECT_NE(child.err().find(c.err), std::string::npos) << child.err();
    if (c.quietOut) {
      EXPECT_EQ(child.out(), "");
    }
    for (const std::string& name : c.present) EXPECT_TRUE(Exists(dir.file(name))) << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(Exists(dir.file(name))) << name;
    // Nothing temporary stays behind, standard streams' files included.
    EXPECT_TRUE(FilesStartingWith(dir.path(), ".kelvane-").empty());
  }
}

// A registered module that has gone (a moved install) gives way to the one beside
// kelvane, with a note, instead of every command failing.
TEST(CommandLine, AGoneModuleIsRegisteredAgainFromBesideTheProgram) {
  TempDir dir;
  const std::vector<std::string> env{"KELVANE_REGISTRY=" + dir.file("registry.db")};
  const std::string moved = dir.file("libkelvmain.so");
  WriteFileBytes(moved, ReadFileBytes(KELV_MODULE_PATH));
  CommandResult r = RunCommand(KELV_KELVANE_PATH, {"register", moved}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(unlink(moved.c_str()), 0);
  r = RunCommand(KELV_KELVANE_PATH, {"info", "TALIX.TRNFade"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: the registered module " + moved + " is gone"), std::string::npos)
      << r.err;
  // Once registered again, nothing more is said.
  r = RunCommand(KELV_KELVANE_PATH, {"info", "TALIX.TRNFade"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Every line of the overview and of each command's help fits 80 columns.
TEST(CommandLine, HelpFitsEightyColumns) {
  const CommandResult overview = RunCommand(KELV_KELVANE_PATH, {"--help"});
  ASSERT_EQ(overview.status, 0);
  std::vector<std::string> texts{overview.out};
  std::istringstream lines(overview.out);
  bool inCommands = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line == "commands:") {
      inCommands = line == "commands:";
      continue;
    }
    if (!inCommands || line.size() < 3 || line[2] == ' ' || line[2] == '-') continue;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    const CommandResult help = RunCommand(KELV_KELVANE_PATH, {"help", name});
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_NE(help.out.find("usage: kelvane " + (name == "help" ? "" : name)), std::string::npos)
        << name;
    texts.push_back(help.out);
  }
  EXPECT_GE(texts.size(), 10u);
  for (const std::string& text : texts) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

TEST(CommandLine, ManualPageIsTheHelpText) {
  const CommandResult page = RunCommand(KELV_KELVANE_PATH, {"help", "--man"});
  ASSERT_EQ(page.status, 0);
  EXPECT_EQ(page.out.rfind(".TH KELVANE 1", 0), 0u);
  EXPECT_NE(page.out.find(".SS convert"), std::string::npos);
  // The apply entry carries the same words as kelvane help apply.
  EXPECT_NE(page.out.find("the colour of band K (1..16) of a gradient"), std::string::npos);
}

}  // namespace
}  // namespace kelv::test
