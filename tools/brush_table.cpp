// The two brush shapes: descriptors and create functions.
#include "server/class_list.h"
#include "tools/brush.h"

namespace kelv {

// word, class, name string, bitmap. Both share page 112 and eight settings.
#define KELV_BRUSHES(X)         \
  X(BMPRoundPF, Brush, 17, 141) \
  X(BMPRectanglePF, Brush, 62, 142)

#define KELV_DEFINE(word, cls, nameId, bitmapId)                                          \
  HRESULT Create##word(IUnknown* outer, void** out) {                                     \
    static constexpr BrushDescriptor kDescriptor = {kCategoryPixelFilter, 3, nameId, 112, \
                                                    {bitmapId, bitmapId}, 8, nullptr};    \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                              \
  }
KELV_BRUSHES(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
