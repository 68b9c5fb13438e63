// Fixture access, other programs' decodings and picture comparison for the interop tests.
#include "interop_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/import_driver.h"
#include "host/peer_codecs.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// Reaches the fixture files, runs imports through the module, and turns another program's decoding
// into a host::Image to measure against. Paths handed around are relative to the fixture folder
// until Fixture() prefixes it; the import and decoding functions take the prefixed path.
// RegisterTheModule has to run before ImportWithModule. Decoded pictures then go to Compare, whose
// Difference Describe turns into text for a failure message.
constexpr const char* kMagick = "/usr/bin/convert-im6.q16";

// The file is read once per process, on the first call, and the string is deliberately left
// allocated; each call returns a copy. A missing manifest gives an empty text, so no file has
// references.
std::string Manifest() {
  static const std::string* text = [] {
    std::ifstream in(Fixture("MANIFEST.md"));
    std::stringstream buffer;
    buffer << in.rdbuf();
    return new std::string(buffer.str());
  }();
  return *text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool FixturesPresent() {
  struct stat st;
  return stat(kFixtures, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Fixture(const std::string& relative) {
  return kFixtures + relative;
}

std::vector<std::string> FixtureFiles(const std::string& folder, const std::string& ext) {
  std::vector<std::string> files;
  DIR* dir = opendir(Fixture(folder).c_str());
  // A folder that cannot be opened gives an empty list, not an error, so callers count what they
  // checked.
  if (!dir) return files;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    const std::string relative = folder + "/" + name;
    // Drops subfolders as well as the "." and ".." entries.
    if (stat(Fixture(relative).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!ext.empty() && !EndsWith(name, ext)) continue;
    files.push_back(relative);
  }
  closedir(dir);
  // readdir promises no order; sorting keeps test runs and their traces repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ManifestReferences(const std::string& file) {
  std::vector<std::string> refs;
  const std::string text = Manifest();
  const size_t row = text.find("| `" + file + "` |");
  if (row == std::string::npos) return refs;
  const size_t end = text.find('\n', row);
  // On a last row without a newline, end is npos and the huge length is cut off at the end of the
  // text.
  const std::string line = text.substr(row, end - row);
  const size_t at = line.rfind("Ref: ");
  if (at == std::string::npos) return refs;
  std::string list = line.substr(at + 5);
  list = list.substr(0, list.find(" |"));
  // Cuts after the second slash: "bmp/bmpsuite/g/x.bmp" gives "bmp/bmpsuite/", so the entry
  // "html/a.png" becomes "bmp/bmpsuite/html/a.png".
  const std::string base =
      file.substr(0, file.find('/', file.find('/') + 1) + 1);  // "bmp/bmpsuite/"
  std::stringstream parts(list);
  std::string part;
  while (std::getline(parts, part, ',')) {
    // For a part of blanks alone this erases everything; the next line then computes npos + 1 = 0,
    // and the empty part is dropped.
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    if (!part.empty()) refs.push_back(base + part);
  }
  return refs;
}

// A failed ASSERT leaves only this function. Called from a fixture's SetUp, it still keeps the
// test body from running, since GoogleTest skips the body after a fatal failure there.
void RegisterTheModule() {
  host::Status status = host::RegisterModule(KELV_MODULE_PATH);
  ASSERT_TRUE(status.ok) << status.message;
}

host::Status ImportWithModule(const std::string& path, host::Document& out, int32_t optionsWord) {
  host::ImportOptions options;
  options.optionsWord = optionsWord;
  host::ImportSession session;
  host::Status status = host::OpenImportFile(path, options, session);
  // The session is read only after a successful open; otherwise the caller gets the opening error
  // unchanged.
  if (!status.ok) return status;
  return session.ReadDocument(out);
}

bool MagickAvailable() {
  return access(kMagick, X_OK) == 0;
}

bool DecodeWithMagick(const std::string& path, host::Image& out, std::string& error,
                      std::string* complaint) {
  // The raw RGBA stream requested below has no header, so the size must be asked for separately.
  // "[0]" picks the first picture in both commands, which keeps size and pixels in step.
  CommandResult size =
      RunCommand("/usr/bin/identify-im6.q16", {"-format", "%w %h\\n", path + "[0]"});
  int width = 0, height = 0;
  // With complaint given, a failing exit status is tolerated as long as a size was printed.
  const bool sized = size.status == 0 || (complaint && !size.out.empty());
  if (!sized || std::sscanf(size.out.c_str(), "%d %d", &width, &height) != 2 || width <= 0 ||
      height <= 0) {
    error = "ImageMagick cannot read " + path + ": " + size.err;
    return false;
  }
  CommandResult pixels =
      RunCommand(kMagick, {path + "[0]", "-depth", "16", "-endian", "LSB", "rgba:-"});
  // Four channels of two bytes each: a 2 x 1 picture must give exactly 16 bytes. This check also
  // keeps the indexing in sample within the output, whatever the exit status was.
  const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 8;
  if ((pixels.status != 0 && !complaint) || pixels.out.size() != expected) {
    error = "ImageMagick cannot decode " + path + ": " + pixels.err;
    return false;
  }
  // Cleared after a decoding without error, so no text from an earlier call remains.
  if (complaint) *complaint = pixels.status != 0 ? pixels.err : std::string();
  out = host::Image(width, height);
  auto sample = [&](size_t i) {
    // The low byte comes first: 0x34, 0x12 gives 0x1234. Without the casts to uint8_t, a signed
    // char of 0x80 or more would spread its sign into the high byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(pixels.out[2 * i]) |
                                 (static_cast<uint8_t>(pixels.out[2 * i + 1]) << 8));
  };
  for (size_t p = 0; p < out.pixels.size(); ++p) {
    // The stream is in RGBA order while Pixel64 is filled blue, green, red, alpha, hence the
    // offsets 2, 1, 0, 3.
    out.pixels[p] = Pixel64{sample(4 * p + 2), sample(4 * p + 1), sample(4 * p), sample(4 * p + 3)};
  }
  return true;
}

bool ReadReference(const std::string& path, host::Image& out, std::string& error) {
  if (EndsWith(path, ".png")) return host::ReadPngWithLibpng(path, out, error);
  if (EndsWith(path, ".jpg")) return host::ReadJpegWithLibjpeg(path, out, error);
  // No complaint is passed, so a reference that ImageMagick reports an error on is not accepted.
  return DecodeWithMagick(path, out, error);
}

Difference Compare(const host::Image& expected, const host::Image& actual,
                   const CompareRules& rules) {
  Difference d;
  if (expected.width != actual.width || expected.height != actual.height) {
    d.sameSize = false;
    d.first = std::to_string(expected.width) + " x " + std::to_string(expected.height) +
              " expected, " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
              " read";
    // Pictures of different sizes are not compared pixel by pixel; the count of 1 makes a check
    // for zero differing pixels fail.
    d.pixels = 1;
    return d;
  }
  double sum = 0;
  int64_t channels = 0;
  for (int32_t y = 0; y < expected.height; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      const Pixel64& e = expected.at(x, y);
      const Pixel64& a = actual.at(x, y);
      const bool clear = e.alpha == 0 && a.alpha == 0;
      // Colour under two fully transparent pixels is invisible and is skipped unless the rules ask
      // for it; a pixel clear in just one picture is compared in full.
      const bool colour = !clear || rules.colourOfClear;
      const uint8_t ev[4] = {host::Narrow(e.blue), host::Narrow(e.green), host::Narrow(e.red),
                             host::Narrow(e.alpha)};
      const uint8_t av[4] = {host::Narrow(a.blue), host::Narrow(a.green), host::Narrow(a.red),
                             host::Narrow(a.alpha)};
      // The worst channel decides, so a pixel counts once. With tolerance 2, differences of 1, 3,
      // 0 and 0 count one pixel, while the sum grows by 4 over 4 channels.
      int worst = 0;
      for (int c = 0; c < 4; ++c) {
        if (c < 3 && !colour) continue;
        if (c == 3 && !rules.alpha) continue;
        const int diff = std::abs(int{ev[c]} - int{av[c]});
        worst = std::max(worst, diff);
        sum += diff;
        ++channels;
      }
      // Differences within the tolerance still enter maxError and meanError.
      d.maxError = std::max(d.maxError, worst);
      if (worst > rules.tolerance) {
        if (d.pixels == 0) {
          char text[160];
          std::snprintf(text, sizeof(text), "at %d,%d expected BGRA %u %u %u %u, read %u %u %u %u",
                        x, y, ev[0], ev[1], ev[2], ev[3], av[0], av[1], av[2], av[3]);
          d.first = text;
        }
        ++d.pixels;
      }
    }
  }
  // Guards the division when no channel was compared, as for an empty picture.
  d.meanError = channels ? sum / static_cast<double>(channels) : 0.0;
  return d;
}

std::string Describe(const Difference& d) {
  // With unequal sizes the statistics mean nothing, and first already holds both sizes.
  if (!d.sameSize) return d.first;
  char text[96];
  std::snprintf(text, sizeof(text), "%lld pixels differ (max %d, mean %.3f); first ",
                static_cast<long long>(d.pixels), d.maxError, d.meanError);
  return text + d.first;
}

}  // namespace kelv::test
