// The round brush (BMPRoundPF): a disc when width and height agree, else a turned
// ellipse.
#pragma once

#include "tools/brush.h"

namespace kelv {

class RoundBrush : public Brush {
 public:
  using Brush::Brush;

 protected:
  TipSize GetSize(const TipParameters& tip) const override;
  void Render(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) const override;
};

}  // namespace kelv
