// Short, code-page-1252 names for files the filters open.
#include "host/filter_path.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "win32/crt.h"

namespace kelv::host {
namespace {

// The filters' path buffer holds 260 bytes, the terminator included.
constexpr size_t kFilterPathBytes = 259;

}  // namespace

bool FilterCanTake(const std::string& path) {
  std::u16string wide = kelv::Utf8ToWide(path);
  if (kelv::WideToUtf8(wide) != path) return false;  // not valid UTF-8
  // Characters outside the code page do not survive the round trip, so comparing the result with
  // path rejects them. Length is counted after conversion: an é takes two bytes in UTF-8 but one
  // here.
  std::string ansi = kelv::Utf8ToAnsi(path);
  return ansi.size() <= kFilterPathBytes && kelv::AnsiToUtf8(ansi) == path &&
         ansi.find('\0') == std::string::npos;
}

FilterPath::~FilterPath() {
  Remove();
}

void FilterPath::Remove() {
  // The link goes first because rmdir removes only an empty folder. Clearing both names makes a
  // repeated call do nothing.
  if (!link_.empty()) unlink(link_.c_str());
  if (!linkDir_.empty()) rmdir(linkDir_.c_str());
  link_.clear();
  linkDir_.clear();
}

Status FilterPath::Prepare(const std::string& target, const std::string& leaf) {
  Remove();
  if (FilterCanTake(leaf.empty() ? target : target + "/" + leaf)) {
    path_ = target;
    return {};
  }
  char absolute[PATH_MAX];
  // The link needs an absolute target, as a relative one would be resolved from the link's own
  // folder. The target must therefore exist.
  if (!realpath(target.c_str(), absolute)) {
    return Status::Error(target + ": " + std::strerror(errno));
  }
  const char* tmp = getenv("TMPDIR");
  // A base of at most 199 bytes plus 17 for the folder and link names gives 216, within the limit.
  std::string base = (tmp && *tmp && FilterCanTake(tmp) && std::strlen(tmp) < 200) ? tmp : "/tmp";
  std::string pattern = base + "/kelvane-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) {
    return Status::Error("cannot make a temporary folder in " + base + ": " + std::strerror(errno));
  }
  linkDir_ = buffer.data();
  link_ = linkDir_ + "/f";
  if (symlink(absolute, link_.c_str()) != 0) {
    // Saved before Remove, whose calls may change errno.
    int error = errno;
    link_.clear();
    Remove();
    return Status::Error("cannot link " + target + ": " + std::strerror(error));
  }
  path_ = link_;
  return {};
}

std::u16string FilterPath::wide() const {
  return kelv::Utf8ToWide(path_);
}

}  // namespace kelv::host
