// A color filter object made by the host itself for the driver's tests, with a journal
// of what its objects were given.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/apply_driver.h"
#include "server/interface_ids.h"

namespace kelv::host::stand_in {

// What the stand-in filters saw, shared by all their objects.
struct Journal {
  std::mutex mutex;
  std::vector<FilterRegion> regions;          // as they arrived (pixels pointer aside)
  std::vector<std::vector<Pixel64>> entries;  // their buffers on entry
  std::set<std::thread::id> threads;
  std::atomic<int> objects{0};
  std::vector<uint32_t> categories;
  std::vector<uint32_t> settingCounts;
};

using ApplyFunction = std::function<HRESULT(IBitmapCanvas*, FilterRegion*, uint32_t)>;

// A color filter object made by the host itself: every common operation answers
// plainly, Apply runs the given function after noting what came in.
class StandInFilter final : public IBitmapColorFilter {
 public:
  StandInFilter(Journal& journal, ApplyFunction apply)
      : journal_(journal), apply_(std::move(apply)) {
    journal_.objects.fetch_add(1);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Initialize(void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Terminate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t* flags, uint32_t* documents) override {
    *flags = 0x23000;
    *documents = 3;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNames(PluginNames*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext* context) override {
    std::lock_guard<std::mutex> lock(journal_.mutex);
    journal_.categories.push_back(context->category);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite*, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DestroyOptionPage() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) override {
    *values = nullptr;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue*, uint32_t count, BOOL) override {
    std::lock_guard<std::mutex> lock(journal_.mutex);
    journal_.settingCounts.push_back(count);
    return count == 2 ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t, uint32_t, HBITMAP* bitmap) override {
    *bitmap = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override {
    {
      std::lock_guard<std::mutex> lock(journal_.mutex);
      journal_.regions.push_back(*region);
      const size_t n =
          static_cast<size_t>(region->right - region->left) * (region->bottom - region->top);
      const Pixel64* pixels = region->pixels;  // the field lies unaligned in the record
      journal_.entries.emplace_back(pixels, pixels + n);
      journal_.threads.insert(std::this_thread::get_id());
    }
    return apply_(host, region, flags);
  }

 private:
  Journal& journal_;
  ApplyFunction apply_;
  ULONG count_ = 1;
};

inline FilterFactory StandIn(Journal& journal, ApplyFunction apply) {
  return [&journal, apply](ComPtr<IBitmapColorFilter>& out) {
    out = ComPtr<IBitmapColorFilter>(new StandInFilter(journal, apply));
    return S_OK;
  };
}

}  // namespace kelv::host::stand_in
