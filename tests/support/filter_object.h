// One color filter object created through the module's class factory, applied to a
// FakeCanvas; released when the driver goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "support/fake_canvas.h"
#include "tests/server/module_api.h"

namespace kelv::test {

class Filter {
 public:
  explicit Filter(uint8_t xx) {
    if (!Api().getClassObject) {
      ADD_FAILURE() << "the module " << KELV_MODULE_PATH << " did not load";
      return;
    }
    HRESULT hr = CreateObject(xx, IID_IBitmapColorFilter, reinterpret_cast<void**>(&filter_));
    EXPECT_EQ(hr, S_OK) << "class " << int{xx};
  }
  ~Filter() {
    if (filter_) filter_->Release();
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  explicit operator bool() const { return filter_ != nullptr; }
  IBitmapColorFilter* operator->() const { return filter_; }

  HRESULT Apply(FakeCanvas& canvas, TestRegion& region, uint32_t flags = 0) {
    return filter_->Apply(&canvas, &region.region, flags);
  }
  HRESULT Set(const std::vector<SettingValue>& values) {
    return filter_->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE);
  }
  // Tells the filter the category it is used in (word 5 of the host context).
  void SetCategory(uint32_t category) {
    HostContext context = {};
    context.category = category;
    EXPECT_EQ(filter_->SetHostContext(&context), S_OK);
  }

 private:
  IBitmapColorFilter* filter_ = nullptr;
};

}  // namespace kelv::test
