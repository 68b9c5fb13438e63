// The round brush.
#include "tools/round_brush.h"

namespace kelv {

// A disc (width = height) keeps its box whatever the rotation.
TipSize RoundBrush::GetSize(const TipParameters& tip) const {
  return RoundTipSize(tip);
}

void RoundBrush::Render(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) const {
  RenderRoundTip(tip, w, h, out);
}

}  // namespace kelv
