// Creates color filters through the module's class factory and applies them to a fake
// canvas.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "tests/filterapply/fake_canvas.h"
#include "tests/server/module_api.h"

namespace kelv::test {

// Class bytes of the filters of this family.
enum FilterClass : uint8_t {
  kSolidColor = 0x06,
  kSharpen = 0x28,
  kSmudge = 0x0E,
  kGaussianBlur = 0x42,
  kEmboss = 0x15,
  kColorize = 0x27,
  kBrightnessContrast = 0x1E,
  kGrayscale = 0x1C,
  kGamma = 0x29,
  kDilate = 0x24,
  kErode = 0x25,
  kFade = 0x43,
  kInvert = 0x44,
  kNoise = 0x37,
};

// One filter object; released when the driver goes.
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
  HRESULT Set(std::vector<SettingValue> values) {
    return filter_->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE);
  }

 private:
  IBitmapColorFilter* filter_ = nullptr;
};

// A canvas whose pixels differ everywhere: every channel a different function of the
// position, alpha included.
inline void FillPattern(FakeCanvas& canvas) {
  for (int32_t y = 0; y < canvas.height(); ++y) {
    for (int32_t x = 0; x < canvas.width(); ++x) {
      canvas.at(x, y) = Pixel64{static_cast<uint16_t>(x * 4099 + y * 37),
                                static_cast<uint16_t>(65535 - x * 911 - y * 3001),
                                static_cast<uint16_t>((x * y * 2003) & 0xFFFF),
                                static_cast<uint16_t>(65535 - ((x + y) % 4) * 9000)};
    }
  }
}

}  // namespace kelv::test
