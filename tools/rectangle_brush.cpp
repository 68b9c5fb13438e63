// The rectangular brush.
#include "tools/rectangle_brush.h"

namespace kelv {

// Provides a turned rectangle as a brush tip, leaving its measuring and drawing to two helpers.
TipSize RectangleBrush::GetSize(const TipParameters& tip) const {
  return RotatedTipSize(tip);
}

void RectangleBrush::Render(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) const {
  RenderRectangleTip(tip, w, h, out);
}

}  // namespace kelv
