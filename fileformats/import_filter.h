// The import filter base: the import interface after the shared prefix.
#pragma once

#include "fileformats/file_filter.h"
#include "server/host_interfaces.h"

namespace kelv {

class ImportFilter
    : public PluginObject<IBitmapImportFilter, FileFilterDescriptor::Import, PluginKind::kImport> {
 public:
  // The rows name the records GetInfo fills from the file; they start empty.
  ImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor, SettingRows rows)
      : PluginObject(outer, descriptor) {
    DeclareSettings(rows);
  }

  HRESULT STDMETHODCALLTYPE GetCounterpart(CLSID* out) override {
    return CopyCounterpart(descriptor_.counterpart, out);
  }
  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeStrings(ImportTypeStrings* out) override {
    if (!out) return E_POINTER;
    if (!LoadTypeString(descriptor_.descriptionId, out->description, 100) ||
        !LoadTypeString(descriptor_.extensionId, out->extension, 10)) {
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t, int32_t, intptr_t*, int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override {
    return E_NOTIMPL;
  }
  // Formats that know nothing about layers fill the defaults and report E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override {
    if (!out) return E_INVALIDARG;
    *out = LayerInfo{};
    out->value80 = 1;
    out->value84 = 10;
    out->value88 = -1;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink*, int32_t, int32_t, void*, int32_t,
                                      void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ImportReserved(void*) override { return E_NOTIMPL; }
};

}  // namespace kelv
