// Layer records read directly.
#include "host/layer_records.h"

#include <cstdio>

#include "win32/crt.h"

namespace kelv::host {
namespace {

// Reads the layer records of .psd files through the psd parser and turns them into notes and lines
// of text. StdioSource gives the parser random access to an open stdio file whose length it
// measures once; ReadLayerRecords owns that file and closes it after the parse, whatever the
// outcome. LayerRecordNotes makes the extension test and the read itself, while LayerRecordLines
// works on a document the caller has already read.
class StdioSource final : public psd::Source {
 public:
  explicit StdioSource(std::FILE* file) : file_(file) {
    // A file whose end cannot be found keeps size 0, so a read of one byte or more is refused.
    if (std::fseek(file_, 0, SEEK_END) == 0) {
      const long end = std::ftell(file_);
      size_ = end < 0 ? 0 : static_cast<uint64_t>(end);
    }
  }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* data, size_t size) override {
    // Written as a subtraction so that a huge size cannot wrap a sum: with size_ 100 and offset
    // 90, a size of 10 passes and 11 is refused.
    if (offset > size_ || size > size_ - offset) return false;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(data, 1, size, file_) == size;
  }

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

bool HasLayerRecords(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A dot in a folder name does no harm: a.psd/b gives .psd/b, which does not match.
  return dot != std::string::npos && Lower(path.substr(dot)) == ".psd";
}

bool ReadLayerRecords(const std::string& path, psd::Document& out, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  StdioSource source(file);
  const psd::Status status = psd::ReadDocument(source, out);
  std::fclose(file);
  if (status != psd::Status::kOk) {
    error = psd::StatusText(status);
    return false;
  }
  return true;
}

std::vector<std::string> LayerRecordNotes(const std::string& path) {
  std::vector<std::string> notes;
  psd::Document document;
  std::string error;
  // A failed read is not reported here: the list comes back empty, just as for other extensions.
  if (!HasLayerRecords(path) || !ReadLayerRecords(path, document, error)) return notes;
  for (const std::string& note : document.notes) notes.push_back("layer records: " + note);
  if (!document.layers.empty() && document.header.mode == psd::kModeIndexed) {
    notes.push_back("layer records: an indexed document is read from its merged image");
  }
  return notes;
}

std::vector<std::string> LayerRecordLines(const psd::Document& document) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < document.layers.size(); ++k) {
    const psd::Layer& l = document.layers[k];
    char text[160];
    std::snprintf(text, sizeof(text), "%zu: (%d, %d)-(%d, %d) %u x %u, opacity %u, %s", k,
                  l.rect.left, l.rect.top, l.rect.right, l.rect.bottom, l.rect.Columns(),
                  l.rect.Rows(), static_cast<unsigned>(l.opacity),
                  l.Visible() ? "visible" : "hidden");
    std::string line = text;
    line += ", \"" + WideToUtf8(l.DisplayName()) + "\"";
    if (!l.unreadable.empty()) line += " (not read: " + l.unreadable + ")";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kelv::host
