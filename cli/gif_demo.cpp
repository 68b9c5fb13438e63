// The demo's animated GIFs: a generated animation (a ball bouncing over a gradient, with
// a transparent corner) written with one palette for all frames and with one per frame,
// read back, and each frame of the first saved as PNG (DIR/formats/animation*.gif).
#include <cmath>
#include <string>

#include "cli/command.h"
#include "host/file_conversion.h"
#include "host/gif_structure.h"

namespace kelv::cli {
namespace {

// Draws a twelve-frame animation in memory, sends it through the GIF export filter twice and reads
// both files back. MakeAnimation builds the document, WriteAndRead makes one trip through a file,
// and GifDemo runs the trips in turn and stops at the first error. The frames of the first reading
// are saved as PNG. Both files are then opened again with ReadGifFacts, so that the text summary
// tells the stored rectangles, disposals and delays and not only the composed pictures.
constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 90;
constexpr int32_t kFrames = 12;

host::Document MakeAnimation() {
  host::Document document;
  document.width = kWidth;
  document.height = kHeight;
  document.documentClass = 2;
  document.flags = host::kDocumentSeveralFrames;
  // The layer is set up before the first AddFrame, since the loop writes to frame.layers[0]
  // straight away.
  document.layers.resize(1);
  for (int32_t f = 0; f < kFrames; ++f) {
    host::Frame& frame = document.AddFrame(80000000);
    const double t = static_cast<double>(f) / kFrames;
    const double cx = 15 + t * (kWidth - 30);
    // The path has two bounces: frame 0 has a sine of 0 and cy = 90 - 15 = 75, frame 3 has t =
    // 0.25, a sine of 1 and cy = 75 - 55 = 20. With a radius of 12 the ball stays inside the
    // picture.
    const double cy = kHeight - 15 - std::fabs(std::sin(t * 6.283185307)) * (kHeight - 35);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double dx = x - cx, dy = y - cy;
        const bool ball = dx * dx + dy * dy < 12 * 12;
        const bool corner = x < 16 && y < 16;
        // Takes a fraction from 0 to 1 to the 16-bit range; a result above 65535 would not fit the
        // channel.
        const auto level = [](double v) { return static_cast<uint16_t>(v * 65535); };
        Pixel64 p{level(0.3 + 0.5 * y / kHeight), level(0.2 + 0.6 * x / kWidth), level(0.15),
                  65535};
        if (ball) p = Pixel64{level(0.1), level(0.2 + 0.5 * (dy + 12) / 24), level(0.95), 65535};
        if (corner && !ball) p = Pixel64{0, 0, 0, 0};
        frame.layers[0].at(x, y) = p;
      }
    }
  }
  return document;
}

bool WriteAndRead(const host::Document& document, const std::string& path,
                  const host::ConvertOptions& options, host::Document& back, std::string& error) {
  // The import runs only after a good export, so the one status carries whichever failure came
  // first.
  host::Status status = host::ExportFile(document, path, options);
  if (status.ok) status = host::ImportFile(path, {}, back);
  if (!status.ok) error = path + ": " + status.message;
  return status.ok;
}

bool GifDemo(const std::string& dir, std::string& error) {
  // The folder is not made here; FormatsDemo, registered with 50 against 51 for this step, creates
  // it.
  const std::string folder = dir + "/formats";
  const host::Document document = MakeAnimation();
  host::Document back;
  if (!WriteAndRead(document, folder + "/animation.gif", {}, back, error)) return false;
  for (int32_t f = 0; f < back.frameCount(); ++f) {
    if (!host::WritePngImage(folder + "/animation.gif.frame" + std::to_string(f) + ".png",
                             back.Composite(f), error)) {
      return false;
    }
  }
  host::ConvertOptions local;
  local.assignments = {"3=1", "9=1"};  // one palette per frame, interlaced
  // This reading is not rendered: it only has to succeed.
  host::Document localBack;
  if (!WriteAndRead(document, folder + "/animation-local-interlaced.gif", local, localBack,
                    error)) {
    return false;
  }
  std::string summary;
  for (const char* name : {"animation.gif", "animation-local-interlaced.gif"}) {
    host::GifFacts facts;
    if (!host::ReadGifFacts(folder + "/" + name, facts)) {
      error = std::string(name) + " does not read back as GIF";
      return false;
    }
    summary += std::string(name) + ": " + std::to_string(facts.images.size()) + " frames, loop " +
               (facts.loopCount == 0 ? std::string("forever") : std::to_string(facts.loopCount)) +
               "\n";
    for (size_t i = 0; i < facts.images.size(); ++i) {
      const host::GifImageFacts& image = facts.images[i];
      summary += "  " + std::to_string(i) + ": " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " at " + std::to_string(image.left) + ", " +
                 std::to_string(image.top) + ", disposal " + host::GifDisposalName(image.disposal) +
                 ", delay " + std::to_string(image.delay) + "\n";
    }
  }
  return WriteTextFile(folder + "/animation-gif.txt", summary, error);
}

const DemoStepRegistration kGifStep(
    {"animated GIF (formats/animation*.gif, formats/animation-gif.txt)", 51, GifDemo});

}  // namespace
}  // namespace kelv::cli
