// The rectangular brush (BMPRectanglePF): a turned rectangle.
#pragma once

#include "tools/brush.h"

namespace kelv {

class RectangleBrush : public Brush {
 public:
  using Brush::Brush;

 protected:
  TipSize GetSize(const TipParameters& tip) const override;
  void Render(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) const override;
};

}  // namespace kelv
