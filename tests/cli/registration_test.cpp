// Registration as other processes see it: whole or not at all, whatever stops the writer;
// first runs at the same time on a new registry; failures of the disk reported as such.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_command.h"
#include "win32/registry.h"

namespace kelv::test {
namespace {

constexpr int kClassCount = 58;
constexpr const char* kPluginList = "SOFTWARE\\TALIX\\Movra20\\Plugins";

bool KeyHasDefault(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ && size > 1;
}

DWORD SubkeyCount(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return count;
}

// What a reader finds in the registry file, in one snapshot: the number of listed
// classes, or -1 with the reason when the set is not whole (a listed class without its
// keys, or class keys the list does not name).
struct Seen {
  int listed = 0;
  std::string broken;
  bool stamped = false;  // the module's registration stamp is there
};

// The stamp a registration of the module leaves ("registration" and the module's path).
std::string StampName(const std::string& module) {
  return "registration " + std::filesystem::canonical(module).string();
}

bool HasStamp(const std::string& module) {
  char text[4096];
  DWORD size = sizeof(text);
  return KelvRegistryGetStamp(StampName(module).c_str(), text, &size) == ERROR_SUCCESS;
}

Seen ReadRegistration(const std::string& registry) {
  Seen seen;
  if (KelvRegistryOpen(registry.c_str()) != ERROR_SUCCESS) {
    seen.broken = std::string("cannot open: ") + KelvRegistryLastError();
    return seen;
  }
  if (KelvRegistryBeginBatch(KELV_BATCH_READ) != ERROR_SUCCESS) {
    seen.broken = std::string("no snapshot: ") + KelvRegistryLastError();
    return seen;
  }
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPluginList, 0, KEY_READ, &list) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[64];
      DWORD nameLength = sizeof(name);
      char progId[256];
      DWORD size = sizeof(progId);
      if (RegEnumValueA(list, i, name, &nameLength, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(progId), &size) != ERROR_SUCCESS) {
        break;
      }
      ++seen.listed;
      const std::string clsid = std::string("CLSID\\") + name;
      for (const std::string& path :
           {clsid, clsid + "\\InprocServer32", clsid + "\\ProgID",
            clsid + "\\VersionIndependentProgID", std::string(progId) + "\\CLSID"}) {
        if (!KeyHasDefault(HKEY_CLASSES_ROOT, path)) seen.broken = "no " + path;
      }
    }
    RegCloseKey(list);
  }
  const DWORD classKeys = SubkeyCount(HKEY_CLASSES_ROOT, "CLSID");
  if (classKeys != static_cast<DWORD>(seen.listed)) {
    seen.broken += " " + std::to_string(classKeys) + " class keys for " +
                   std::to_string(seen.listed) + " listed";
  }
  if (seen.listed != 0 && seen.listed != kClassCount) {
    seen.broken += " " + std::to_string(seen.listed) + " of " + std::to_string(kClassCount);
  }
  seen.stamped = HasStamp(KELV_MODULE_PATH);
  KelvRegistryEndBatch(FALSE, nullptr);
  KelvRegistryOpen(":memory:");
  return seen;
}

void SleepMicroseconds(long us) {
  timespec t{us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

std::vector<std::string> Environment(const std::string& registry) {
  return {"KELVANE_REGISTRY=" + registry};
}

// Register and unregister, each stopped by SIGKILL at a random moment, while a reader
// looks at the registry before and after every kill: it finds all 58 classes or none.
TEST(Registration, KilledRegisterOrUnregisterNeverLeavesPartOfTheModule) {
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  // The kills fall between a quarter of a whole run's length and its end, where the
  // writes are.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunCommand(KELV_KELVANE_PATH, {"register"}, Environment(registry)).status, 0);
  const long whole = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
  std::mt19937 random(18);
  std::uniform_int_distribution<long> delay(whole / 4, whole);
  int killed = 0;
  for (int run = 0; run < 50; ++run) {
    const char* command = run % 2 == 0 ? "unregister" : "register";
    ChildProcess child(KELV_KELVANE_PATH, {command}, Environment(registry));
    ASSERT_TRUE(child.started());
    SleepMicroseconds(delay(random));
    Seen during = ReadRegistration(registry);
    EXPECT_EQ(during.broken, "") << command << " run " << run << " while running";
    // The stamp comes with a whole registration and goes with any change.
    EXPECT_EQ(during.stamped, during.listed == kClassCount) << command << " run " << run;
    child.Signal(SIGKILL);
    killed += child.Wait() == -1;  // ended by the signal
    Seen after = ReadRegistration(registry);
    EXPECT_EQ(after.broken, "") << command << " run " << run << " after the kill";
    EXPECT_EQ(after.stamped, after.listed == kClassCount) << command << " run " << run;
  }
  // The moments must have reached some writers before they finished.
  EXPECT_GT(killed, 0);
  // What the kills left still works as a registry.
  CommandResult list = RunCommand(KELV_KELVANE_PATH, {"list"}, Environment(registry));
  EXPECT_EQ(list.status, 0) << list.err;
}

int CountPluginLines(const std::string& listing) {
  int lines = 0;
  for (char c : listing) lines += c == '\n';
  return lines - 1;  // the heading
}

TEST(Registration, ConcurrentFirstRunsAllSeeEveryClass) {
  constexpr int kProcesses = 8;
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const std::string registry = dir.file("registry.db");
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
      children.push_back(std::make_unique<ChildProcess>(
          KELV_KELVANE_PATH, std::vector<std::string>{"list"}, Environment(registry)));
    }
    for (auto& child : children) {
      CommandResult r{child->Wait(), child->out(), child->err()};
      EXPECT_EQ(r.status, 0) << "round " << round << ": " << r.err;
      EXPECT_EQ(CountPluginLines(r.out), kClassCount) << "round " << round << ": " << r.err;
    }
  }
}

TEST(Registration, CommandsLeaveNoWriteAheadLog) {
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  for (const char* command : {"register", "list"}) {
    CommandResult r = RunCommand(KELV_KELVANE_PATH, {command}, Environment(registry));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(registry + "-wal")) << command;
  }
}

// A registry whose classes an older version left half written is completed, with a note.
TEST(Registration, PartialSetIsRepairedAtStartWithANote) {
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  ASSERT_EQ(RunCommand(KELV_KELVANE_PATH, {"register"}, Environment(registry)).status, 0);
  // One class loses its list entry, another its server key: an unregistration stopped
  // part way, one class at a time.
  ASSERT_EQ(KelvRegistryOpen(registry.c_str()), ERROR_SUCCESS);
  HKEY list = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPluginList, 0, KEY_ALL_ACCESS, &list),
            ERROR_SUCCESS);
  char first[64], second[64];
  DWORD length = sizeof(first);
  ASSERT_EQ(RegEnumValueA(list, 0, first, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  length = sizeof(second);
  ASSERT_EQ(RegEnumValueA(list, 1, second, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(list, first), ERROR_SUCCESS);
  RegCloseKey(list);
  const std::string server = std::string("CLSID\\") + second + "\\InprocServer32";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, server.c_str()), ERROR_SUCCESS);
  KelvRegistryOpen(":memory:");
  EXPECT_NE(ReadRegistration(registry).broken, "");

  CommandResult r = RunCommand(KELV_KELVANE_PATH, {"list"}, Environment(registry));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("incomplete"), std::string::npos) << r.err;
  EXPECT_EQ(CountPluginLines(r.out), kClassCount);
  EXPECT_EQ(ReadRegistration(registry).broken, "");
  // Once whole, no further note.
  r = RunCommand(KELV_KELVANE_PATH, {"list"}, Environment(registry));
  EXPECT_EQ(r.err, "");
}

// How many times a command loaded the module at path: once to use it, once more when it
// asked the module what its registration writes.
int ModuleLoads(const std::string& registry, const std::string& module) {
  CommandResult r = RunCommand(KELV_KELVANE_PATH, {"info", "TALIX.BMPInvertCF"},
                               {"KELVANE_REGISTRY=" + registry, "LD_DEBUG=files"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string init = "calling init: " + std::filesystem::canonical(module).string() + "\n";
  int loads = 0;
  for (size_t at = r.err.find(init); at != std::string::npos; at = r.err.find(init, at + 1)) {
    ++loads;
  }
  return loads;
}

// At start a command trusts a registration that nothing has changed since, and asks the
// module again after any change to the registry or to the module's file.
TEST(Registration, StartAsksTheModuleOnlyAfterAChange) {
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  // A module of its own, so that its file can be changed.
  const std::string module = dir.file("libkelvmain.so");
  std::filesystem::copy_file(KELV_MODULE_PATH, module);
  ASSERT_EQ(RunCommand(KELV_KELVANE_PATH, {"register", module}, Environment(registry)).status, 0);
  EXPECT_EQ(ModuleLoads(registry, module), 1);
  EXPECT_EQ(ModuleLoads(registry, module), 1);

  // Any change to the registry, here one that leaves the registration whole.
  ASSERT_EQ(KelvRegistryOpen(registry.c_str()), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Unrelated", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  KelvRegistryOpen(":memory:");
  EXPECT_EQ(ModuleLoads(registry, module), 2);
  EXPECT_EQ(ModuleLoads(registry, module), 1);

  // The module's file written again (as a new build or install would).
  const auto written = std::filesystem::last_write_time(module);
  std::filesystem::last_write_time(module, written + std::chrono::seconds(1));
  EXPECT_EQ(ModuleLoads(registry, module), 2);
  EXPECT_EQ(ModuleLoads(registry, module), 1);
}

// A small file system of its own, mounted for the test (root only).
class SmallDisk {
 public:
  explicit SmallDisk(const char* options) {
    std::filesystem::create_directories(dir_.file("mnt"));
    mounted_ = mount("tmpfs", path().c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  std::string path() const { return dir_.file("mnt"); }
  bool MakeReadOnly() {
    return mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

TEST(Registration, WriteFailuresAreReportedWithTheReasonAndLeaveNothing) {
  SmallDisk disk("size=160k");
  if (!disk.mounted()) GTEST_SKIP() << "needs the right to mount a tmpfs";
  const std::string registry = disk.path() + "/registry.db";
  // A registry with its tables but no classes, then too little room for them.
  ASSERT_EQ(RunCommand(KELV_KELVANE_PATH, {"unregister"}, Environment(registry)).status, 0);
  CommandResult full = RunCommand(KELV_KELVANE_PATH, {"register"}, Environment(registry));
  EXPECT_NE(full.status, 0);
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("full"), std::string::npos) << full.err;
  Seen seen = ReadRegistration(registry);
  EXPECT_EQ(seen.broken, "");
  EXPECT_EQ(seen.listed, 0);

  ASSERT_TRUE(disk.MakeReadOnly());
  CommandResult readOnly = RunCommand(KELV_KELVANE_PATH, {"register"}, Environment(registry));
  EXPECT_NE(readOnly.status, 0);
  EXPECT_EQ(readOnly.out, "");
  std::string reason = readOnly.err;
  for (char& c : reason) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(reason.find("read-only"), std::string::npos) << readOnly.err;
}

}  // namespace
}  // namespace kelv::test
