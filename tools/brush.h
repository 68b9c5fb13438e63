// The brush (pixel filter) base: the eight shared settings, the tip buffers and slots 15
// to 19. A brush is its tip's size and mask; the stroke is the rasterizer's.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"
#include "tools/brush_shape.h"
#include "tools/stroke_rasterizer.h"

namespace kelv {

class Brush : public PluginObject<IBitmapPixelFilter, BrushDescriptor, PluginKind::kBrush> {
 public:
  enum Setting : uint32_t {
    kWidth = 0,
    kHeight = 1,
    kOpacity = 2,
    kDensity = 3,
    kStep = 4,
    kLockSizes = 5,
    kRotation = 6,
    kHardness = 7,
  };

  Brush(IUnknown* outer, const BrushDescriptor& descriptor);
  ~Brush();

  HRESULT STDMETHODCALLTYPE GetBrushSize(int32_t size[2]) override;
  HRESULT STDMETHODCALLTYPE RenderBrush(int32_t width, int32_t height, Pixel64* out) override;
  HRESULT STDMETHODCALLTYPE BeginStroke(int32_t ignored) override;
  HRESULT STDMETHODCALLTYPE DrawStroke(IBitmapCanvas* canvas, int32_t path, RECT* out) override;
  HRESULT STDMETHODCALLTYPE EndStroke(int32_t ignored) override;

  // The settings as the tip uses them, each held to its range.
  TipParameters Tip() const;

 protected:
  // The tip's width and height in pixels.
  virtual TipSize GetSize(const TipParameters& tip) const = 0;
  // Writes the w x h tip into out.
  virtual void Render(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) const = 0;

  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  void ReleaseBuffers();
  // Makes both buffers hold size.width x size.height pixels; false when out of memory.
  bool EnsureBuffers(TipSize size);

  Pixel64* mask_ = nullptr;
  Pixel64* dab_ = nullptr;
  TipSize bufferSize_ = {0, 0};
  int32_t lastDabX_ = kNoDabYet;
  int32_t lastDabY_ = kNoDabYet;
};

// The settings rows both brushes declare (index order).
SettingRows BrushSettingRows();

}  // namespace kelv
