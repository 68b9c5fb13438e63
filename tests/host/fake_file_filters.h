// Small import and export filter objects for testing the host's drivers without the
// module: each fills or writes what the test gives it and records how it was called.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/host_interfaces.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/crt.h"

namespace kelv::test {

// The common operations 0 to 15 of a file filter, answering from a plain settings vector.
template <class Interface>
class FakeFilterBase : public Interface {
 public:
  // Answers every interface id with this same object, so a test cannot use it to check which
  // interfaces the host asks for. The reference added here is the caller's to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts down and never deletes, so a fake can live on the stack or in a fixture. A test
  // can compare refs with its starting value to find unbalanced calls.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // owned by the test
  HRESULT STDMETHODCALLTYPE Initialize(void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Terminate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t*, uint32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetNames(PluginNames*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite*, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DestroyOptionPage() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND) override { return S_OK; }
  // Hands out a pointer into the vector, not a copy: it holds only until settings is resized or
  // replaced, and SetSettings changes the values behind it. With no settings the pointer is null
  // and the count 0.
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) override {
    *values = settings.empty() ? nullptr : settings.data();
    *count = static_cast<uint32_t>(settings.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count, BOOL) override {
    // The number of settings is fixed by the test. Another count is refused before anything is
    // stored, so the old values stay.
    if (count != settings.size()) return E_FAIL;
    settings.assign(values, values + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t* count) override {
    *count = static_cast<uint32_t>(settings.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t, uint32_t, HBITMAP*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCounterpart(CLSID* out) override {
    *out = counterpart;
    return S_OK;
  }

  // Starts at 1 for the reference the test itself holds.
  int refs = 1;
  std::vector<SettingValue> settings;  // shallow records; the test owns any payload
  CLSID counterpart = PluginClsid(0x33);
};

// Clears the whole record before setting its type, so members that an integer does not use are
// zero and not leftover stack bytes. Without explicit bounds, minimum and maximum both stay 0.
inline SettingValue IntegerValue(int32_t value, int32_t minimum = 0, int32_t maximum = 0) {
  SettingValue v;
  std::memset(&v, 0, sizeof(v));
  v.type = kSettingInteger;
  v.enabled = 1;
  v.integer.value = value;
  v.integer.minimum = minimum;
  v.integer.maximum = maximum;
  return v;
}

inline SettingValue RealValue(double value, double minimum, double maximum) {
  SettingValue v;
  std::memset(&v, 0, sizeof(v));
  v.type = kSettingReal;
  v.enabled = 1;
  v.real.value = value;
  v.real.minimum = minimum;
  v.real.maximum = maximum;
  return v;
}

// The eight common settings with the given format and mode.
inline std::vector<SettingValue> CommonSettings(int32_t format, int32_t mode, int32_t colors = 0) {
  // The order is the contract, since the host and the tests address these by index: 0 is the
  // format, 1 the transparency mode, 2 the colour count. Positions 4 and 7 are reals and the
  // others integers.
  return {IntegerValue(format), IntegerValue(mode),         IntegerValue(colors),
          IntegerValue(0),      RealValue(0.0, 0.0, 100.0), IntegerValue(4),
          IntegerValue(1),      RealValue(1.0, 0.0, 1.0)};
}

// An import filter over frames given as raw buffers in its reported format.
class FakeImportFilter final : public FakeFilterBase<IBitmapImportFilter> {
 public:
  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override {
    // Counted, and the path recorded, before the result is returned, so a test can also inspect an
    // Open that was told to fail.
    ++opens;
    openedPath = kelv::WideToUtf8(reinterpret_cast<const char16_t*>(path));
    return openResult;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++closes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override {
    *out = documentClass;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeStrings(ImportTypeStrings*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t, int32_t, intptr_t*, int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override {
    *out = info;
    // The record is filled whatever the result, so a test can pair a failure code with data that
    // looks valid.
    return infoResult;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override {
    if (frame < 0 || static_cast<size_t>(frame) >= frameInfos.size()) return E_FAIL;
    *out = frameInfos[static_cast<size_t>(frame)];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override {
    // A filter without layers still fills in a default record, the same values that ToLayerInfo
    // gives for default properties, and then answers E_NOTIMPL. The caller thus gets both the data
    // and the refusal.
    if (layerInfos.empty()) {
      *out = LayerInfo{};
      out->value80 = 1;
      out->value84 = 10;
      out->value88 = -1;
      return E_NOTIMPL;
    }
    if (layer < 0 || static_cast<size_t>(layer) >= layerInfos.size()) return E_FAIL;
    *out = layerInfos[static_cast<size_t>(layer)];
    return S_OK;
  }
  // Copies frames[frame * layers + layer]; reports progress 0, 0.5, 1 and returns a
  // negative answer as it comes.
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t size, void* palette) override {
    ++reads;
    lastSize = size;
    lastPaletteGiven = palette != nullptr;
    if (progress) {
      // optionsSeen starts at -1, so a test can tell from that value that no progress sink was
      // given.
      progress->GetImportOptions(&optionsSeen);
      for (float f : {0.0f, 0.5f, 1.0f}) {
        HRESULT hr = progress->Progress(f);
        // Leaves before anything is copied, so after a cancel the caller's buffer is as it was.
        if (hr < 0) return hr;
      }
    }
    // Compared with S_OK and not by sign, so positive codes are passed on as well. This comes
    // after the progress reports, which are made even for a read that fails.
    if (readResult != S_OK) return readResult;
    // Frames are stored one after another with their layers together: with 2 layers, frame 1 layer
    // 0 is index 2. A negative result turns into a huge unsigned number and is caught by the
    // bounds check.
    size_t index = static_cast<size_t>(frame * info.layerCount + layer);
    if (!buffer || index >= frames.size()) return E_INVALIDARG;
    // Copies the smaller of the stored frame and the caller's size. A frame shorter than the
    // buffer leaves the rest of it unwritten, which lets tests supply truncated data.
    std::memcpy(buffer, frames[index].data(), std::min<size_t>(frames[index].size(), size_t(size)));
    // The parameter hides the member of the same name, hence this-> for the stored bytes. At most
    // paletteColors entries of 4 bytes are copied, and none if the reported count is 0.
    if (palette && info.paletteColors > 0) {
      std::memcpy(palette, this->palette.data(),
                  std::min<size_t>(this->palette.size(), size_t(info.paletteColors) * 4));
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ImportReserved(void*) override { return E_NOTIMPL; }

  DocumentInfo info{};
  HRESULT openResult = S_OK;
  HRESULT infoResult = S_OK;
  HRESULT readResult = S_OK;
  int32_t documentClass = 1;
  std::vector<FrameInfo> frameInfos;
  std::vector<LayerInfo> layerInfos;  // empty: the filter knows no layers
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> palette;  // 4 bytes an entry, paletteColors of them
  std::string openedPath;
  int opens = 0, closes = 0, reads = 0;
  int32_t lastSize = 0;
  bool lastPaletteGiven = false;
  int32_t optionsSeen = -1;
};

// An export filter that renders frame 0 in its Format setting (after MakePalette for
// indexed formats) and writes the raw buffer to the file, so that a test can read back
// exactly what the host rendered.
class FakeExportFilter final : public FakeFilterBase<IBitmapExportFilter> {
 public:
  // The default settings fit the table: format 8 in mode 4, with 0x35 offering that mode. A test
  // that changes one of them may have to change the other.
  FakeExportFilter() {
    settings = CommonSettings(8, 4);
    capabilities[8] = 0x35;
    capabilities[7] = 0x11;
    capabilities[2] = 0x17;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++closes;
    // The file is closed even when closeResult is a failure, and the pointer is cleared so that a
    // second Close does not close it again.
    if (file) std::fclose(file);
    file = nullptr;
    return closeResult;
  }
  HRESULT STDMETHODCALLTYPE GetTypeStrings(ExportTypeStrings*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplySettings(const SettingValue* values, int32_t count,
                                          int32_t update) override {
    ++applies;
    // Goes through SetSettings, so a count that differs from the current one fails here too; the
    // call is counted either way.
    return SetSettings(values, static_cast<uint32_t>(count), update);
  }
  HRESULT STDMETHODCALLTYPE SetDocumentClass(int32_t documentClass) override {
    classSeen = documentClass;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Open(IDocumentSource*, LPCWSTR path) override {
    // Recorded before the result is looked at, so tests can see the name even when Open is told to
    // fail. In that case no file is created.
    openedPath = kelv::WideToUtf8(reinterpret_cast<const char16_t*>(path));
    if (openResult != S_OK) return openResult;
    file = std::fopen(openedPath.c_str(), "wb");
    return file ? S_OK : E_FAIL;
  }
  // Needs a successful Open first, because it writes to that file. The order is fixed: document
  // information, palette, rendering, then the data in two halves with a progress report between
  // them. A negative answer from the host ends it there and is returned unchanged, leaving the
  // file for Close.
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override {
    HRESULT hr = document->Progress(0.0f);
    if (hr < 0) return hr;
    DocumentInfo info{};
    document->GetInfo(&info);
    const int32_t format = settings[0].integer.value;
    const uint32_t stride =
        BufferStride(BufferFormatBits(format), static_cast<uint32_t>(info.width));
    std::vector<uint8_t> buffer(size_t{stride} * static_cast<size_t>(info.height));
    PaletteRecord palette{};
    palette.capacity = 256;
    // Formats 0 to 3 hold indices, so their palette must be made before Render, which refuses an
    // empty one. Other formats pass the zeroed record along.
    if (format <= 3) {
      PaletteRequest request{
          0, 0, kAllLayers, 4, settings[2].integer.value, settings[1].integer.value};
      hr = document->MakePalette(&palette, &request);
      if (hr < 0) return hr;
    }
    RenderRequest request{format,
                          0,
                          kAllLayers,
                          buffer.data(),
                          static_cast<int32_t>(buffer.size()),
                          1,
                          1.0,
                          settings[1].integer.value};
    hr = document->Render(&request, &palette);
    if (hr < 0) return hr;
    // Half the data, then the rest: a failure in between leaves a partial file.
    std::fwrite(buffer.data(), 1, buffer.size() / 2, file);
    hr = document->Progress(0.5f);
    if (hr < 0) return hr;
    // Checked after the first half is written, so a failure set by a test leaves a truncated file.
    // For 5 x 3 pixels in format 8 that is 30 of 60 bytes.
    if (writeResult != S_OK) return writeResult;
    // The rest is found by subtraction and not by halving again, so an odd size would still be
    // written whole: 45 bytes would go out as 22 and 23.
    std::fwrite(buffer.data() + buffer.size() / 2, 1, buffer.size() - buffer.size() / 2, file);
    // The answer to the last report is the result of Write, so a cancel at the very end still
    // counts.
    return document->Progress(1.0f);
  }
  HRESULT STDMETHODCALLTYPE ExportReserved(void*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetCapabilities(uint32_t out[12]) override {
    // The size is taken from the member array, 48 bytes; out is only a pointer here despite its
    // bounds.
    std::memcpy(out, capabilities, sizeof(capabilities));
    return S_OK;
  }
  // Hands the format page the defaults, as export filters do.
  HRESULT STDMETHODCALLTYPE CreateFormatPage(IFormatPageHost* host, uint32_t a,
                                             uint32_t b) override {
    // Without page defaults there is no format page, and ReadExportSettings then has to work from
    // the capability table.
    if (pageDefaults.empty()) return E_NOTIMPL;
    int32_t id = 0;
    if (host->CreatePage(a, 0, host, capabilities, b, &id) >= 0 && id != 0) {
      // No count is passed along, so pageDefaults must hold as many records as the host reads;
      // CommonSettings supplies the eight common ones.
      host->SetPageValues(id, pageDefaults.data());
      pageId = id;
    }
    // Succeeds even if the host made no page; pageId then stays as it was.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyFormatPage() override {
    pageId = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResizeFormatPage(HWND) override { return S_OK; }

  uint32_t capabilities[12] = {};
  std::vector<SettingValue> pageDefaults;
  HRESULT openResult = S_OK;
  HRESULT writeResult = S_OK;
  HRESULT closeResult = S_OK;
  std::FILE* file = nullptr;
  std::string openedPath;
  int closes = 0, applies = 0;
  int32_t classSeen = 0;
  int32_t pageId = 0;
};

}  // namespace kelv::test
