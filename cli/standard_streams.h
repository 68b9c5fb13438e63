// "-" in place of a file name: standard input is copied into a temporary file that the
// import filters can open, and an output is written to a temporary file that is copied
// to standard output once the command has succeeded.
#pragma once

#include <string>

namespace kelv::cli {

class StandardStreams {
 public:
  StandardStreams() = default;
  // Removes the temporary files.
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // When in is "-": reads standard input into a temporary file named for format (an
  // extension such as "png"; empty: the format the bytes begin with) and replaces in
  // with its name. Other names are left alone.
  bool StageInput(std::string& in, const std::string& format, std::string& error);
  // When out is "-": replaces it with a temporary file named for format, which must be
  // given, and marks standard output as taken by the file.
  bool StageOutput(std::string& out, const std::string& format, std::string& error);
  // Copies the staged output, if any, to standard output.
  bool Deliver(std::string& error);

 private:
  std::string Staged(const std::string& role, const std::string& extension);
  std::string input_;
  std::string output_;
  int inputSlot_ = -1;
  int outputSlot_ = -1;
};

}  // namespace kelv::cli
