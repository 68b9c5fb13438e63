// The transitions: descriptors and create functions, one row each.
#include "server/class_list.h"
#include "transitions/clock.h"
#include "transitions/dissolve.h"
#include "transitions/fade.h"
#include "transitions/mosaic.h"
#include "transitions/slats.h"
#include "transitions/slide.h"
#include "transitions/wave.h"
#include "transitions/wipe.h"

namespace kelv {

// word, class, name string, dialog, settings
#define KELV_TRANSITIONS(X)                       \
  X(TRNFade, FadeTransition, 40, 151, 0)          \
  X(TRNSlide, SlideTransition, 61, 115, 2)        \
  X(TRNWave, WaveTransition, 43, 110, 4)          \
  X(TRNDissolve, DissolveTransition, 135, 140, 2) \
  X(TRNMosaic, MosaicTransition, 136, 141, 2)     \
  X(TRNWipe, WipeTransition, 137, 142, 2)         \
  X(TRNSlats, SlatsTransition, 138, 143, 3)       \
  X(TRNClock, ClockTransition, 139, 144, 3)

// Transitions have no bitmaps: words 4 and 5 are 0.
#define KELV_DEFINE(word, cls, nameId, dialogId, count)                    \
  HRESULT Create##word(IUnknown* outer, void** out) {                      \
    static constexpr EffectDescriptor kDescriptor = {                      \
        kCategoryTransition, 3, nameId, dialogId, {0, 0}, count, nullptr}; \
    return CreatePluginObject<cls>(outer, out, kDescriptor);               \
  }
// Expands the table into one create function per row, CreateTRNFade to CreateTRNClock, each with
// its own constant descriptor that lives as long as the module. A new transition needs its header
// included above and one row in the table. The last number follows the class's setting rows, for
// example 3 for slats and 4 for wave, and the one before it is the dialog its rows are written
// for.
KELV_TRANSITIONS(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
