// The AVIFile objects shared by the files of the video library: an opened movie, its streams,
// and the helpers that turn libavformat's view of a stream into AVIFile's records.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "win32/vfw.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kelv::avi {

// A movie opened for reading. Its streams hold a reference to it, so the demuxer lives
// as long as any of them does.
class MovieFile final : public IAVIFile {
 public:
  // Opens path; the status is AVIERR_FILEOPEN or AVIERR_BADFORMAT on failure.
  static HRESULT Open(const char* path, MovieFile** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  const std::string& path() const { return path_; }
  AVFormatContext* format() const { return format_; }

 private:
  MovieFile() = default;
  ~MovieFile();

  std::atomic<ULONG> refs_{1};
  std::string path_;
  AVFormatContext* format_ = nullptr;
};

// One stream of an opened movie. Video samples are not read through the interface: the
// save copies its packets from the file and the frame decompressor decodes them. Audio
// samples of a fixed size read as the bytes of the stream's chunks.
class FileStream final : public IAVIStream {
 public:
  FileStream(MovieFile* file, int index);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Create(LPARAM, LPARAM) override;
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG lSize) override;
  LONG STDMETHODCALLTYPE FindSample(LONG lPos, LONG lFlags) override;
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG lPos, LPVOID lpFormat, LONG* lpcbFormat) override;
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override;
  HRESULT STDMETHODCALLTYPE Read(LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                 LONG* plBytes, LONG* plSamples) override;
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override;
  HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override;
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override;
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override;

  MovieFile* file() const { return file_; }
  int index() const { return index_; }
  const AVStream* stream() const { return file_->format()->streams[index_]; }
  const AVISTREAMINFOW& info() const { return info_; }

 private:
  ~FileStream();

  std::atomic<ULONG> refs_{1};
  MovieFile* file_;
  int index_;
  AVISTREAMINFOW info_{};
  // Reads every chunk of the stream into samples_ once.
  HRESULT LoadSamples();

  std::vector<uint8_t> format_;  // BITMAPINFOHEADER or WAVEFORMATEX with its extra bytes
  bool loaded_ = false;
  std::vector<uint8_t> samples_;  // the audio stream's bytes, in file order
};

// The stream type code of a libavformat stream (0 for kinds AVIFile has no type for).
DWORD StreamTypeOf(const AVStream* stream);

// The platform's own stream behind an interface pointer, or null.
FileStream* AsFileStream(IAVIStream* stream);

// Bytes of one bottom-up row of a device-independent bitmap, padded to 4.
inline uint32_t DibStride(int32_t width, int32_t bits) {
  return static_cast<uint32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
}

// What the video library's calls (avi/video_calls.h) do, by file: avi_file.cpp opens
// movies and their streams, avi_getframe.cpp decodes frames, avi_save.cpp saves.
HRESULT OpenFile(PAVIFILE* file, LPCSTR path);
HRESULT GetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
BOOL IsFileStream(PAVISTREAM stream);
PGETFRAME GetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
LPVOID GetFrame(PGETFRAME frames, LONG position);
HRESULT Save(LPCSTR path, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
             LPAVICOMPRESSOPTIONS* options);

// The largest frame side and frame the decompressor and the save accept.
constexpr int32_t kMaxFrameSide = 16384;
constexpr int64_t kMaxFrameBytes = int64_t{1} << 29;

}  // namespace kelv::avi
