// The text tool's options of kelvane draw.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace kelv::cli {

struct TextDrawOptions {
  bool used = false;              // --at, --text or --rtf was given
  std::string gesture;            // a click at the --at point
  std::vector<std::string> sets;  // name=value settings of the tool
};

// Takes the text options out of args; false with error for a bad one.
bool TakeTextDrawOptions(Args& args, TextDrawOptions& out, std::string& error);

}  // namespace kelv::cli
