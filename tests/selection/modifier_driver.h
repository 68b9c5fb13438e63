// Selection modifiers created from the module's class table and run over a host
// selection, with references written from the documented formulas. Masks are read and
// compared through the selection interface, so the tests hold in whatever row order the
// host keeps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "host/selection.h"
#include "server/class_list.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "support/setting_records.h"

namespace kelv::test {

using CreateFunction = HRESULT (*)(IUnknown*, void**);

// A modifier object of the module (its internal create function).
class Modifier {
 public:
  explicit Modifier(CreateFunction create) {
    host::ComPtr<IUnknown> object;
    EXPECT_EQ(create(nullptr, object.put_void()), S_OK);
    if (object) {
      EXPECT_EQ(object.As(IID_IBitmapEffect, modifier_), S_OK);
    }
  }
  explicit operator bool() const { return static_cast<bool>(modifier_); }
  ISelectionModifier* operator->() const { return modifier_.get(); }
  HRESULT SetAmount(int32_t amount, int32_t maximum = 100) {
    const SettingValue record = IntegerRecord(amount, 0, maximum);
    return modifier_->SetSettings(&record, 1, FALSE);
  }

 private:
  host::ComPtr<ISelectionModifier> modifier_;
};

// Coverage in the selection interface's coordinates, row-major.
struct Mask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> values;
  uint8_t at(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return values[static_cast<size_t>(y) * width + x];
  }
  uint8_t& at(int64_t x, int64_t y) { return values[static_cast<size_t>(y) * width + x]; }
};

inline Mask ReadMask(host::Selection& selection) {
  Mask mask{selection.width(), selection.height(), {}};
  std::vector<Pixel32> pixels(static_cast<size_t>(mask.width) * mask.height);
  PixelRequest request{0, 0, mask.width, mask.height, kPixelFormat32, pixels.data()};
  EXPECT_EQ(selection.GetMask(&request), S_OK);
  for (const Pixel32& p : pixels) mask.values.push_back(p.alpha);
  return mask;
}

inline ::testing::AssertionResult SameMask(const Mask& got, const Mask& want) {
  size_t differ = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < want.height; ++y) {
    for (int32_t x = 0; x < want.width; ++x) {
      if (got.at(x, y) == want.at(x, y)) continue;
      if (differ++ == 0) {
        first << "first at (" << x << ", " << y << "): " << int{got.at(x, y)} << " instead of "
              << int{want.at(x, y)};
      }
    }
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " values differ; " << first.str();
}

// The disc of radius r, from its definition: (i, j) inside when sqrt(i^2 + j^2) - 0.1 < r.
inline bool InDisc(int32_t i, int32_t j, int32_t r) {
  return std::sqrt(double(i) * i + double(j) * j) - 0.1 < r;
}

// Grey-scale dilation (largest value under the disc) or erosion (smallest), with 0
// beyond the mask.
inline Mask Morph(const Mask& in, int32_t r, bool dilate) {
  Mask out = in;
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t x = 0; x < in.width; ++x) {
      int v = dilate ? 0 : 255;
      for (int32_t i = -r; i <= r; ++i) {
        for (int32_t j = -r; j <= r; ++j) {
          if (!InDisc(i, j, r)) continue;
          const int m = in.at(x + j, y + i);
          v = dilate ? std::max(v, m) : std::min(v, m);
        }
      }
      out.at(x, y) = static_cast<uint8_t>(v);
    }
  }
  return out;
}

// The feather from its steps: the kernel K[i] = trunc(255 exp(-((i - G) 1.3 / G)^2)), G =
// (2r + 1) / 2; a horizontal pass over the rows of the bounds grown by 2r (truncated to
// bytes), a vertical pass into the bounds grown by r, which replaces the mask there.
inline Mask Feather(const Mask& in, const RECT& bounds, int32_t r) {
  const int32_t n = 2 * r + 1;
  const double G = n * 0.5;
  std::vector<int64_t> K(n);
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    K[i] = static_cast<int64_t>(255 * std::exp(-std::pow((i - G) * 1.3 / G, 2)));
    sum += K[i];
  }
  const int64_t ol = bounds.left - 2 * r, ot = bounds.top - 2 * r;
  const int64_t iw = bounds.right - bounds.left + 2 * r, ih = bounds.bottom - bounds.top + 2 * r;
  const int64_t oh = ih + 2 * r;
  std::vector<std::vector<int64_t>> across(oh, std::vector<int64_t>(iw));
  for (int64_t j = 0; j < oh; ++j) {
    for (int64_t k = 0; k < iw; ++k) {
      int64_t total = 0;
      for (int32_t l = 0; l < n; ++l) total += K[l] * in.at(ol + k + l, ot + j);
      across[j][k] = total / sum;
    }
  }
  Mask out = in;
  for (int64_t k = 0; k < ih; ++k) {
    for (int64_t g = 0; g < iw; ++g) {
      int64_t total = 0;
      for (int32_t l = 0; l < n; ++l) total += K[l] * across[k + l][g];
      const int64_t x = bounds.left - r + g, y = bounds.top - r + k;
      if (x >= 0 && y >= 0 && x < in.width && y < in.height) {
        out.at(x, y) = static_cast<uint8_t>(total / sum);
      }
    }
  }
  return out;
}

}  // namespace kelv::test
