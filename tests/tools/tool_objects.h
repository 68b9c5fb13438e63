// Brushes and tools created through the module's class factory, released with the
// holder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "support/setting_records.h"
#include "tests/server/module_api.h"

namespace kelv::test {

// Makes one plug-in object from a one-byte class number and an interface id, and keeps its COM
// reference until the holder goes. The constructor reports a failed load or creation to googletest
// but cannot stop the test, so a test asserts the holder itself before it calls through the arrow
// or Set. BrushObject and ToolObject fix the interface, and ToolObject also passes the mode
// through the host context. BrushSettings builds the record list that Set takes.
constexpr uint8_t kRoundBrush = 0x05;
constexpr uint8_t kRectangleBrush = 0x20;
constexpr uint8_t kPixelTool = 0x01;
constexpr uint8_t kLineTool = 0x02;
constexpr uint8_t kRectangleTool = 0x18;
constexpr uint8_t kEllipseTool = 0x19;
constexpr uint8_t kPolygonTool = 0x23;
constexpr uint8_t kClosedShapeTool = 0x22;
constexpr uint8_t kPaintTool = 0x1A;
constexpr uint8_t kEyeDropperTool = 0x2D;
constexpr uint8_t kZoomTool = 0x17;

template <class Interface>
class PluginHolder {
 public:
  PluginHolder(uint8_t xx, REFIID iid) {
    if (!Api().getClassObject) {
      ADD_FAILURE() << "the module " << KELV_MODULE_PATH << " did not load";
      return;
    }
    EXPECT_EQ(CreateObject(xx, iid, reinterpret_cast<void**>(&object_)), S_OK) << int{xx};
  }
  ~PluginHolder() {
    if (object_) object_->Release();
  }
  // A copy would hold the same pointer, and both destructors would release the one reference.
  PluginHolder(const PluginHolder&) = delete;
  PluginHolder& operator=(const PluginHolder&) = delete;

  explicit operator bool() const { return object_ != nullptr; }
  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }

  HRESULT Set(const std::vector<SettingValue>& values) {
    return object_->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE);
  }

 private:
  Interface* object_ = nullptr;
};

struct BrushObject : PluginHolder<IBitmapPixelFilter> {
  explicit BrushObject(uint8_t xx) : PluginHolder(xx, IID_IBitmapPixelFilter) {}
};

struct ToolObject : PluginHolder<IBitmapTool> {
  explicit ToolObject(uint8_t xx) : PluginHolder(xx, IID_IBitmapTool) {}
  // The context is zero apart from category, which carries the mode.
  void SetMode(uint32_t mode) {
    HostContext context = {};
    context.category = mode;
    EXPECT_EQ(get()->SetHostContext(&context), S_OK);
  }
};

// The eight brush records: width, height, opacity, density, step, lock, rotation,
// hardness.
struct BrushSettings {
  int32_t width = 1, height = 1;
  double opacity = 1.0, density = 1.0;
  int32_t step = 1, lock = 0;
  double rotation = 0.0, hardness = 0.0;

  // Each record carries its range beside the value, so a test that changes one field still passes
  // a full list in the fixed order.
  std::vector<SettingValue> Records() const {
    return {IntegerRecord(width, 1, 100), IntegerRecord(height, 1, 100),
            RealRecord(opacity, 0, 1),    RealRecord(density, 0, 1),
            IntegerRecord(step, 1, 100),  IntegerRecord(lock, 0, 1, 0),
            RealRecord(rotation, 0, 360), RealRecord(hardness, 0, 1)};
  }
};

}  // namespace kelv::test
