// Folders of numbered pictures.
#include "host/frame_folder.h"

#include <filesystem>
#include <map>
#include <tuple>

namespace kelv::host {
namespace {

namespace fs = std::filesystem;

// The widest number a pattern's conversion can pad to.
constexpr size_t kMaxDigits = 9;

struct Family {
  size_t files = 0;
  size_t width = 0;  // the digits of every number, 0 when they differ
};

// A "%" in a prefix or an extension must stay a percent sign in the pattern.
std::string Escaped(const std::string& text) {
  // Reading a pattern turns "%%" back into "%", so a prefix "50%-" is stored as "50%%-" and its
  // percent sign is not taken for the start of a number.
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

// A trailing '/' is enough even when nothing exists there, so a missing folder reaches
// FolderFramePattern and gets its "no such folder" message.
bool IsFrameFolder(const std::string& path) {
  if (path.empty()) return false;
  if (path.back() == '/') return true;
  std::error_code error;
  return fs::is_directory(path, error);
}

Status FolderFramePattern(const std::string& path, bool writing, std::string& pattern) {
  const fs::path folder = path;
  std::error_code error;
  if (writing) {
    // create_directories returns false for a folder that already exists, so existence is tested
    // first and false then means a failure.
    if (!fs::is_directory(folder, error) && !fs::create_directories(folder, error)) {
      return Status::Error(path + ": the folder cannot be made (" + error.message() + ")");
    }
    pattern = (folder / kFolderFramePattern).string();
    return {};
  }
  if (!fs::is_directory(folder, error)) return Status::Error(path + ": no such folder");
  // (prefix, extension) -> the family of numbered files.
  std::map<std::pair<std::string, std::string>, Family> families;
  // The error_code forms report through error instead of throwing. A failed step ends the loop,
  // which is why error is looked at again after it.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string stem = it->path().stem().string();
    const std::string extension = it->path().extension().string();
    size_t digits = 0;
    // Counts digits back from the end of the stem: "take2-0012" gives 4 and leaves the prefix
    // "take2-".
    while (digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' &&
           stem[stem.size() - 1 - digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > kMaxDigits || extension.empty()) continue;
    Family& family = families[{stem.substr(0, stem.size() - digits), extension}];
    // The first file sets the width and a differing one turns it to 0, which no later file can
    // undo: digits 4, 4, 5 give 4, 4, 0.
    family.width = family.files == 0 || family.width == digits ? digits : 0;
    ++family.files;
  }
  if (error) return Status::Error(path + ": " + error.message());
  const std::pair<std::string, std::string>* best = nullptr;
  size_t most = 0;
  size_t width = 0;
  for (const auto& [key, family] : families) {
    // A tie keeps the family that comes first in the map's order. best points at a key inside
    // families, which must stay unchanged until the pattern is built.
    if (family.files > most) {
      best = &key;
      most = family.files;
      width = family.width;
    }
  }
  if (!best) return Status::Error(path + ": the folder holds no numbered pictures");
  // Four digits throughout give "%04d"; a mix such as 7 and 10 gives "%d", which writes both
  // without padding.
  const std::string number = width > 1 ? "%0" + std::to_string(width) + "d" : "%d";
  pattern = (folder / (Escaped(best->first) + number + Escaped(best->second))).string();
  return {};
}

Status ResolveFrameFolders(std::string& in, std::string& out) {
  std::string pattern;
  if (IsFrameFolder(in)) {
    // The result goes to a separate string, so in keeps its value when the folder has no usable
    // pictures.
    Status status = FolderFramePattern(in, false, pattern);
    if (!status.ok) return status;
    in = pattern;
  }
  if (!out.empty() && out.back() == '/') {
    Status status = FolderFramePattern(out, true, pattern);
    if (!status.ok) return status;
    out = pattern;
  }
  return {};
}

}  // namespace kelv::host
