// Transitions created through the module's class factory and run over host frames
// (host::TransitionFrames); frames are compared as the transition sees them, through
// the frame interface, so the tests hold in whatever row order the host keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "host/image.h"
#include "host/transition_host.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "support/pixel_compare.h"
#include "support/setting_records.h"
#include "tests/server/module_api.h"

namespace kelv::test {

// Class numbers of the transitions.
enum : uint8_t {
  kFade = 0x13,
  kSlide = 0x1F,
  kWave = 0x16,
  kDissolve = 0x3D,
  kMosaic = 0x3E,
  kWipe = 0x3F,
  kSlats = 0x40,
  kClock = 0x41,
};

// Frame pixels in frame coordinates, row-major from frame row 0.
struct FramePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Pixel32> pixels;
  Pixel32& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Pixel32& at(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// A picture whose pixels differ from their neighbours, built from 8-bit values so that it
// passes 8-bit frame operations unchanged; seed tells two pictures apart.
inline host::Image TestPicture(int32_t width, int32_t height, int seed) {
  host::Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto v = [&](int k) {
        return host::Widen(static_cast<uint8_t>((x * k + y * (k + seed * 5) + seed * 61) & 0xFF));
      };
      image.at(x, y) = Pixel64{v(3), v(7), v(11), 65535};
    }
  }
  return image;
}

class FrameSet {
 public:
  FrameSet(const host::Image& start, const host::Image& end)
      : width_(start.width), height_(start.height) {
    start_ = frames_.Add(start);
    end_ = frames_.Add(end);
    destination_ = frames_.Add(host::Image(start.width, start.height));
  }
  host::TransitionFrames& host() { return frames_; }
  uint32_t start() const { return start_; }
  uint32_t end() const { return end_; }
  uint32_t destination() const { return destination_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  FramePixels Read(uint32_t frame) {
    FramePixels out{width_, height_, std::vector<Pixel32>(static_cast<size_t>(width_) * height_)};
    EXPECT_EQ(frames_.ReadFramePixels32(frame, 0, 0, width_, height_, out.pixels.data()), S_OK);
    return out;
  }

 private:
  host::TransitionFrames frames_;
  int32_t width_;
  int32_t height_;
  uint32_t start_ = 0;
  uint32_t end_ = 0;
  uint32_t destination_ = 0;
};

class TransitionObject {
 public:
  explicit TransitionObject(uint8_t xx) {
    if (!Api().getClassObject) {
      ADD_FAILURE() << "the module " << KELV_MODULE_PATH << " did not load";
      return;
    }
    EXPECT_EQ(CreateObject(xx, IID_IBitmapEffect, transition_.put_void()), S_OK) << int{xx};
  }
  explicit operator bool() const { return static_cast<bool>(transition_); }
  ITransition* operator->() const { return transition_.get(); }
  HRESULT Set(const std::vector<SettingValue>& values) {
    return transition_->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE);
  }
  HRESULT Run(FrameSet& frames, float progress, float scale = 1.0f) {
    return transition_->Apply(&frames.host(), progress, scale, 0, 0, frames.width(),
                              frames.height(), frames.start(), frames.end(), frames.destination());
  }

 private:
  host::ComPtr<ITransition> transition_;
};

// The number of pixels that differ, with the first one reported.
inline ::testing::AssertionResult SamePixels(const FramePixels& got, const FramePixels& want) {
  if (got.width != want.width || got.height != want.height) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  size_t differ = 0;
  std::string first;
  for (int32_t y = 0; y < got.height; ++y) {
    for (int32_t x = 0; x < got.width; ++x) {
      if (got.at(x, y) == want.at(x, y)) continue;
      if (differ++ == 0) {
        std::ostringstream text;
        text << "first at (" << x << ", " << y << "): " << got.at(x, y) << " instead of "
             << want.at(x, y);
        first = text.str();
      }
    }
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ; " << first;
}

// The C runtime's generator, written out: x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF.
class ReferenceRand {
 public:
  explicit ReferenceRand(uint32_t seed) : x_(seed) {}
  int Next() {
    x_ = x_ * 214013u + 2531011u;
    return static_cast<int>((x_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t x_;
};

}  // namespace kelv::test
