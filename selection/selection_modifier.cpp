// The selection modifier base and the disc morphology of expand and contract.
#include "selection/selection_modifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/module.h"

namespace kelv {

int32_t ModifierLimit(uint32_t SettingsBlock::*limit) {
  const ModuleObject* module = Module();
  const uint32_t stored = module && module->settings ? module->settings->*limit : 100;
  return static_cast<int32_t>(std::min(stored, kMaxModifierAmount));
}

SelectionModifier::SelectionModifier(IUnknown* outer, const EffectDescriptor& descriptor,
                                     int32_t fieldId, uint32_t SettingsBlock::*limit)
    : PluginObject(outer, descriptor) {
  const int32_t maximum = ModifierLimit(limit);
  const int32_t initial = std::min(15, maximum);
  SettingRow& row = amountRow_[0];
  row.index = kAmount;
  row.name = "amount";
  row.meaning = "how far the edge moves, in pixels";
  row.type = kSettingInteger;
  row.value = initial;
  row.minimum = 0;
  row.maximum = maximum;
  row.continuous = 1;
  row.flags = kRowStoredByControl | kRowIntegerField;
  row.unit = "px";
  row.control = WithRange(Field(fieldId, 0, 1, 5), 0, maximum, initial);
  DeclareSettings(amountRow_);
}

bool MaskRect::Fits() const {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  return left >= kLow && top >= kLow && right <= kHigh && bottom <= kHigh;
}

std::vector<uint8_t> MakeDisc(int32_t r) {
  const int32_t n = 2 * r + 1;
  std::vector<uint8_t> disc(static_cast<size_t>(n) * n);
  for (int32_t i = -r; i <= r; ++i) {
    for (int32_t j = -r; j <= r; ++j) {
      const bool inside =
          std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j) - 0.1 < r;
      disc[static_cast<size_t>(i + r) * n + (j + r)] = inside ? 255 : 0;
    }
  }
  return disc;
}

namespace {

// The half-width of each disc row: row i holds the entries j = -half[i] .. half[i] (the
// circle's rows are contiguous and symmetric).
std::vector<int32_t> DiscRowHalfWidths(const std::vector<uint8_t>& disc, int32_t r) {
  const int32_t n = 2 * r + 1;
  std::vector<int32_t> half(n, -1);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = r; j < n; ++j) {
      if (disc[static_cast<size_t>(i) * n + j] == 0) break;
      half[i] = j - r;
    }
  }
  return half;
}

// Running extremes over blocks of `width` values from the row's start: prefix[x] over
// the block's start .. x, suffix[x] over x .. the block's end.
void RunningExtremes(const uint8_t* row, int64_t count, int32_t width, bool largest,
                     uint8_t* prefix, uint8_t* suffix) {
  auto pick = [largest](uint8_t a, uint8_t b) { return largest ? std::max(a, b) : std::min(a, b); };
  for (int64_t x = 0; x < count; ++x) {
    prefix[x] = x % width == 0 ? row[x] : pick(prefix[x - 1], row[x]);
  }
  for (int64_t x = count - 1; x >= 0; --x) {
    suffix[x] = (x + 1) % width == 0 || x == count - 1 ? row[x] : pick(suffix[x + 1], row[x]);
  }
}

}  // namespace

HRESULT MorphSelection(ISelectionMask* selection, int32_t r, bool dilate) {
  if (!selection) return E_POINTER;
  RECT bounds;
  if (HRESULT hr = selection->GetBounds(&bounds); FAILED(hr)) return hr;
  const MaskRect area =
      MaskRect{bounds.left, bounds.top, bounds.right, bounds.bottom}.Grown(2 * int64_t{r});
  if (!area.Fits() || area.width() < 0 || area.height() < 0) return E_INVALIDARG;
  const int64_t W = area.width();
  const int64_t H = area.height();
  TrackedBuffer<Pixel32> row(static_cast<size_t>(W) + 1);
  TrackedBuffer<uint8_t> mask(static_cast<size_t>(W) * static_cast<size_t>(H) + 1);
  if (!row || !mask) return E_OUTOFMEMORY;
  const auto left = static_cast<int32_t>(area.left);
  const auto right = static_cast<int32_t>(area.right);
  for (int64_t y = 0; y < H; ++y) {
    const auto top = static_cast<int32_t>(area.top + y);
    PixelRequest request{left, top, right, top + 1, kPixelFormat32, row.get()};
    selection->GetMask(&request);
    uint8_t* out = mask.get() + y * W;
    for (int64_t x = 0; x < W; ++x) out[x] = row[x].alpha;
  }
  const std::vector<uint8_t> disc = MakeDisc(r);
  const std::vector<int32_t> half = DiscRowHalfWidths(disc, r);
  // The largest (expand) or smallest (contract) value under the disc is that of its rows'
  // windows; each window's extreme comes from running extremes over blocks of its width,
  // so the cost per pixel grows with the disc's height rather than its area. Entries
  // outside the disc give 0 (AND) to the largest value and 255 (OR) to the smallest, so
  // only the disc's own entries count.
  const uint8_t identity = dilate ? 0 : 255;
  std::vector<uint8_t> result(static_cast<size_t>(W)), prefix(result.size()), suffix(result.size());
  for (int64_t y = r; y < H - r; ++y) {
    std::fill(result.begin(), result.end(), identity);
    for (int32_t i = -r; i <= r; ++i) {
      const int32_t h = half[i + r];
      if (h < 0) continue;
      RunningExtremes(mask.get() + (y + i) * W, W, 2 * h + 1, dilate, prefix.data(), suffix.data());
      for (int64_t x = r; x < W - r; ++x) {
        // The window x - h .. x + h: the suffix of its first block and the prefix of its
        // last (one block when it starts a block).
        const uint8_t a = suffix[x - h], b = prefix[x + h];
        const uint8_t v = dilate ? std::max(a, b) : std::min(a, b);
        result[x] = dilate ? std::max(result[x], v) : std::min(result[x], v);
      }
    }
    for (int64_t x = 0; x < r; ++x) row[x].alpha = 0;
    for (int64_t x = W - r; x < W; ++x) row[x].alpha = 0;
    for (int64_t x = r; x < W - r; ++x) row[x].alpha = result[x];
    const auto top = static_cast<int32_t>(area.top + y);
    PixelRequest request{left, top, right, top + 1, kPixelFormat32, row.get()};
    selection->PutMask(&request, 1000);
  }
  return S_OK;
}

}  // namespace kelv
