// The one way the host writes a file: into a temporary file beside the destination,
// flushed to disk and renamed over the destination once everything succeeded, so that
// a failure, a cancel or a stop by signal leaves no temporary file behind and an
// existing destination as it was.
#pragma once

#include <functional>
#include <string>

#include "host/plugin_catalog.h"

namespace kelv::host {

// The destination name that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the destination (not a folder; its folder exists and may be written) and
  // chooses a temporary name that no file has yet; nothing is created. For "-" the
  // temporary file is made in $TMPDIR (else /tmp) and Commit copies it to standard
  // output.
  Status Prepare();
  const std::string& path() const { return path_; }
  // The folder the temporary file is in, its name there, and the two joined.
  const std::string& folder() const { return folder_; }
  const std::string& temporaryName() const { return name_; }
  const std::string& temporary() const { return temporary_; }

  // Flushes the temporary file to disk and renames it over the destination (or copies
  // it to standard output). Refused, and the temporary removed, once a stop signal came
  // (see InterruptScope).
  Status Commit();
  // Removes the temporary file.
  void Discard();

 private:
  std::string path_;
  std::string folder_;
  std::string name_;
  std::string temporary_;
  int forcedExitSlot_ = -1;
  bool committed_ = false;
};

// Writes path through an OutputFile: write gets the temporary file's name, and what it
// wrote is committed when it returns true. False with a message otherwise.
bool WriteOutput(const std::string& path,
                 const std::function<bool(const std::string& temporary, std::string& error)>& write,
                 std::string& error);

// Copies the file at path to standard output; false (errno set) on failure. Stops
// early, and fails, once a stop signal came.
bool CopyToStandardOutput(const std::string& path);

// The folder part of path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace kelv::host
