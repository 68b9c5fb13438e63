// Creates the geometric, shadow and gradient filters through the module's class factory
// and applies them to a FakeHost.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "tests/filterapply2/fake_host.h"
#include "tests/server/module_api.h"

namespace kelv::test {

// Class bytes of the filters of this family.
enum Filter2Class : uint8_t {
  kFlip = 0x2B,
  kMirror = 0x2E,
  kDropShadow = 0x21,
  kMove = 0x1D,
  kSize = 0x30,
  kRotate = 0x2F,
  kLinearGradient = 0x1B,
  kEllipticalGradient = 0x34,
};

class Filter2 {
 public:
  explicit Filter2(uint8_t xx) {
    HRESULT hr = CreateObject(xx, IID_IBitmapColorFilter, reinterpret_cast<void**>(&filter_));
    EXPECT_EQ(hr, S_OK) << "class " << int{xx};
  }
  ~Filter2() {
    if (filter_) filter_->Release();
  }
  Filter2(const Filter2&) = delete;
  Filter2& operator=(const Filter2&) = delete;

  explicit operator bool() const { return filter_ != nullptr; }
  IBitmapColorFilter* operator->() const { return filter_; }

  HRESULT Apply(FakeHost& host, Region& region, uint32_t flags = 0) {
    return filter_->Apply(&host, &region.region, flags);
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

// Fill modes by number, as the host's fill control stores them.
enum FillModeNumber : int32_t {
  kFillClear = 0,
  kFillKeep = 1,
  kFillColor = 2,
  kFillReplaceColor = 3,
  kFillWrap = 4,
  kFillWrapToo = 5,
};

// The five records of a fill choice: mode, red, green, blue, alpha.
inline void AppendFill(std::vector<SettingValue>& values, int32_t mode, Pixel64 colour = {}) {
  values.push_back(IntegerRecord(mode, 0, 5, 0));
  values.push_back(IntegerRecord(colour.red, 0, 65535));
  values.push_back(IntegerRecord(colour.green, 0, 65535));
  values.push_back(IntegerRecord(colour.blue, 0, 65535));
  values.push_back(IntegerRecord(colour.alpha, 0, 65535));
}

// An opaque copy of the pattern, so resampled pixels keep their colours exactly.
inline void FillOpaquePattern(FakeHost& host) {
  host.FillPattern();
  for (int32_t y = 0; y < host.height(); ++y) {
    for (int32_t x = 0; x < host.width(); ++x) host.at(x, y).alpha = 65535;
  }
}

}  // namespace kelv::test
