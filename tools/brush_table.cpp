// The two brush shapes: descriptors and create functions.
#include "server/class_list.h"
#include "tools/rectangle_brush.h"
#include "tools/round_brush.h"

namespace kelv {

// word, class, name string, bitmap. Both share page 112 and eight settings.
#define KELV_BRUSHES(X)              \
  X(BMPRoundPF, RoundBrush, 17, 141) \
  X(BMPRectanglePF, RectangleBrush, 62, 142)

#define KELV_DEFINE(word, cls, nameId, bitmapId)                                          \
  HRESULT Create##word(IUnknown* outer, void** out) {                                     \
    static constexpr BrushDescriptor kDescriptor = {kCategoryPixelFilter, 3, nameId, 112, \
                                                    {bitmapId, bitmapId}, 8, nullptr};    \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                              \
  }
KELV_BRUSHES(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
