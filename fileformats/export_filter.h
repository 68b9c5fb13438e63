// The export filter base: the export interface after the shared prefix, the settings
// operations that involve the host's format page, and the format page itself.
#pragma once

#include "fileformats/file_filter.h"
#include "server/host_interfaces.h"

namespace kelv {

class ExportFilter : public PluginObject<IBitmapExportFilter, FileFilterDescriptor::Export,
                                         PluginKind::kExport> {
 public:
  using PluginObject::PluginObject;

  // Reading the settings asks the host's format page and then the own page, only when
  // both exist; otherwise the stored array is returned.
  HRESULT GetSettings(SettingValue** values, uint32_t* count) override {
    if (!values || !count) return E_POINTER;
    if (page_ && formatHost_ && formatPageId_ != 0) {
      HRESULT hostResult = formatHost_->GetPageValues(formatPageId_, settings_);
      HRESULT pageResult = StoreOptionPage(page_, settings_);
      if (FAILED(hostResult) || FAILED(pageResult)) return pageResult;
    }
    *values = settings_;
    *count = descriptor_.settingCount;
    return S_OK;
  }
  HRESULT SetSettings(const SettingValue* values, uint32_t count, BOOL updatePage) override {
    if (count != descriptor_.settingCount) return E_FAIL;
    if (count == 0) return S_OK;
    if (!values) return E_POINTER;
    for (uint32_t i = 0; i < count; ++i) CopySetting(settings_[i], values[i]);
    if (updatePage && page_ && formatHost_ && formatPageId_ != 0) {
      formatHost_->SetPageValues(formatPageId_, settings_);
      LoadOptionPage(page_, settings_);
    }
    return S_OK;
  }

  HRESULT GetCounterpart(CLSID* out) override {
    return CopyCounterpart(descriptor_.counterpart, out);
  }
  HRESULT Close() override { return S_OK; }
  HRESULT GetTypeStrings(ExportTypeStrings* out) override {
    if (!out) return E_POINTER;
    out->exportFlag = static_cast<int32_t>(descriptor_.exportFlag);
    if (!LoadTypeString(descriptor_.descriptionId, out->description, 100) ||
        !LoadTypeString(descriptor_.extensionId, out->extension, 10)) {
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT ApplySettings(const SettingValue* values, int32_t count, int32_t updatePage) override {
    if (count < 0 || static_cast<uint32_t>(count) != descriptor_.settingCount) return E_FAIL;
    return SetSettings(values, static_cast<uint32_t>(count), updatePage);
  }
  HRESULT SetDocumentClass(int32_t documentClass) override {
    if (page_) SetOptionPageDocumentClass(page_, documentClass);
    return S_OK;
  }
  HRESULT Open(IDocumentSource*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT Write(IDocumentSource*) override { return E_NOTIMPL; }
  HRESULT ExportReserved(void*) override { return E_FAIL; }
  HRESULT GetCapabilities(uint32_t out[12]) override {
    if (!out) return E_POINTER;
    for (int i = 0; i < 12; ++i) out[i] = descriptor_.capabilities[i];
    return S_OK;
  }
  HRESULT CreateFormatPage(IFormatPageHost* host, uint32_t a, uint32_t b) override {
    return E_NOTIMPL;
  }
  HRESULT DestroyFormatPage() override { return S_OK; }
  HRESULT ResizeFormatPage(HWND parent) override { return S_OK; }

 protected:
  IFormatPageHost* formatHost_ = nullptr;  // not counted; kept while the page exists
  int32_t formatPageId_ = 0;
};

}  // namespace kelv
