// Module handles: LoadLibraryA counting, GetProcAddress, file names and registration.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "test_support.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/resource_data.h"

namespace {

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The platform library's file, found from one of its functions.
std::string PlatformPath() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&LoadLibraryA), &info);
  return RealPath(info.dli_fname);
}

void AnchorInProgram() {}

TEST(Library, ProgramHandleAndFileName) {
  HMODULE program = GetModuleHandleA(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(program), 0xFFFFFFFFu);
  EXPECT_EQ(GetModuleHandleA(nullptr), program);
  char name[PATH_MAX];
  DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  EXPECT_EQ(std::string(name), RealPath("/proc/self/exe"));
  EXPECT_EQ(n, std::strlen(name));
  EXPECT_EQ(GetModuleFileNameA(program, name, sizeof name), n);
}

TEST(Library, ShortBufferGetsATruncatedName) {
  char full[PATH_MAX];
  DWORD n = GetModuleFileNameA(nullptr, full, sizeof full);
  ASSERT_GT(n, 5u);
  char small[8];
  std::memset(small, 0x7F, sizeof small);
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(full, 4));
  EXPECT_EQ(small[5], '\x7F');
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(HandleFromULong<HMODULE>(0x12345678), full, sizeof full), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Library, RegistrationSharesTheLoadLibraryHandle) {
  std::string path = PlatformPath();
  ASSERT_FALSE(path.empty());
  HINSTANCE registered = KelvRegisterModule(reinterpret_cast<const void*>(&LoadLibraryA), nullptr);
  ASSERT_NE(registered, nullptr);
  // The file and its soname link lead to the same handle.
  HMODULE byPath = LoadLibraryA(path.c_str());
  std::string link = path.substr(0, path.rfind('/')) + "/libkelvplatform.so.1";
  HMODULE byLink = LoadLibraryA(link.c_str());
  EXPECT_EQ(byPath, registered);
  EXPECT_EQ(byLink, registered);
  EXPECT_EQ(GetModuleHandleA(path.c_str()), registered);
  EXPECT_EQ(GetModuleHandleA(path.substr(path.rfind('/') + 1).c_str()), registered);
  char name[PATH_MAX];
  GetModuleFileNameA(registered, name, sizeof name);
  EXPECT_EQ(std::string(name), path);
  EXPECT_TRUE(FreeLibrary(byPath));
  EXPECT_TRUE(FreeLibrary(byLink));
  // Still registered, so still known; the registration alone holds no count.
  EXPECT_EQ(GetModuleHandleA(path.c_str()), registered);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(registered));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  KelvUnregisterModule(registered);
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

TEST(Library, ProgramRegistrationIsTheProgramHandle) {
  const kelv::res::ModuleResources resources{};
  HINSTANCE h = KelvRegisterModule(reinterpret_cast<const void*>(&AnchorInProgram), &resources);
  EXPECT_EQ(h, GetModuleHandleA(nullptr));
  EXPECT_EQ(KelvModuleResources(h), &resources);
  KelvUnregisterModule(h);
  EXPECT_EQ(KelvModuleResources(h), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), h);  // the program's entry stays
}

TEST(Library, ReferenceCountsPerFile) {
  std::string path = PlatformPath();
  HMODULE a = LoadLibraryA(path.c_str());
  HMODULE b = LoadLibraryA(path.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_LE(reinterpret_cast<uintptr_t>(a), 0xFFFFFFFFu);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA(path.c_str()), a);  // one reference left
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A fresh load after the last release is a new entry.
  HMODULE c = LoadLibraryA(path.c_str());
  EXPECT_NE(c, nullptr);
  EXPECT_TRUE(FreeLibrary(c));
}

TEST(Library, ProcAddressOnlyFromTheModuleItself) {
  HMODULE platform = LoadLibraryA(PlatformPath().c_str());
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(platform, "GetTickCount")),
            reinterpret_cast<void*>(&GetTickCount));
  // Dependencies' symbols are not the module's exports.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(platform, "sqlite3_open_v2"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(platform, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetProcAddress(platform, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_TRUE(FreeLibrary(platform));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(platform, "GetTickCount"), nullptr);  // released: a stale handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Library, LoadFailures) {
  kelv::test::TempDir dir;
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(dir.file("missing.so").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(std::string(KelvLastLoadError()), "");
  std::ofstream(dir.file("text.so")) << "not a shared object\n";
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(dir.file("text.so").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_NE(std::string(KelvLastLoadError()), "");
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA("libdoesnotexist.so"), nullptr);
}

// The module loads, registers itself under its LoadLibraryA handle and unloads at the
// last FreeLibrary.
TEST(Library, ModuleLoadsAndUnloads) {
  const char* path = KELV_MODULE_PATH;
  if (!kelv::test::Exists(path)) GTEST_SKIP() << "no module built";
  HMODULE module = LoadLibraryA(path);
  ASSERT_NE(module, nullptr) << KelvLastLoadError();
  EXPECT_EQ(GetModuleHandleA(path), module);
  EXPECT_NE(dlopen(path, RTLD_NOW | RTLD_NOLOAD), nullptr);
  dlclose(dlopen(path, RTLD_NOW | RTLD_NOLOAD));  // undo the probe's own reference
  EXPECT_EQ(LoadLibraryA(path), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  // Once unloaded it is unknown. (The loader keeps a module mapped for good when it has
  // unique symbols; then it may still be registered.)
  void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
  } else {
    EXPECT_EQ(GetModuleHandleA(path), nullptr);
  }
}

// A module left loaded detaches after the program's static destructors have run, and
// saves its settings then: the platform must still work at that point.
TEST(Library, ModuleDetachesCleanlyAtExit) {
  if (!kelv::test::Exists(KELV_MODULE_PATH)) GTEST_SKIP() << "no module built";
  kelv::test::TempDir dir;
  std::string registry = dir.file("exit.db");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = KelvRegistryOpen(registry.c_str()) == ERROR_SUCCESS && LoadLibraryA(KELV_MODULE_PATH);
    exit(ok ? 0 : 3);  // runs static destructors, then the module's destructor
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
