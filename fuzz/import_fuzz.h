// One importer run over the fuzzer's bytes: the bytes go to a scratch file, and the
// importer opens it, describes it and reads its first frame the way a host would.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/host_interfaces.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/crt.h"

namespace kelv::fuzz {

// Frames larger than this are described but not read.
constexpr uint64_t kMaxFrameBytes = 16u << 20;

class QuietProgress final : public IProgressSink {
 public:
  HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetImportOptions(int32_t* out) override {
    if (out) *out = 0;
    return S_OK;
  }
};

inline const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kelv_fuzz_" + std::to_string(getpid()) +
           ".bin";
  }();
  return path;
}

using CreateFunction = HRESULT (*)(IUnknown* outer, void** out);

// Reads up to maxFrames frames (animated formats compose each from the ones before).
inline int RunImporter(CreateFunction create, const uint8_t* data, size_t size,
                       int32_t maxFrames = 1) {
  const std::string& path = ScratchPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  IUnknown* unknown = nullptr;
  if (FAILED(create(nullptr, reinterpret_cast<void**>(&unknown)))) return 0;
  IBitmapImportFilter* filter = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IBitmapImportFilter, reinterpret_cast<void**>(&filter)))) {
    unknown->Release();
    return 0;
  }
  unknown->Release();
  const std::u16string wide = Utf8ToWide(path);
  if (SUCCEEDED(filter->Open(wide.c_str()))) {
    DocumentInfo info{};
    int32_t documentClass = 0;
    filter->GetDocumentClass(&documentClass);
    if (SUCCEEDED(filter->GetInfo(&info)) && info.stride > 0 && info.height > 0 &&
        uint64_t(info.stride) * uint64_t(info.height) <= kMaxFrameBytes) {
      FrameInfo frame{};
      LayerInfo layer{};
      filter->GetFrameInfo(0, &frame);
      filter->GetLayerInfo(0, &layer);
      std::vector<uint8_t> pixels(size_t(info.stride) * size_t(info.height));
      std::vector<uint8_t> palette(256 * 4);
      QuietProgress progress;
      const int32_t frames = std::min(std::max(info.frameCount, 1), maxFrames);
      for (int32_t f = 0; f < frames; ++f) {
        filter->ReadFrame(&progress, f, 0, pixels.data(), static_cast<int32_t>(pixels.size()),
                          info.paletteColors > 0 ? palette.data() : nullptr);
      }
    }
    filter->Close();
  }
  filter->Release();
  return 0;
}

}  // namespace kelv::fuzz
