// Numbered pictures as the frames of one document.
#include "host/frame_sequence.h"

#include <filesystem>

namespace kelv::host {
namespace {

// The position and length of the number's conversion, or npos.
std::pair<size_t, size_t> FindConversion(const std::string& path) {
  // Finds the single number of a pattern. Another kind of conversion, a lone "%" or a second
  // number makes the whole path no pattern, and npos is returned.
  std::pair<size_t, size_t> found{std::string::npos, 0};
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    // Accepts an optional '0' and then at most one digit from 1 to 9, so "%d", "%4d" and "%04d"
    // pass, while "%12d" stops at the '2' and is refused.
    if (j < path.size() && path[j] == '0') ++j;
    if (j < path.size() && path[j] >= '1' && path[j] <= '9') ++j;
    if (j >= path.size() || path[j] != 'd') return {std::string::npos, 0};
    if (found.first != std::string::npos) return {std::string::npos, 0};  // two numbers
    // The length counts from '%' through 'd': in "frame%03d.png" i is 5 and j is 8, giving {5, 4}.
    found = {i, j + 1 - i};
    i = j;
  }
  return found;
}

// Bounds the number of files one import tries, not the number of frames they yield.
constexpr int kMaxFrames = 100000;

}  // namespace

bool IsFramePattern(const std::string& path) {
  return FindConversion(path).first != std::string::npos;
}

// The pattern must satisfy IsFramePattern: without a conversion at is npos, and substr throws
// std::out_of_range.
std::string FramePath(const std::string& pattern, int n) {
  const auto [at, length] = FindConversion(pattern);
  std::string number = std::to_string(n);
  const std::string spec = pattern.substr(at, length);
  // The form "%04d" pads with zeros: 7 becomes "0007", and 12345 keeps all its digits because the
  // width is a minimum.
  if (spec.size() == 4 && spec[1] == '0') {
    const size_t width = static_cast<size_t>(spec[2] - '0');
    if (number.size() < width) number.insert(0, width - number.size(), '0');
  } else if (spec.size() == 3 && spec[1] != '0') {
    const size_t width = static_cast<size_t>(spec[1] - '0');
    if (number.size() < width) number.insert(0, width - number.size(), ' ');
  }
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The number replaces the whole conversion. Skipping length - 1 characters is enough because
    // the loop's own step passes the last one.
    if (i == at) {
      out += number;
      i += length - 1;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

Status ImportFrameSequence(const std::string& pattern, const ImportOptions& options, Document& out,
                           ConvertReport* report) {
  namespace fs = std::filesystem;
  // Numbering starts at 0 when that file exists, else at 1; a sequence starting at any other
  // number is refused just below.
  int first = fs::exists(FramePath(pattern, 0)) ? 0 : 1;
  if (!fs::exists(FramePath(pattern, first))) {
    return Status::Error(pattern + ": no file " + FramePath(pattern, 0) + " or " +
                         FramePath(pattern, 1));
  }
  out = Document{};
  // The first missing number ends the sequence: with files 0, 1 and 3, only 0 and 1 are read.
  for (int n = first; n < first + kMaxFrames && fs::exists(FramePath(pattern, n)); ++n) {
    const std::string path = FramePath(pattern, n);
    Document picture;
    ConvertReport one;
    // The first file alone is asked for a report, which then stands for the whole sequence.
    Status status = ImportFile(path, options, picture, n == first ? &one : nullptr);
    if (!status.ok) return status;
    // The first picture supplies the size, resolution and other properties of the document. Its
    // frames are dropped because the loop below adds them again as composites.
    if (n == first) {
      out = picture;
      out.frames.clear();
      if (report) *report = one;
    } else if (picture.width != out.width || picture.height != out.height) {
      return Status::Error(path + ": " + std::to_string(picture.width) + " x " +
                           std::to_string(picture.height) + " where the first file is " +
                           std::to_string(out.width) + " x " + std::to_string(out.height));
    }
    // A numbered file may itself hold several frames. They are all appended in order, so the
    // document can have more frames than there were files.
    for (int32_t f = 0; f < picture.frameCount(); ++f) {
      Frame frame;
      frame.duration = kSinglePictureDuration;
      // Compositing leaves one image per frame whatever the layers of the file, so files with
      // different layer counts can follow each other.
      frame.layers.push_back(picture.Composite(f));
      out.frames.push_back(std::move(frame));
    }
  }
  // The first file's layer list was copied with its properties; it is replaced by one default
  // layer to match the single image in each frame.
  out.layers.assign(1, LayerProperties{});
  out.documentClass = out.frameCount() > 1 ? 2 : 1;
  out.flags = out.frameCount() > 1 ? kDocumentSeveralFrames : 0;
  if (report) {
    // These two counts came from the first file alone and are overwritten with those of the
    // assembled document.
    report->frames = out.frameCount();
    report->layers = 1;
  }
  return out.Validate();
}

Status ExportFrameSequence(const Document& document, const std::string& pattern,
                           const ConvertOptions& options, ConvertReport* report) {
  // Each file is one frame, its layers composited: what the pattern cannot hold is said once.
  if (report && document.layerCount() > 1) {
    report->notes.push_back(FramePath(pattern, 0) + ": each numbered file holds one frame; the " +
                            std::to_string(document.layerCount()) +
                            " layers are composited into one");
  }
  // The document's properties without its frames: copying the frames for every file
  // would cost the whole movie once per frame.
  Document header = document.PropertiesOnly();
  // Each exported frame carries one composited image, so the header needs exactly one layer entry
  // with default properties.
  header.layers.assign(1, LayerProperties{});
  for (int32_t f = 0; f < document.frameCount(); ++f) {
    Document picture = header;
    Frame frame;
    frame.duration = document.frames[static_cast<size_t>(f)].duration;
    frame.layers.push_back(document.Composite(f));
    picture.frames.push_back(std::move(frame));
    // The header still describes the whole document; each file is marked as a single picture
    // before it goes to the exporter.
    picture.flags &= ~kDocumentSeveralFrames;
    picture.documentClass = 1;
    ConvertReport one;
    // Files are numbered from 0, whatever number an imported sequence began with. A failure
    // returns at once and leaves the files already written in place.
    Status status = ExportFile(picture, FramePath(pattern, f), options, &one);
    if (!status.ok) return status;
    // Every file goes through the same export with the same options, so the first one's notes and
    // settings are reported once instead of being repeated per frame.
    if (report && f == 0) {
      report->notes.insert(report->notes.end(), one.notes.begin(), one.notes.end());
      report->exporter = one.exporter;
      report->exportSettings = one.exportSettings;
    }
  }
  if (report) {
    report->width = document.width;
    report->height = document.height;
    report->frames = document.frameCount();
    // The counts describe the source document, so layers is the number before compositing.
    report->layers = document.layerCount();
  }
  return {};
}

Status ConvertFrames(const std::string& in, const std::string& out, const ConvertOptions& options,
                     ConvertReport& report) {
  // With no pattern on either side this is an ordinary conversion. Otherwise the document is read
  // completely before the first output file is started.
  if (!IsFramePattern(in) && !IsFramePattern(out)) return ConvertFile(in, out, options, report);
  report = ConvertReport{};
  ImportOptions importOptions;
  importOptions.optionsWord = options.importOptionsWord;
  importOptions.progress = options.progress;
  Document document;
  ConvertReport read;
  Status status = IsFramePattern(in) ? ImportFrameSequence(in, importOptions, document, &read)
                                     : ImportFile(in, importOptions, document, &read);
  if (!status.ok) return status;
  ConvertReport written;
  status = IsFramePattern(out) ? ExportFrameSequence(document, out, options, &written)
                               : ExportFile(document, out, options, &written);
  // The export's report replaces the whole structure, so the importer's fields have to be put in
  // afterwards. This also happens when writing failed.
  report = written;
  report.importer = read.importer;
  report.importSettings = read.importSettings;
  return status;
}

}  // namespace kelv::host
