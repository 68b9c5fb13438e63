// Output folders near the filters' 260-byte path limit: the limit holds for the folder
// with the temporary file's name joined, not for the folder alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/child_process.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// A folder under base whose path is exactly length bytes long.
std::string MakeFolderOfLength(const std::string& base, size_t length) {
  std::string path = base;
  mkdir(path.c_str(), 0700);
  while (path.size() < length) {
    const size_t room = length - path.size() - 1;  // after the '/'
    // Components of at most 100 bytes, none shorter than one.
    const size_t part = room > 101 ? 100 : room;
    path += "/" + std::string(part, 'd');
    mkdir(path.c_str(), 0700);
  }
  return path;
}

TEST(OutputPath, FoldersAroundTheFilterLimitTakeTheOutput) {
  TempDir dir;
  const std::vector<std::string> env{"KELVANE_REGISTRY=" + dir.file("registry.db")};
  const std::string in = dir.file("in.bmp");
  WriteFileBytes(in, NoiseBmp(8, 4, 1));
  for (size_t length = 236; length <= 262; ++length) {
    SCOPED_TRACE(length);
    const std::string folder =
        MakeFolderOfLength(dir.path() + "/" + std::to_string(length), length);
    ASSERT_EQ(folder.size(), length);
    const std::string out = folder + "/out.bmp";
    CommandResult r = RunCommand(KELV_KELVANE_PATH, {"convert", in, out}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(in));
    EXPECT_TRUE(FilesStartingWith(folder, ".kelvane-").empty());
  }
}

}  // namespace
}  // namespace kelv::test
