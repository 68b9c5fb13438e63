// The color filter base: the common plug-in object with slot 15, Apply, and the
// plumbing every filter's Apply shares (region geometry, source requests, hand-back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "server/class_list.h"
#include "server/host_interfaces.h"
#include "server/plugin_object.h"
#include "server/tracked_allocator.h"

namespace kelv {

// One channel (0..65535) of a colour kept in four records red, green, blue, alpha. The
// first of the four names the host colour control that shows them (colourControl), the
// other three give 0.
constexpr SettingRow ColourChannelRow(uint32_t index, const char* name, const char* meaning,
                                      int32_t value, int32_t colourControl = 0,
                                      uint32_t flags = 0) {
  return {.index = index,
          .name = name,
          .meaning = meaning,
          .type = kSettingInteger,
          .value = static_cast<double>(value),
          .minimum = 0,
          .maximum = 65535,
          .continuous = 1,
          .flags = flags,
          .control = colourControl != 0 ? Control(kControlColor, colourControl) : SettingControl{}};
}

class ColorFilter
    : public PluginObject<IBitmapColorFilter, ColorFilterDescriptor, PluginKind::kColorFilter> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override {
    return E_NOTIMPL;
  }
};

// The number of records a filter class keeps: its rows' count, 0 for a filter without
// settings.
template <class Filter>
constexpr uint32_t SettingCountOfClass() {
  if constexpr (requires { Filter::kSettingCount; }) {
    return Filter::kSettingCount;
  } else {
    return 0;
  }
}

// A color filter's descriptor: every color filter handles still pictures and animations
// and shows the same bitmap in all six bitmap words.
constexpr ColorFilterDescriptor ColorFilterRow(uint32_t flags, uint32_t nameId, uint32_t dialogId,
                                               uint32_t bitmapId, uint32_t settingCount) {
  return ColorFilterDescriptor{flags,
                               3,
                               nameId,
                               dialogId,
                               {bitmapId, bitmapId, bitmapId, bitmapId, bitmapId, bitmapId},
                               settingCount,
                               nullptr};
}

// Defines the create function of the class list's row `word` (server/class_list.h): objects
// of filter class `cls` with the descriptor of these words and the class's setting count.
// Each filter states it once, in its own source file.
#define KELV_COLOR_FILTER(word, cls, flags, nameId, dialogId, bitmapId)                \
  HRESULT Create##word(IUnknown* outer, void** out) {                                  \
    static constexpr ColorFilterDescriptor kDescriptor =                               \
        ColorFilterRow(flags, nameId, dialogId, bitmapId, SettingCountOfClass<cls>()); \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                           \
  }

// ---------------------------------------------------------------------------------
// Apply plumbing
// ---------------------------------------------------------------------------------

// Frees a block of the tracked allocator; lets std::unique_ptr own tracked memory.
struct TrackedDeleter {
  void operator()(void* block) const { TrackedFree(block); }
};
template <class T>
using TrackedArray = std::unique_ptr<T[], TrackedDeleter>;

// Allocates count elements of T from the tracked allocator (uninitialised, or zeroed),
// null when the size overflows or the heap refuses.
template <class T>
TrackedArray<T> AllocateTracked(size_t count, bool zeroed = false) {
  if (count > SIZE_MAX / sizeof(T)) return TrackedArray<T>();
  void* block = zeroed ? TrackedCalloc(count, sizeof(T)) : TrackedAlloc(count * sizeof(T));
  return TrackedArray<T>(static_cast<T*>(block));
}

// The size of a region's rectangle, optionally grown by a border on every side. A
// rectangle whose right or bottom lies before its left or top is empty.
struct RegionGeometry {
  int32_t width = 0;  // of the region itself
  int32_t height = 0;
  int32_t border = 0;
  int64_t outerWidth = 0;   // width + 2 * border
  int64_t outerHeight = 0;  // height + 2 * border
  size_t pixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  size_t outerPixelCount() const {
    return static_cast<size_t>(outerWidth) * static_cast<size_t>(outerHeight);
  }
};

// Measures the region; false when the rectangle grown by the border leaves the 32-bit
// coordinate range (nothing such a rectangle describes can be allocated).
bool MeasureRegion(const FilterRegion& region, int32_t border, RegionGeometry* out);

// Asks the host for the pixels of the region's rectangle grown by `border` on every
// side, in `format`, into `buffer`. Returns the host's status.
HRESULT RequestPixels(IBitmapCanvas* host, const FilterRegion& region, int32_t border,
                      int32_t format, void* buffer);

// Sets the region's result code and hands the region back with it; returns the host's
// status.
HRESULT HandBack(IBitmapCanvas* host, FilterRegion* region, int32_t code);

// Checks the arguments every Apply needs: a host, a region and, for a non-empty
// rectangle, its buffer.
HRESULT CheckApplyArguments(IBitmapCanvas* host, const FilterRegion* region);

// How a per-pixel filter treats the host's statuses.
struct SourceRules {
  // A scratch buffer that cannot be allocated or a failing GetPixels returns E_FAIL
  // (invert, fade); otherwise an allocation failure returns E_OUTOFMEMORY and the
  // status of GetPixels is not looked at.
  bool strict = false;
  // Apply returns the status of PutPixels instead of 0.
  bool returnHandBackStatus = false;
};

// The common skeleton of Apply: reads the source pixels of the region's rectangle (grown
// by `border`) in the region's format into a scratch buffer of Pixel64, lets
// kernel(source, region pixels, geometry) compute the result, frees the scratch buffer
// and hands the region back with `code`.
template <class Kernel>
HRESULT ApplyWithSource(IBitmapCanvas* host, FilterRegion* region, int32_t code, int32_t border,
                        SourceRules rules, Kernel&& kernel) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, border, &geometry)) return rules.strict ? E_FAIL : E_OUTOFMEMORY;
  {
    TrackedArray<Pixel64> source = AllocateTracked<Pixel64>(geometry.outerPixelCount());
    if (!source) return rules.strict ? E_FAIL : E_OUTOFMEMORY;
    HRESULT read = RequestPixels(host, *region, border, region->format, source.get());
    if (rules.strict && FAILED(read)) return E_FAIL;
    kernel(static_cast<const Pixel64*>(source.get()), region->pixels, geometry);
  }
  HRESULT put = HandBack(host, region, code);
  return rules.returnHandBackStatus ? put : S_OK;
}

// True when every one of count pixels has coverage (alpha) 65535.
bool FullyCovered(const Pixel64* pixels, size_t count);

// ApplyWithSource for a kernel that, on a fully covered region, needs nothing of the
// region's pixels but the source: there the source is read into the region's buffer and
// `inPlace(pixels, geometry)` works on it. The scratch buffer is still allocated first
// (and left untouched), so the same regions fail alike. Strict rules always read into
// the scratch buffer: a read that fails must leave the region's buffer as it was.
template <class Kernel, class InPlaceKernel>
HRESULT ApplyWithSource(IBitmapCanvas* host, FilterRegion* region, int32_t code, int32_t border,
                        SourceRules rules, Kernel&& kernel, InPlaceKernel&& inPlace) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, border, &geometry)) return rules.strict ? E_FAIL : E_OUTOFMEMORY;
  {
    TrackedArray<Pixel64> source = AllocateTracked<Pixel64>(geometry.outerPixelCount());
    if (!source) return rules.strict ? E_FAIL : E_OUTOFMEMORY;
    if (!rules.strict && border == 0 && FullyCovered(region->pixels, geometry.pixelCount())) {
      source.reset();
      RequestPixels(host, *region, 0, region->format, region->pixels);
      inPlace(region->pixels, geometry);
    } else {
      HRESULT read = RequestPixels(host, *region, border, region->format, source.get());
      if (rules.strict && FAILED(read)) return E_FAIL;
      kernel(static_cast<const Pixel64*>(source.get()), region->pixels, geometry);
    }
  }
  HRESULT put = HandBack(host, region, code);
  return rules.returnHandBackStatus ? put : S_OK;
}

// x * y / 65535 for two channel values, rounded down, in 32 bits.
constexpr uint32_t MulDiv65535(uint32_t x, uint32_t y) {
  return x * y / 65535u;
}

}  // namespace kelv
