// Standard input and output as files.
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/command.h"
#include "host/format_detection.h"
#include "host/output_file.h"
#include "host/progress_meter.h"

namespace kelv::cli {

// Lets commands that work on named files also take standard input and output. StageInput and
// StageOutput swap the "-" name for a temporary one, the command then works on that file, and
// Deliver copies a staged output out. Deliver must run before the object goes away, because
// destruction deletes both files and then gives up their forced-exit slots.
StandardStreams::~StandardStreams() {
  if (!input_.empty()) unlink(input_.c_str());
  if (!output_.empty()) unlink(output_.c_str());
  host::InterruptScope::ForgetForForcedExit(inputSlot_);
  host::InterruptScope::ForgetForForcedExit(outputSlot_);
}

// The role and process number keep input and output, and commands running side by side, apart; an
// empty TMPDIR counts as unset.
std::string StandardStreams::Staged(const std::string& role, const std::string& extension) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  return folder + "/.kelvane-" + role + "-" + std::to_string(getpid()) + "." + extension;
}

bool StandardStreams::StageInput(std::string& in, const std::string& format, std::string& error) {
  if (in != host::kStandardOutput) return true;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
    // A signal only restarts the read while no interrupt is requested; otherwise the read fails
    // below.
    if (n < 0 && errno == EINTR && !host::ProgressMeter::InterruptRequested()) continue;
    if (n < 0) {
      error = std::string("cannot read standard input: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // A format that is named wins over the one the bytes suggest.
  std::string extension = host::CanonicalExtension(format);
  if (extension.empty()) {
    extension =
        host::ExtensionOfBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  if (extension.empty()) {
    error = "cannot tell the format of standard input; name it with --in-format";
    return false;
  }
  input_ = Staged("stdin", extension);
  // Registered before the file is created, so a forced exit in between still knows the name.
  inputSlot_ = host::InterruptScope::KeepForForcedExit(input_);
  const int fd = open(input_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    // A write of 0 bytes counts as failure, which keeps the loop from spinning.
    ok = w > 0;
    done += ok ? static_cast<size_t>(w) : 0;
  }
  // close comes first in the condition so that it runs even after a failed write.
  if (fd >= 0) ok = close(fd) == 0 && ok;
  if (!ok) {
    error = "cannot keep standard input in " + input_ + ": " + std::strerror(errno);
    return false;
  }
  in = input_;
  return true;
}

bool StandardStreams::StageOutput(std::string& out, const std::string& format, std::string& error) {
  if (out != host::kStandardOutput) return true;
  const std::string extension = host::CanonicalExtension(format);
  if (extension.empty()) {
    error = "writing to standard output needs its format: --out-format EXT (png, bmp...)";
    return false;
  }
  output_ = Staged("stdout", extension);
  // Only the name is reserved here; the command creates the file.
  outputSlot_ = host::InterruptScope::KeepForForcedExit(output_);
  SetStandardOutputTaken();
  out = output_;
  return true;
}

bool StandardStreams::Deliver(std::string& error) {
  if (output_.empty()) return true;
  if (!host::CopyToStandardOutput(output_)) {
    error = std::string("cannot write standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kelv::cli
