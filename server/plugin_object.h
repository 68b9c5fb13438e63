// The plug-in object shared by all kinds: a reference-counted, aggregatable COM object
// with one plug-in interface table whose operations 0 to 14 are common to every kind.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "server/descriptors.h"
#include "server/interface_ids.h"
#include "server/module.h"
#include "server/option_page.h"
#include "server/plugin_interfaces.h"
#include "server/setting_table.h"
#include "server/settings_array.h"
#include "win32/com.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace kelv {

enum class PluginKind { kImport, kExport, kTool, kBrush, kColorFilter, kTransition, kSelection };

// The object's own identity: the non-delegating IUnknown. Its first three slots are
// IUnknown's, so a pointer to it is what the object hands out for IID_IUnknown; they
// forward to the NonDelegating* operations, which the object implements.
struct INonDelegatingUnknown : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) final {  // 0
    return NonDelegatingQueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() final { return NonDelegatingAddRef(); }    // 1
  ULONG STDMETHODCALLTYPE Release() final { return NonDelegatingRelease(); }  // 2
  virtual void DeletingDestructor() = 0;                                      // 3
  virtual HRESULT STDMETHODCALLTYPE InitializeInstance() = 0;                 // 4
  virtual HRESULT STDMETHODCALLTYPE BeginDestroy() = 0;                       // 5
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// The plug-in interface's own IUnknown slots, which delegate to the controlling unknown.
template <class Interface>
struct DelegatingUnknown : Interface {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) final {
    return outer_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() final { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() final { return outer_->Release(); }

 protected:
  IUnknown* outer_ = nullptr;  // the controlling unknown
};

inline IUnknown* AsUnknown(INonDelegatingUnknown* inner) {
  return inner;
}

// Largest setting count of any class (the elliptical gradient's 71).
constexpr uint32_t kMaxSettings = 72;

// Fills a 100-character name field from a string-table id; false when the id does not
// load. An id of 0 leaves the field empty.
bool LoadNameString(UINT id, WCHAR* field, size_t fieldChars);

template <class Interface, class Descriptor, PluginKind Kind>
class PluginObject : public INonDelegatingUnknown, public DelegatingUnknown<Interface> {
 public:
  using DescriptorType = Descriptor;
  static constexpr PluginKind kKind = Kind;

  PluginObject(IUnknown* outer, const Descriptor& descriptor)
      : descriptor_(descriptor), settingTable_(this) {
    this->outer_ = outer ? outer : AsUnknown(static_cast<INonDelegatingUnknown*>(this));
    std::memset(settings_, 0, sizeof(settings_));
    descriptor_.settings = settings_;
    ObjectCreated();
  }
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  // --- non-delegating IUnknown ---
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    for (const IID* candidate : KindIids()) {
      if (*candidate == iid) {
        auto* plugin = static_cast<Interface*>(this);
        *out = plugin;
        plugin->AddRef();
        return S_OK;
      }
    }
    if (iid == IID_ISettingTable && !rows_.empty()) {
      *out = &settingTable_;
      settingTable_.AddRef();
      return S_OK;
    }
    if (iid == IID_IUnknown) {
      *out = static_cast<INonDelegatingUnknown*>(this);
      NonDelegatingAddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
  }
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override {
    LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
      BeginDestroy();
      DeletingDestructor();
      return 0;
    }
    return static_cast<ULONG>(count);
  }
  HRESULT STDMETHODCALLTYPE InitializeInstance() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE BeginDestroy() override {
    InterlockedExchange(&refCount_, 1);
    return S_OK;
  }

  // --- common operations 3 to 14 ---
  HRESULT STDMETHODCALLTYPE Initialize(void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Terminate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t* categoryFlags,
                                          uint32_t* documentTypes) override {
    if (categoryFlags) *categoryFlags = descriptor_.categoryFlags;
    if (documentTypes) *documentTypes = descriptor_.documentTypes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNames(PluginNames* names) override {
    if (!names) return E_POINTER;
    names->name[0] = 0;
    for (auto& mode : names->modeNames) mode[0] = 0;
    names->one = 1;
    names->zero1 = 0;
    names->zero2 = 0;
    if constexpr (Kind == PluginKind::kTool) {
      for (int i = 0; i < 3; ++i) {
        if (!LoadNameString(descriptor_.nameIds[i], names->modeNames[i], 100)) return E_FAIL;
      }
    } else {
      if (!LoadNameString(descriptor_.nameId, names->name, 100)) return E_FAIL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext* context) override {
    if constexpr (Kind == PluginKind::kColorFilter || Kind == PluginKind::kTool) {
      if (!context) return S_OK;
      if constexpr (Kind == PluginKind::kTool) {
        if (ModuleObject* module = Module()) {
          module->ownerWindow = HandleFromULong<HWND>(context->ownerWindow);
        }
        if (context->resetSettings != 0) ResetPluginSettings();
      }
      context_ = *context;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite* site, HWND parent) override {
    OptionPage* page = NewOptionPage(site);
    if (page_) ReleaseOptionPage(page_);
    page_ = page;
    if (page_ && descriptor_.dialogId != 0) ShowOptionPage(page_, parent);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyOptionPage() override {
    if (page_) ReleaseOptionPage(page_);
    page_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND parent) override {
    if (page_) kelv::ResizeOptionPage(page_, parent);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) override {
    if (!values || !count) return E_POINTER;
    if (page_) {
      HRESULT hr = StoreOptionPage(page_, settings_);
      if (FAILED(hr)) return hr;
    } else if constexpr (Kind != PluginKind::kImport) {
      *values = nullptr;
      *count = 0;
      return S_OK;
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
    if (updatePage && page_) LoadOptionPage(page_, settings_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = descriptor_.settingCount;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t category, uint32_t state, HBITMAP* bitmap) override {
    if (!bitmap) return E_POINTER;
    *bitmap = nullptr;
    if (state != 0 && state != 1) return S_OK;
    uint32_t id = BitmapIdFor(category);
    if (id != 0) {
      *bitmap = static_cast<HBITMAP>(LoadImageA(ModuleInstance(), MAKEINTRESOURCEA(id & 0xFFFF),
                                                IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    }
    return S_OK;
  }

  const Descriptor& descriptor() const { return descriptor_; }
  SettingRows settingRows() const { return rows_; }
  SettingValue* settings() { return settings_; }
  OptionPage* page() const { return page_; }
  const HostContext& hostContext() const { return context_; }

 protected:
  // The class's option page; the default is the generic page of its dialog id.
  virtual OptionPage* NewOptionPage(IOptionPageSite* site) {
    return NewGenericOptionPage(PageRequestFor(site));
  }

  // What a class's page is built from: its dialog, the site, the settings and their rows.
  PageRequest PageRequestFor(IOptionPageSite* site) {
    return PageRequest{descriptor_.dialogId, site, settings_, descriptor_.settingCount, rows_};
  }

  // Declares the class's settings (called by its constructor): the rows the table
  // interface, the page and the readers below use, and the initial records they give.
  void DeclareSettings(SettingRows rows) {
    rows_ = rows;
    InitSettingsFromRows(settings_, descriptor_.settingCount, rows);
  }
  // The value of a declared setting as its row reads it: held to its range, the initial
  // value for a record of another type.
  int32_t Integer(const SettingRow& row) const {
    return ReadIntegerSetting(settings_, descriptor_.settingCount, row);
  }
  double Real(const SettingRow& row) const {
    return ReadRealSetting(settings_, descriptor_.settingCount, row);
  }
  // The same without holding the value to the row's range.
  int32_t IntegerUnclamped(const SettingRow& row) const {
    return ReadIntegerUnclamped(settings_, descriptor_.settingCount, row);
  }
  double RealUnclamped(const SettingRow& row) const {
    return ReadRealUnclamped(settings_, descriptor_.settingCount, row);
  }

  ~PluginObject() {
    if (page_) ReleaseOptionPage(page_);
    page_ = nullptr;
    for (auto& record : settings_) FreeSetting(record);
    ObjectDestroyed();
  }

  static const auto& KindIids() {
    if constexpr (Kind == PluginKind::kImport) {
      static constexpr const IID* kIids[] = {&IID_IBitmapImportFilter, &IID_IImportFilter,
                                             &IID_IFileFilter, &IID_IPluginOptions, &IID_IPlugin};
      return kIids;
    } else if constexpr (Kind == PluginKind::kExport) {
      static constexpr const IID* kIids[] = {&IID_IBitmapExportFilter, &IID_IExportFilter,
                                             &IID_IFileFilter, &IID_IPluginOptions, &IID_IPlugin};
      return kIids;
    } else {
      static constexpr const IID* kIids[] = {&KindIid(), &IID_IPluginOptions, &IID_IPlugin};
      return kIids;
    }
  }
  static constexpr const IID& KindIid() {
    if constexpr (Kind == PluginKind::kTool)
      return IID_IBitmapTool;
    else if constexpr (Kind == PluginKind::kBrush)
      return IID_IBitmapPixelFilter;
    else if constexpr (Kind == PluginKind::kColorFilter)
      return IID_IBitmapColorFilter;
    else
      return IID_IBitmapEffect;
  }

  // The descriptor word GetBitmap loads for a category, 0 for none.
  uint32_t BitmapIdFor(uint32_t category) const {
    if constexpr (Kind == PluginKind::kImport) {
      return (category & kCategoryImport) ? descriptor_.bitmapId : 0;
    } else if constexpr (Kind == PluginKind::kExport) {
      return (category & kCategoryExport) ? descriptor_.bitmapId : 0;
    } else if constexpr (Kind == PluginKind::kBrush) {
      return (category & kCategoryPixelFilter) ? descriptor_.bitmapIds[0] : 0;
    } else if constexpr (Kind == PluginKind::kTool) {
      if (category & kCategoryDrawTool) return descriptor_.bitmapIds[0];
      if (category & kCategorySelectionTool) return descriptor_.bitmapIds[1];
      if (category & kCategoryPathTool) return descriptor_.bitmapIds[2];
      return 0;
    } else if constexpr (Kind == PluginKind::kColorFilter) {
      if (category & 0x1000) return descriptor_.bitmapIds[0];
      if (category & 0x2000) return descriptor_.bitmapIds[1];
      if (category & 0x3C000) return descriptor_.bitmapIds[2];
      return 0;
    } else if constexpr (Kind == PluginKind::kTransition) {
      return (category & kCategoryTransition) ? descriptor_.bitmapIds[0] : 0;
    } else {
      return descriptor_.bitmapIds[0];  // selection modifiers: no test
    }
  }

  // The settings table as hosts reach it: its IUnknown slots go to the controlling
  // unknown like the plug-in interface's.
  struct SettingTableFacet final : ISettingTable {
    explicit SettingTableFacet(PluginObject* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      return owner_->outer_->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->outer_->Release(); }
    HRESULT STDMETHODCALLTYPE GetSettingRows(const SettingRow** rows, uint32_t* count,
                                             uint32_t* rowSize) override {
      if (!rows || !count || !rowSize) return E_POINTER;
      *rowSize = sizeof(SettingRow);
      *rows = owner_->rows_.data();
      *count = static_cast<uint32_t>(owner_->rows_.size());
      return S_OK;
    }
    PluginObject* owner_;
  };

  volatile LONG refCount_ = 1;
  Descriptor descriptor_;
  SettingTableFacet settingTable_;
  SettingRows rows_;
  OptionPage* page_ = nullptr;
  HostContext context_ = {};
  SettingValue settings_[kMaxSettings];
};

// The most derived form of a plug-in class: its deleting destructor deletes the
// exact type, so no class in the chain needs a virtual destructor.
template <class Impl>
class PluginClass final : public Impl {
 public:
  using Impl::Impl;
  void DeletingDestructor() override { delete this; }
};

// Builds one object of class Impl; *out receives its non-delegating IUnknown holding
// one reference.
template <class Impl>
HRESULT CreatePluginObject(IUnknown* outer, void** out, const typename Impl::DescriptorType& d) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* object = new (std::nothrow) PluginClass<Impl>(outer, d);
  if (!object) return E_OUTOFMEMORY;
  *out = static_cast<INonDelegatingUnknown*>(object);
  return S_OK;
}

}  // namespace kelv
