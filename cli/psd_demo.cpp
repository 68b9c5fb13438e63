// Demo step: a layered PSD made by another program (ImageMagick, when it is installed)
// opened and saved as a native document; each layer and the composite rendered as PNG
// files into DIR/psd/. Without the program the step says so and writes nothing.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/file_conversion.h"
#include "host/layer_records.h"

extern char** environ;

namespace kelv::cli {
namespace {

constexpr const char* kMaker = "convert-im6.q16";

// Runs the program found on PATH with args; false when it cannot start or fails. Its
// output goes where ours goes.
bool RunProgram(const std::vector<std::string>& args, bool& missing) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  missing = started == ENOENT;
  if (started != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A gradient background, a disc that reaches past the left edge and a box; the first
// picture of the sequence becomes the file's merged image.
std::vector<std::string> MakerArgs(const std::string& path) {
  std::vector<std::string> args = {kMaker};
  const std::vector<std::vector<std::string>> pictures = {
      {"-size", "160x120", "gradient:#3050f0-#f0a020"},
      {"-clone", "0"},
      {"-size", "80x80", "xc:none", "-fill", "#20c040", "-draw", "circle 40,40 40,4", "-repage",
       "-20+20"},
      {"-size", "60x40", "xc:rgba(240,48,48,0.5)", "-repage", "+90+70"},
  };
  for (const std::vector<std::string>& picture : pictures) {
    args.push_back("(");
    args.insert(args.end(), picture.begin(), picture.end());
    args.push_back(")");
  }
  args.push_back(path);
  return args;
}

bool PsdDemo(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/psd";
  const std::string psd = folder + "/layers.psd";
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + folder;
    return false;
  }
  bool missing = false;
  if (!RunProgram(MakerArgs(psd), missing)) {
    if (missing) {
      std::fprintf(stderr, "demo: %s is not installed; the PSD step is skipped\n", kMaker);
      rmdir(folder.c_str());
      return true;
    }
    error = std::string(kMaker) + " could not make " + psd;
    return false;
  }
  host::ConvertReport report;
  host::Status status = host::ConvertFile(psd, folder + "/layers.kvd", {}, report);
  for (int32_t l = 0; status.ok && l < report.layers; ++l) {
    host::ConvertOptions one;
    one.layer = l;
    host::ConvertReport ignored;
    status = host::ConvertFile(psd, folder + "/layer" + std::to_string(l) + ".png", one, ignored);
  }
  host::ConvertReport composite;
  if (status.ok) {
    status = host::ConvertFile(folder + "/layers.kvd", folder + "/composite.png", {}, composite);
  }
  if (!status.ok) {
    error = status.message;
    return false;
  }
  std::string summary = "layers.psd made by " + std::string(kMaker) + ", read as " +
                        std::to_string(report.layers) + " layers and saved as layers.kvd\n";
  psd::Document records;
  if (host::ReadLayerRecords(psd, records, error)) {
    for (const std::string& line : host::LayerRecordLines(records)) summary += "  " + line + "\n";
  }
  for (const std::string& note : report.notes) summary += "note: " + note + "\n";
  return WriteTextFile(folder + "/summary.txt", summary, error);
}

const DemoStepRegistration kPsdStep(
    {"layered PSD from another program saved as kvd (psd/summary.txt, psd/*.png)", 55, PsdDemo});

}  // namespace
}  // namespace kelv::cli
