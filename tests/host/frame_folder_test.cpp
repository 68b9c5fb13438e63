// Folders of numbered pictures: which family of files a folder is read as, and where a
// folder is written.
#include "host/frame_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace {

using kelv::test::TempDir;

struct FolderCase {
  const char* name;
  std::vector<const char*> files;
  const char* pattern;  // the file name part; empty: refused
};

// A family shares the text around the number and the extension. In "largest_family_wins" three y
// files beat two x files, and notes.txt has no number to join with. Numbers of equal padded width
// give %04d, while out1 beside out10 gives %d. A percent sign in a name is doubled, since the
// result is a printf pattern.
const FolderCase kFolders[] = {
    {"padded", {"frame-0000.png", "frame-0001.png", "frame-0002.png"}, "frame-%04d.png"},
    {"unpadded_from_one", {"out1.png", "out2.png", "out10.png"}, "out%d.png"},
    {"single_digits", {"a1.bmp", "a2.bmp"}, "a%d.bmp"},
    {"largest_family_wins",
     {"x-01.png", "x-02.png", "y-1.png", "y-2.png", "y-3.png", "notes.txt"},
     "y-%d.png"},
    {"extension_tells_families_apart",
     {"f1.png", "f2.png", "f1.jpg", "f2.jpg", "f3.jpg"},
     "f%d.jpg"},
    {"percent_in_name_kept", {"50%-1.png", "50%-2.png"}, "50%%-%d.png"},
    {"no_numbers", {"a.png", "b.png"}, ""},
    {"empty", {}, ""},
    {"number_without_extension", {"frame1", "frame2"}, ""},
};

class FrameFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(FrameFolder, ReadPattern) {
  TempDir dir;
  const std::string folder = dir.file("frames");
  std::filesystem::create_directory(folder);
  // Each temporary stream closes at the end of its statement, so the files are on disk before the
  // folder is read.
  for (const char* f : GetParam().files) std::ofstream(folder + "/" + f) << "x";
  std::string pattern;
  // The false asks for the pattern to read from; the write tests below pass true, which also
  // creates the folder.
  const kelv::host::Status status = kelv::host::FolderFramePattern(folder, false, pattern);
  // An empty expected pattern marks a folder that must be refused with a message. The return skips
  // the checks that need a successful status.
  if (*GetParam().pattern == 0) {
    EXPECT_FALSE(status.ok) << pattern;
    EXPECT_FALSE(status.message.empty());
    return;
  }
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(pattern, folder + "/" + GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameFolder, testing::ValuesIn(kFolders),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it to
                           // be unique and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(FrameFolderWrite, MakesTheFolderAndNamesFramesFromZero) {
  TempDir dir;
  // Neither "new" nor "frames" exists yet, so both levels have to be created.
  const std::string folder = dir.file("new/frames");
  std::string pattern;
  ASSERT_TRUE(kelv::host::FolderFramePattern(folder, true, pattern).ok);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(pattern, folder + "/frame-%04d.png");
}

// An existing folder counts with or without a slash. A path that does not exist counts only when
// it ends in one, which is how a user asks for a new folder.
TEST(FrameFolderWrite, WhatCountsAsAFolder) {
  TempDir dir;
  EXPECT_TRUE(kelv::host::IsFrameFolder(dir.path()));
  EXPECT_TRUE(kelv::host::IsFrameFolder(dir.file("missing") + "/"));
  EXPECT_FALSE(kelv::host::IsFrameFolder(dir.file("missing")));
  EXPECT_FALSE(kelv::host::IsFrameFolder(dir.file("frame-%03d.png")));
  EXPECT_FALSE(kelv::host::IsFrameFolder(""));
}

TEST(FrameFolderWrite, ResolvesOnlyFolders) {
  TempDir dir;
  std::string in = dir.file("movie.avi");
  std::string out = dir.file("out") + "/";
  // Both strings are changed in place: the movie's path is left alone and the output folder
  // becomes a frame pattern.
  ASSERT_TRUE(kelv::host::ResolveFrameFolders(in, out).ok);
  EXPECT_EQ(in, dir.file("movie.avi"));
  EXPECT_EQ(out, dir.file("out") + "/frame-%04d.png");
  // An existing folder named without the slash is written to only as a file name.
  std::string picture = dir.file("in.png");
  // IsFrameFolder accepts this same path in the test above, yet here it must come back unchanged.
  std::string folder = dir.path();
  ASSERT_TRUE(kelv::host::ResolveFrameFolders(picture, folder).ok);
  EXPECT_EQ(folder, dir.path());
}

}  // namespace
