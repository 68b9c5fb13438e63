// The paint tool (BMPDrawPaint: "Paint", "Magic Wand Selection"): flood-fills the region
// around the clicked pixel whose colours lie within a tolerance of the clicked colour or,
// adaptive, of each pixel's already filled neighbour, and composites it as a mask in
// 70 x 70 blocks. Pixels are read through a small window that follows the test position.
#pragma once

#include <cstdint>

#include "tools/tool.h"
#include "ui/option_page.h"

namespace kelv {

// The distance the fill compares: both pixels premultiplied (each colour channel times
// alpha >> 16 unless the alpha is 65535), the sum of the four channels' differences.
Pixel64 PremultiplyForFill(Pixel64 p);
uint32_t FillDistance(Pixel64 a, Pixel64 b);

class PaintTool : public Tool {
 public:
  enum Setting : uint32_t { kSeedX = 0, kSeedY = 1, kTolerance = 2, kAdaptive = 3 };

  PaintTool(IUnknown* outer, const ToolDescriptor& descriptor);

  HRESULT STDMETHODCALLTYPE UpdateStatus(ICanvasServices* services, IToolSite* site,
                                         const int32_t point[2], const int32_t point2[2],
                                         int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t point2[2], int32_t flags) override;
  // The flood fill from the seed in settings 0 and 1.
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  // A zero-length segment at the point as the rubber band.
  void ShowPoint(IBitmapCanvas* canvas, IToolSite* site);
};

// Dialog 127: the tolerance slider in percent, the adaptive box.
class PaintPage final : public OptionPage {
 public:
  explicit PaintPage(const PageRequest& request);

 protected:
  void InitControls() override;
  // A page made after a fill shows the tool's tolerance and mode.
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  const SettingValue* own_;  // the plug-in's array
};

}  // namespace kelv
