// The export filter base: the export interface after the shared prefix, the settings
// operations that involve the host's format page, and the format page itself.
#pragma once

#include "fileformats/file_filter.h"
#include "server/host_interfaces.h"
#include "server/settings_array.h"
#include "win32/user.h"

namespace kelv {

class ExportFilter
    : public PluginObject<IBitmapExportFilter, FileFilterDescriptor::Export, PluginKind::kExport> {
 public:
  // Every export filter starts with its rows' records: the eight common settings at
  // the defaults the descriptor also carries, then the format's own from index 8.
  ExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor, SettingRows rows)
      : PluginObject(outer, descriptor) {
    DeclareSettings(rows);
  }

  // Reading the settings asks the host's format page and then the own page, only when
  // both exist; otherwise the stored array is returned. The outputs are written only
  // when both succeed; a failing host page is reported rather than hidden behind the own
  // page's success.
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) override {
    if (!values || !count) return E_POINTER;
    if (page_ && formatHost_ && formatPageId_ != 0) {
      HRESULT hostResult = formatHost_->GetPageValues(formatPageId_, settings_);
      HRESULT pageResult = StoreOptionPage(page_, settings_);
      if (FAILED(pageResult)) return pageResult;
      if (FAILED(hostResult)) return hostResult;
    }
    *values = settings_;
    *count = descriptor_.settingCount;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count,
                                        BOOL updatePage) override {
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

  HRESULT STDMETHODCALLTYPE GetCounterpart(CLSID* out) override {
    return CopyCounterpart(descriptor_.counterpart, out);
  }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeStrings(ExportTypeStrings* out) override {
    if (!out) return E_POINTER;
    out->exportFlag = static_cast<int32_t>(descriptor_.exportFlag);
    if (!LoadTypeString(descriptor_.descriptionId, out->description, 100) ||
        !LoadTypeString(descriptor_.extensionId, out->extension, 10)) {
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ApplySettings(const SettingValue* values, int32_t count,
                                          int32_t updatePage) override {
    if (count < 0 || static_cast<uint32_t>(count) != descriptor_.settingCount) return E_FAIL;
    return SetSettings(values, static_cast<uint32_t>(count), updatePage);
  }
  HRESULT STDMETHODCALLTYPE SetDocumentClass(int32_t documentClass) override {
    if (page_) SetOptionPageDocumentClass(page_, documentClass);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Open(IDocumentSource*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ExportReserved(void*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetCapabilities(uint32_t out[12]) override {
    if (!out) return E_POINTER;
    for (int i = 0; i < 12; ++i) out[i] = descriptor_.capabilities[i];
    return S_OK;
  }
  // Embeds the host's page for the eight common settings, offering the formats of the
  // capability table; the page starts from the descriptor's defaults.
  HRESULT STDMETHODCALLTYPE CreateFormatPage(IFormatPageHost* host, uint32_t a,
                                             uint32_t b) override {
    formatHost_ = host;
    if (!host || formatPageId_ != 0) return S_OK;
    int32_t pageId = 0;
    HRESULT result = host->CreatePage(a, 0, host, descriptor_.capabilities, b, &pageId);
    if (FAILED(result) || pageId == 0) return S_OK;
    formatPageId_ = pageId;
    // The page starts from the defaults; the filter's own array keeps what was set.
    SettingValue defaults[kCommonSettingCount] = {};
    InitSettingsFromRows(defaults, kCommonSettingCount, settingRows());
    host->SetPageValues(formatPageId_, defaults);
    HWND window = nullptr;
    if (SUCCEEDED(host->GetPageWindow(formatPageId_, &window)) && window) {
      ShowWindow(window, SW_SHOW);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyFormatPage() override {
    if (formatHost_ && formatPageId_ != 0) {
      HWND window = nullptr;
      if (SUCCEEDED(formatHost_->GetPageWindow(formatPageId_, &window)) && window) {
        ShowWindow(window, SW_HIDE);
      }
      formatHost_->DestroyPage(formatPageId_);
    }
    formatPageId_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResizeFormatPage(HWND parent) override {
    if (!formatHost_ || formatPageId_ == 0) return S_OK;
    HWND window = nullptr;
    RECT client{};
    if (SUCCEEDED(formatHost_->GetPageWindow(formatPageId_, &window)) && window &&
        GetClientRect(parent, &client)) {
      SetWindowPos(window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    return S_OK;
  }

 protected:
  // A setting as the record holds it, integer or real; a record of another type gives the
  // row's value.
  int32_t IntegerSetting(const SettingRow& row) const { return SettingInteger(settings_, row); }
  double RealSetting(const SettingRow& row) const { return SettingReal(settings_, row); }
  // The common rows lead every export filter's rows, in index order.
  const SettingRow& CommonRow(CommonSetting setting) const { return settingRows()[setting]; }
  int32_t FormatSetting() const { return IntegerSetting(CommonRow(kSettingFormat)); }
  int32_t TransparencySetting() const {
    return IntegerSetting(CommonRow(kSettingTransparencyMode));
  }
  int32_t ColorCountSetting() const { return IntegerSetting(CommonRow(kSettingColorCount)); }
  int32_t PaletteOptionSetting() const { return IntegerSetting(CommonRow(kSettingPaletteOption)); }
  int32_t RenderOptionSetting() const { return IntegerSetting(CommonRow(kSettingRenderOption)); }
  double RenderLevelSetting() const { return RealSetting(CommonRow(kSettingRenderLevel)); }

  IFormatPageHost* formatHost_ = nullptr;  // not counted; kept while the page exists
  int32_t formatPageId_ = 0;
};

}  // namespace kelv
