// Script positions and the error the resource compiler reports for a faulty script.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvrc {

// A place in a script, a header or a picture file: the file as it was named on
// the command line or in the including statement, and a 1-based line.
struct SourcePos {
  std::string file;
  int line = 0;
};

// A fault in the input. The compiler stops at the first one; main() prints it as
// "file:line: error: message" and exits with status 1, so the build fails on it.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(SourcePos pos, const std::string& message)
      : std::runtime_error(message), pos_(std::move(pos)) {}
  const SourcePos& pos() const { return pos_; }
  // The whole diagnostic line, without a trailing newline.
  std::string Describe() const;

 private:
  SourcePos pos_;
};

[[noreturn]] void Fail(const SourcePos& pos, const std::string& message);

}  // namespace kelvrc
