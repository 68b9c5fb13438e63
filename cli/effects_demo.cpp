// The demo's transitions and selection modifiers: a strip of each transition at
// progress 0, 0.25, 0.5, 0.75 and 1 (DIR/transitions/, one PNG each and all of them in
// strips.png), and the three modifiers on a sample selection (DIR/selection/).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/effect_driver.h"
#include "host/plugin_catalog.h"

namespace kelv::cli {
namespace {

// Draws two small pictures and a sample selection in code, runs the transitions and selection
// modifiers over them, and writes the results as PNG files. WriteEffects registers the plug-ins
// first, since both writers look theirs up by word. Each writer makes its folder, saves one file
// per effect and keeps the images in memory for a combined sheet at the end. The first failure
// stops the step, with its message in error.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr int32_t kGap = 6;
constexpr float kProgress[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// The transitions in strip order (ProgID words), with --set changes that show their
// soft edges.
struct DemoTransition {
  // Serves as the plug-in query and as the PNG's file name.
  const char* word;
  // Settings by number: "0=60" gives setting 0 the value 60.
  std::vector<std::string> assignments;
};
const DemoTransition kTransitions[] = {
    {"TRNFade", {}},
    {"TRNSlide", {"0=60"}},
    {"TRNWave", {}},
    {"TRNDissolve", {"0=6", "1=6"}},
    {"TRNMosaic", {}},
    {"TRNWipe", {"0=30", "1=30"}},
    {"TRNSlats", {"0=5", "2=40"}},
    {"TRNClock", {"1=10"}},
};

const char* const kModifiers[] = {"SELFeather", "SELExpand", "SELContract"};

bool MakeDirectory(const std::string& path, std::string& error) {
  // An existing folder is accepted, so the demo can be run again into the same DIR.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + path;
    return false;
  }
  return true;
}

Pixel64 Rgb(uint8_t r, uint8_t g, uint8_t b) {
  // The pixel's fields run blue, green, red, alpha, the reverse of the arguments. Samples have 16
  // bits, so 65535 is opaque.
  return Pixel64{host::Widen(b), host::Widen(g), host::Widen(r), 65535};
}

// The start: a warm diagonal gradient; the end: a blue and white checkerboard with a
// ring, so moving and mixing are both easy to see.
host::Image StartPicture() {
  host::Image image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The largest x + y is 159 + 119 = 278, which gives t = 253 and a green of 60 + 151 = 211,
      // so the cast to 8 bits loses nothing.
      const int32_t t = (x + y) * 255 / (kWidth + kHeight);
      image.at(x, y) = Rgb(230, static_cast<uint8_t>(60 + t * 3 / 5), 40);
    }
  }
  return image;
}

host::Image EndPicture() {
  host::Image image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // Squares of 16 pixels: ten columns, and seven and a half rows. The ring is tested before
      // them and covers them.
      const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
      const double r = std::hypot(x - kWidth / 2.0, y - kHeight / 2.0);
      image.at(x, y) = (r > 30 && r < 40) ? Rgb(250, 210, 30)
                       : dark             ? Rgb(40, 60, 200)
                                          : Rgb(245, 245, 245);
    }
  }
  return image;
}

// Pictures side by side on white, gap pixels apart.
host::Image Row(const std::vector<host::Image>& pictures) {
  int32_t width = 0, height = 0;
  for (const host::Image& p : pictures) {
    width += p.width + kGap;
    height = std::max(height, p.height);
  }
  // The loop adds a gap after each picture, so the last one is taken off: five pictures of 160
  // give 5 * 166 - 6 = 824. The list must not be empty, or the width would be negative.
  host::Image row(width - kGap, height, Rgb(255, 255, 255));
  int32_t left = 0;
  // Pictures are aligned at the top; below a shorter one the white shows.
  for (const host::Image& p : pictures) {
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) row.at(left + x, y) = p.at(x, y);
    }
    left += p.width + kGap;
  }
  return row;
}

// Rows one above the other.
host::Image Column(const std::vector<host::Image>& rows) {
  int32_t width = 0, height = 0;
  for (const host::Image& r : rows) {
    width = std::max(width, r.width);
    height += r.height + kGap;
  }
  // As in Row, the gap after the last entry is taken off: eight strips 120 high give 8 * 126 - 6 =
  // 1002.
  host::Image sheet(width, height - kGap, Rgb(255, 255, 255));
  int32_t top = 0;
  for (const host::Image& r : rows) {
    for (int32_t y = 0; y < r.height; ++y) {
      for (int32_t x = 0; x < r.width; ++x) sheet.at(x, top + y) = r.at(x, y);
    }
    top += r.height + kGap;
  }
  return sheet;
}

bool FindByWord(const char* word, host::PluginDescription& plugin, std::string& error) {
  host::Status status = host::FindPlugin(word, plugin);
  if (!status.ok) error = status.message;
  return status.ok;
}

bool WriteTransitionStrips(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/transitions";
  if (!MakeDirectory(folder, error)) return false;
  const host::Image start = StartPicture();
  const host::Image end = EndPicture();
  std::vector<host::Image> strips;
  for (const DemoTransition& t : kTransitions) {
    host::PluginDescription plugin;
    if (!FindByWord(t.word, plugin, error)) return false;
    // A new runner for each transition, so no settings carry over to the next.
    host::TransitionRunner runner;
    host::Status status = runner.Open(plugin, t.assignments);
    std::vector<host::Image> frames;
    for (float progress : kProgress) {
      host::Image frame;
      // Once Open or a frame fails, status keeps that error and the remaining frames stay empty.
      // The test after the loop then drops them all.
      if (status.ok) status = runner.Frame(start, end, progress, frame);
      frames.push_back(std::move(frame));
    }
    if (!status.ok) {
      error = status.message;
      return false;
    }
    strips.push_back(Row(frames));
    const std::string path = folder + "/" + t.word + ".png";
    if (!host::WritePngImage(path, strips.back(), error)) return false;
  }
  return host::WritePngImage(folder + "/strips.png", Column(strips), error);
}

// A sample selection: a soft-edged disc joined to a thin bar, with a small hole, so
// expand fills the hole, contract removes the bar and feather softens everything.
host::Selection SampleSelection() {
  host::Selection selection(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const double r = std::hypot(x - 60.0, y - 60.0);
      const double hole = std::hypot(x - 50.0, y - 72.0);
      // Full inside radius 40, then falling to 0 at 44: at r = 42 the value is 2 * 63 = 126. The
      // steepest case, r = 40, gives 252 and still fits a byte.
      uint8_t v = r < 40 ? 255 : r < 44 ? static_cast<uint8_t>((44 - r) * 63) : 0;
      if (hole < 5) v = 0;
      // Set last, so the bar overrides the disc's soft edge. It is 6 rows high and runs out to x =
      // 149, well past the disc, and it does not touch the hole.
      if (x >= 60 && x < 150 && y >= 56 && y < 62) v = 255;
      selection.set(x, y, v);
    }
  }
  return selection;
}

host::Image MaskPicture(const host::Selection& selection) {
  host::Image image(selection.width(), selection.height());
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Selection levels become opaque greys, widened to 16 bits: 0 is black, 255 is white.
      const uint16_t v = host::Widen(selection.at(x, y));
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
  }
  return image;
}

bool WriteModifiers(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/selection";
  if (!MakeDirectory(folder, error)) return false;
  const host::Selection sample = SampleSelection();
  std::vector<host::Image> row = {MaskPicture(sample)};
  if (!host::WritePngImage(folder + "/sample.png", row.back(), error)) return false;
  for (const char* word : kModifiers) {
    host::PluginDescription plugin;
    if (!FindByWord(word, plugin, error)) return false;
    // Each modifier changes a fresh copy in place, so the results do not build on one another.
    host::Selection selection = sample;
    host::Status status = host::ApplySelectionModifier(plugin, selection, {"0=6"});
    if (!status.ok) {
      error = status.message;
      return false;
    }
    row.push_back(MaskPicture(selection));
    if (!host::WritePngImage(folder + "/" + word + ".png", row.back(), error)) return false;
  }
  // The sample comes first, then the three results: 4 * 166 - 6 = 658 pixels wide.
  return host::WritePngImage(folder + "/modifiers.png", Row(row), error);
}

bool WriteEffects(const std::string& dir, std::string& error) {
  host::Status status = host::EnsurePluginsRegistered();
  if (!status.ok) {
    error = status.message;
    return false;
  }
  // The modifiers run only if the transitions succeeded, so error holds the message of the part
  // that failed.
  return WriteTransitionStrips(dir, error) && WriteModifiers(dir, error);
}

const DemoStepRegistration kEffects(
    {"transitions and selection modifiers (transitions/, selection/)", 60, WriteEffects});

}  // namespace
}  // namespace kelv::cli
