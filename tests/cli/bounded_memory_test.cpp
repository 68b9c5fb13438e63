// Small hostile files must not make a command allocate much beyond the picture they
// describe: each is inspected in a child process and its peak memory compared with that of
// a plain file of the same picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"

extern char** environ;

namespace kelv::test {
namespace {

constexpr long kAllowedExtraKb = 64 * 1024;

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return out;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9);
  out.resize(size);
  return out;
}

// A 16 x 16 RGBA picture with extra chunks before and after its pixels.
std::string Png(const std::string& before, const std::string& after) {
  std::string header;
  Put32(header, 16);
  Put32(header, 16);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string rows;
  for (int y = 0; y < 16; ++y) rows += '\0' + std::string(64, '\x80');
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + before +
         Chunk("IDAT", Deflate(rows)) + after + Chunk("IEND", "");
}

// Compressed text that inflates to almost the largest chunk a reader might accept.
std::string TextBomb(const char* type, int count) {
  const std::string inflated = Deflate(std::string(7900000, 'A'));
  std::string chunks;
  for (int i = 0; i < count; ++i) {
    std::string body = std::string("Comment\0", 8);
    if (std::string(type) == "iTXt")
      body += std::string("\x01\x00\x00\x00", 4);  // compressed
    else
      body += '\0';
    chunks += Chunk(type, body + inflated);
  }
  return chunks;
}

// An ICC profile whose header claims a size near the largest chunk, all zeros.
std::string ProfileBomb() {
  std::string profile;
  Put32(profile, 7900000);
  profile += std::string(7900000 - 4, '\0');
  return Chunk("iCCP", std::string("icc\0\0", 5) + Deflate(profile));
}

// The peak resident size (KB) of `kelvane inspect path`, or -1 when it did not run.
long InspectPeakKb(const std::string& path, const std::string& registry) {
  std::vector<std::string> strings{KELV_KELVANE_PATH, "inspect", path};
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings{"KELVANE_REGISTRY=" + registry};
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("KELVANE_REGISTRY=", 0) != 0) envStrings.push_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  return usage.ru_maxrss;
}

TEST(BoundedMemory, SmallHostileFilesStayNearThePictureTheyDescribe) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"zTXt-before-and-after-pixels", Png(TextBomb("zTXt", 50), TextBomb("zTXt", 50))},
      {"iTXt", Png(TextBomb("iTXt", 100), "")},
      {"iCCP", Png(ProfileBomb(), "")},
  };
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  const std::string plain = dir.file("plain.png");
  std::ofstream(plain, std::ios::binary) << Png("", "");
  const long baseline = InspectPeakKb(plain, registry);
  ASSERT_GT(baseline, 0);
  for (const Case& c : cases) {
    ASSERT_LT(c.bytes.size(), 1u << 20) << c.name;
    const std::string path = dir.file(std::string(c.name) + ".png");
    std::ofstream(path, std::ios::binary) << c.bytes;
    const long peak = InspectPeakKb(path, registry);
    ASSERT_GT(peak, 0) << c.name;
    EXPECT_LT(peak - baseline, kAllowedExtraKb)
        << c.name << ": " << peak << " KB against " << baseline << " KB";
  }
}

}  // namespace
}  // namespace kelv::test
