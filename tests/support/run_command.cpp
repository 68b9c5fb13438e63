// Child processes for tests that drive the command line.
#include "support/run_command.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"

namespace kelv::test {

// mkdtemp overwrites the X's in place, so it gets a writable copy ending in a zero byte. If it
// fails, path_ stays empty, which the destructor checks.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-test-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data())) path_ = name.data();
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
  ChildProcess child(program, args, environment);
  CommandResult result;
  // Status stays -1 and both outputs stay empty.
  if (!child.started()) return result;
  result.status = child.Wait();
  result.out = child.out();
  result.err = child.err();
  return result;
}

}  // namespace kelv::test
