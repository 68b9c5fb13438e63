// Formatting of script faults.
#include "resources/compiler/diagnostics.h"

namespace kelvrc {

std::string ScriptError::Describe() const {
  std::string where = pos_.file.empty() ? "kelvrc" : pos_.file;
  if (pos_.line > 0) where += ":" + std::to_string(pos_.line);
  return where + ": error: " + what();
}

void Fail(const SourcePos& pos, const std::string& message) {
  throw ScriptError(pos, message);
}

}  // namespace kelvrc
