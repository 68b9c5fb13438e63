// Writing files under a temporary name and renaming them into place.
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/progress_meter.h"

namespace kelv::host {
namespace {

// Dot-prefixed so that listings hide it; the process id and a counter keep two writers
// (or two outputs of one command) apart.
std::string TemporaryName() {
  // Atomic, so that writers on two threads draw different numbers.
  static std::atomic<unsigned> counter{0};
  return ".kelvane-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

std::string Reason() {
  return std::strerror(errno);
}

bool SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released also when fsync failed.
  return close(fd) == 0 && ok;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For /a the substring would be empty; the root is named instead.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool CopyToStandardOutput(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // What stdio still holds must leave before the bytes written straight to the descriptor, or the
  // output would come out of order.
  std::fflush(stdout);
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    // Tested before the retry below, so that a read broken off by a stop signal ends the copy
    // instead of starting again.
    if (ProgressMeter::InterruptRequested()) {
      ok = false;
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // write may take fewer bytes than offered: with 65536 offered and 4096 taken, done is 4096 and
    // the next turn offers the rest.
    for (ssize_t done = 0; done < n && ok;) {
      const ssize_t w = write(STDOUT_FILENO, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR && !ProgressMeter::InterruptRequested()) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
    if (!ok) break;
  }
  close(fd);
  return ok;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

Status OutputFile::Prepare() {
  Discard();
  struct stat st;
  if (path_ == kStandardOutput) {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = tmp && *tmp ? tmp : "/tmp";
  } else {
    if (path_.empty()) return Status::Error("no output file named");
    if (stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return Status::Error(path_ + ": is a folder");
    }
    folder_ = FolderOf(path_);
  }
  if (stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status::Error(path_ + ": no such folder " + folder_);
  }
  if (access(folder_.c_str(), W_OK) != 0) {
    return Status::Error(path_ + ": cannot write into " + folder_ + ": " + Reason());
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    name_ = TemporaryName();
    // The root already is a slash, so it is dropped here to give /name and not //name.
    temporary_ = (folder_ == "/" ? "" : folder_) + "/" + name_;
    if (access(temporary_.c_str(), F_OK) != 0) break;
  }
  // The slot is held from before the writer creates the file until Commit or Discard returns it.
  forcedExitSlot_ = InterruptScope::KeepForForcedExit(temporary_);
  return {};
}

Status OutputFile::Commit() {
  if (temporary_.empty()) return Status::Error(path_ + ": nothing was written");
  if (ProgressMeter::InterruptRequested()) {
    Discard();
    return Status::Error("cancelled");
  }
  // The contents are flushed before the rename; in the other order a crash could leave the
  // destination's name on incomplete data.
  if (!SyncPath(temporary_, O_RDWR)) {
    // The message is built before Discard, whose unlink can change errno.
    const Status failed = Status::Error(path_ + ": " + Reason());
    Discard();
    return failed;
  }
  if (path_ == kStandardOutput) {
    const bool copied = CopyToStandardOutput(temporary_);
    const Status failed = Status::Error("cannot write standard output: " + Reason());
    Discard();
    return copied ? Status{} : failed;
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    const Status failed = Status::Error(path_ + ": " + Reason());
    Discard();
    return failed;
  }
  // After the rename the temporary name is gone, so its slot is returned and the destructor is
  // told to remove nothing.
  InterruptScope::ForgetForForcedExit(forcedExitSlot_);
  forcedExitSlot_ = -1;
  committed_ = true;
  // The rename itself reaches the disk with the folder's entry.
  SyncPath(folder_, O_RDONLY | O_DIRECTORY);
  return {};
}

void OutputFile::Discard() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  InterruptScope::ForgetForForcedExit(forcedExitSlot_);
  forcedExitSlot_ = -1;
  temporary_.clear();
  name_.clear();
}

bool WriteOutput(const std::string& path,
                 const std::function<bool(const std::string& temporary, std::string& error)>& write,
                 std::string& error) {
  OutputFile file(path);
  Status status = file.Prepare();
  if (status.ok && !write(file.temporary(), error)) {
    // A writer's message names the temporary file; the user knows the destination.
    for (size_t at = error.find(file.temporary()); at != std::string::npos;
         at = error.find(file.temporary(), at + path.size())) {
      // The loop resumes behind the inserted path, so a path that itself contained the temporary
      // name could not be replaced without end.
      error.replace(at, file.temporary().size(), path);
    }
    if (error.empty()) error = "cannot write " + path;
    // Returning without Commit lets the OutputFile destructor remove the temporary file.
    return false;
  }
  if (status.ok) status = file.Commit();
  if (!status.ok) error = status.message;
  return status.ok;
}

}  // namespace kelv::host
