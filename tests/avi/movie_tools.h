// What the movie tests share: the generated movies, ffmpeg and ffprobe as the judges of
// what a file holds, and a base for streams the tests make up.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/run_command.h"
#include "win32/vfw.h"

namespace kelv::test::movie {

inline const std::string kFixtures =
    std::string(KELV_SOURCE_DIR) + "/../shared/fixtures/avi/generated";

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline bool HaveFfmpeg() {
  static const bool have =
      RunCommand("/bin/sh", {"-c", "command -v ffmpeg && command -v ffprobe"}).status == 0;
  return have;
}

// Every frame of the first video stream as top-down 24-bit rows, the way ffmpeg writes
// -pix_fmt bgr24 rawvideo.
inline std::string FfmpegFrames(const std::string& file) {
  CommandResult r =
      RunCommand("/usr/bin/env", {"ffmpeg", "-v", "error", "-i", file, "-map", "0:v:0", "-f",
                                  "rawvideo", "-pix_fmt", "bgr24", "-"});
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  return r.out;
}

// ffprobe's values of entry (comma-separated stream fields) for the selected streams,
// one a line.
inline std::string Probe(const std::string& file, const std::string& select,
                         const std::string& entry) {
  CommandResult r = RunCommand(
      "/usr/bin/env", {"ffprobe", "-v", "error", "-select_streams", select, "-show_entries",
                       "stream=" + entry, "-of", "default=nw=1:nk=1", file});
  return r.out;
}

// A read-only stream of a test's own: everything but what describes and reads it is
// refused or trivial.
class MadeUpStream : public IAVIStream {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Create(LPARAM, LPARAM) override { return S_OK; }
  LONG STDMETHODCALLTYPE FindSample(LONG lPos, LONG) override { return lPos; }
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override {
    return AVIERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override { return AVIERR_UNSUPPORTED; }
};

}  // namespace kelv::test::movie

// Skips a test when the generated movies or ffmpeg and ffprobe are missing.
#define REQUIRE_TOOLS()                                                                       \
  do {                                                                                        \
    if (!kelv::test::movie::Exists(kelv::test::movie::kFixtures))                             \
      GTEST_SKIP() << "no " << kelv::test::movie::kFixtures;                                  \
    if (!kelv::test::movie::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe not installed"; \
  } while (0)
