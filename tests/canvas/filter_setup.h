// What the host-side tests of flip, mirror, drop shadow, the gradients and the geometric
// filters share: the module's real filters set up as kelvane apply sets them up, test
// pictures, and plain per-pixel references of what the host must end up with.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apply_driver.h"
#include "host/canvas.h"
#include "host/canvas_frame.h"
#include "host/plugin_catalog.h"
#include "host/setting_text.h"

namespace kelv::host::module_filters {

inline bool Same(const Pixel64& a, const Pixel64& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline std::string Text(const Pixel64& p) {
  return "{" + std::to_string(p.blue) + "," + std::to_string(p.green) + "," +
         std::to_string(p.red) + "," + std::to_string(p.alpha) + "}";
}

// The first pixel where two images differ, or success.
inline testing::AssertionResult SameImage(const Image& actual, const Image& expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                       << " != " << expected.width << "x" << expected.height;
  }
  for (int32_t y = 0; y < actual.height; ++y) {
    for (int32_t x = 0; x < actual.width; ++x) {
      if (!Same(actual.at(x, y), expected.at(x, y))) {
        return testing::AssertionFailure()
               << "at " << x << "," << y << ": " << Text(actual.at(x, y))
               << " != " << Text(expected.at(x, y));
      }
    }
  }
  return testing::AssertionSuccess();
}

// An opaque picture whose channels all differ from pixel to pixel; with eightBit its
// channels are widened 8-bit values (what a PNG round trip keeps).
inline Image Picture(int32_t width, int32_t height, bool eightBit = false) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t b = static_cast<uint32_t>(x * 2311 + y * 977) % 65536;
      uint32_t g = static_cast<uint32_t>(x * 613 + y * 3001 + 5000) % 65536;
      uint32_t r = static_cast<uint32_t>((x + 3) * (y + 7) * 131) % 65536;
      if (eightBit) b = Widen(Narrow(b)), g = Widen(Narrow(g)), r = Widen(Narrow(r));
      image.at(x, y) = Pixel64{static_cast<uint16_t>(b), static_cast<uint16_t>(g),
                               static_cast<uint16_t>(r), 65535};
    }
  }
  return image;
}

// A filter of the module ready for the driver: its page's settings with changes made
// the way kelvane apply makes them (--set, --fill, --band), and a job that uses them.
// Not copyable: the job points at the settings.
struct FilterSetup {
  FilterSetup() = default;
  FilterSetup(const FilterSetup&) = delete;
  FilterSetup& operator=(const FilterSetup&) = delete;

  PluginDescription plugin;
  ColorFilterJob job;
  SettingList settings;
  SettingsLayout layout;
};

struct Changes {
  std::vector<std::string> set = {};
  const char* fill = nullptr;
  std::vector<std::string> bands = {};
};

// Registers the module (each test process starts with an empty registry) and sets up
// the filter named by its ProgID word.
inline testing::AssertionResult Prepare(const std::string& word, const Changes& changes,
                                        FilterSetup& out) {
  Status status = RegisterModule(KELV_MODULE_PATH);
  if (status.ok) status = FindPlugin(word, out.plugin);
  if (!status.ok) return testing::AssertionFailure() << word << ": " << status.message;
  out.job.clsid = out.plugin.registration.clsid;
  out.job.create = RegisteredFilterFactory(out.job.clsid);
  ComPtr<IBitmapColorFilter> probe;
  if (FAILED(out.job.create(probe))) return testing::AssertionFailure() << word << ": no object";
  bool readable = false;
  status = ReadFilterSettings(probe.get(), out.settings, readable, &out.layout);
  if (!status.ok || !readable) {
    return testing::AssertionFailure() << word << ": settings unreadable " << status.message;
  }
  SettingChanges all;
  all.set = changes.set;
  if (changes.fill) all.fill = changes.fill;
  all.bands = changes.bands;
  std::string error;
  if (!ApplySettingChanges(out.settings, SettingGuide::Of(probe.get()), out.layout.fills, all,
                           error)) {
    return testing::AssertionFailure() << word << ": " << error;
  }
  if (!out.settings.empty()) out.job.settings = &out.settings;
  return testing::AssertionSuccess();
}

// ---- references -------------------------------------------------------------------------

// The drop shadow the host must show: the selection's coverage blurred with the
// filter's kernel (radius o), moved by (dx, dy) in bitmap terms (right and down), hidden
// where the selection covers the pixel it falls on, and laid over the picture.
inline Image ShadowReference(const Image& source, const Selection& selection, int32_t dx,
                             int32_t dy, int32_t o, Pixel64 colour) {
  const int32_t n = 2 * o + 1;
  std::vector<uint64_t> taps(static_cast<size_t>(n));
  uint64_t tapSum = 0;
  const double g = n * 0.5;
  for (int32_t i = 0; i < n; ++i) {
    const double t = (i - g) * 1.3 / g;
    taps[static_cast<size_t>(i)] = static_cast<uint64_t>(255.0 * std::exp(-(t * t)));
    tapSum += taps[static_cast<size_t>(i)];
  }
  // Worked in the canvas frame the filter sees: y counts upward from the bottom row, so
  // (dx, dy) and the blur's uneven taps run that way.
  auto raw = [&](int32_t x, int32_t y) {
    return uint64_t{selection.at(x, FlipRow(y, selection.height()))};
  };
  auto across = [&](int32_t x, int32_t y) {
    uint64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += taps[static_cast<size_t>(i)] * raw(x - o + i, y);
    return sum / tapSum;
  };
  auto blurred = [&](int32_t x, int32_t y) {
    uint64_t sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += taps[static_cast<size_t>(k)] * across(x, y - o + k);
    return sum / tapSum;
  };
  Image out = source;
  for (int32_t y = 0; y < source.height; ++y) {
    for (int32_t x = 0; x < source.width; ++x) {
      const uint64_t b = blurred(x - dx, y - dy);
      const uint64_t q = raw(x, y);
      if (b == 0 || q == 255) continue;
      const uint32_t alpha = static_cast<uint32_t>(((255 - q) * b * colour.alpha) >> 16);
      const int32_t row = FlipRow(y, source.height);
      out.at(x, row) = PaintOver(source.at(x, row), colour, alpha, 65535 - alpha);
    }
  }
  return out;
}

// Flip (rows) or mirror (columns) about the selection's bounds, blended by the coverage
// as the filters blend, all four channels.
inline Image FlipReference(const Image& source, const Selection& selection, bool rows) {
  const RECT bounds = selection.Bounds();
  Image out = source;
  for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
    for (int32_t x = bounds.left; x < bounds.right; ++x) {
      const uint32_t m = Widen(selection.at(x, y));
      if (m == 0) continue;
      const Pixel64& p = source.at(x, y);
      const Pixel64& e = rows ? source.at(x, bounds.top + bounds.bottom - 1 - y)
                              : source.at(bounds.left + bounds.right - 1 - x, y);
      auto mix = [m](uint32_t a, uint32_t b) {
        return static_cast<uint16_t>((a * (65535 - m) + b * m) / 65535);
      };
      out.at(x, y) = Pixel64{mix(p.blue, e.blue), mix(p.green, e.green), mix(p.red, e.red),
                             mix(p.alpha, e.alpha)};
    }
  }
  return out;
}

}  // namespace kelv::host::module_filters
