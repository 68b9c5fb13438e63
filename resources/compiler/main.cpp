// kelvrc: compiles the module's resource script into C++ tables at build time.
//
//   kelvrc [-I dir]... [--symbol name] [--depfile file] [--listing] [-o out.cpp] script.rc
//
// -o writes the tables (see output_writer.h); --listing prints the readable listing
// to standard output; --depfile names every file read, for the build to track.
// Script faults are reported as "file:line: error: message" with exit status 1.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "resources/compiler/output_writer.h"
#include "resources/compiler/script_parser.h"

namespace {

constexpr const char* kUsage =
    "usage: kelvrc [-I dir]... [--symbol name] [--depfile file] [--listing] [-o out.cpp] "
    "script.rc\n";

// Writes only when the content changed, so that an unchanged script does not make
// the module relink.
bool WriteIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == content) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs;
  std::string output, depfile, script, symbol = "kKelvMainResources";
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-I" && hasValue) {
      includeDirs.push_back(argv[++i]);
    } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
      includeDirs.push_back(arg.substr(2));
    } else if (arg == "-o" && hasValue) {
      output = argv[++i];
    } else if (arg == "--depfile" && hasValue) {
      depfile = argv[++i];
    } else if (arg == "--symbol" && hasValue) {
      symbol = argv[++i];
    } else if (arg == "--listing") {
      listing = true;
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (script.empty() || (output.empty() && !listing)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  kelvrc::Script parsed;
  try {
    parsed = kelvrc::ParseScript(script, includeDirs);
  } catch (const kelvrc::ScriptError& e) {
    std::fprintf(stderr, "%s\n", e.Describe().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvrc: error: %s\n", e.what());
    return 1;
  }

  if (listing) std::fputs(kelvrc::WriteListing(parsed).c_str(), stdout);
  if (!output.empty()) {
    const size_t slash = script.find_last_of('/');
    const std::string name = slash == std::string::npos ? script : script.substr(slash + 1);
    if (!WriteIfChanged(output, kelvrc::WriteTables(parsed, symbol, name))) {
      std::fprintf(stderr, "kelvrc: error: cannot write '%s'\n", output.c_str());
      return 1;
    }
  }
  if (!depfile.empty() && !WriteIfChanged(depfile, kelvrc::WriteDepfile(parsed, output))) {
    std::fprintf(stderr, "kelvrc: error: cannot write '%s'\n", depfile.c_str());
    return 1;
  }
  return 0;
}
