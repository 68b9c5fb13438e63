// What the resource compiler writes: the C++ tables, a readable listing, a depfile.
#pragma once

#include <string>
#include <string_view>

#include "resources/compiler/script_parser.h"

namespace kelvrc {

// One C++ source defining `extern const kelv::res::ModuleResources <symbol>;` at
// global scope, each table sorted by id. scriptName appears in the header comment.
std::string WriteTables(const Script& script, std::string_view symbol, std::string_view scriptName);

// A stable text listing of every resource, one line per string, picture, dialog and
// control, in id order; used by tests and for looking at what a script produced.
std::string WriteListing(const Script& script);

// A Make-style dependency line: output followed by every file the script read.
std::string WriteDepfile(const Script& script, std::string_view output);

}  // namespace kelvrc
