// The registered color filters: descriptors and create functions, one row each.
#include "colorfilters/brightness_contrast.h"
#include "colorfilters/color_filter.h"
#include "colorfilters/colorize.h"
#include "colorfilters/dilate_erode.h"
#include "colorfilters/drop_shadow.h"
#include "colorfilters/elliptical_gradient.h"
#include "colorfilters/emboss.h"
#include "colorfilters/fade.h"
#include "colorfilters/flip.h"
#include "colorfilters/gamma_correction.h"
#include "colorfilters/gaussian_blur.h"
#include "colorfilters/grayscale.h"
#include "colorfilters/invert.h"
#include "colorfilters/linear_gradient.h"
#include "colorfilters/mirror.h"
#include "colorfilters/move.h"
#include "colorfilters/random_noise.h"
#include "colorfilters/rotate.h"
#include "colorfilters/sharpen.h"
#include "colorfilters/size.h"
#include "colorfilters/smudge.h"
#include "colorfilters/solid_color.h"
#include "server/class_list.h"

namespace kelv {
namespace {

// Every color filter handles still pictures and animations and shows the same bitmap
// in all six bitmap words.
constexpr ColorFilterDescriptor Row(uint32_t flags, uint32_t nameId, uint32_t dialogId,
                                    uint32_t bitmapId, uint32_t settingCount) {
  return ColorFilterDescriptor{flags,
                               3,
                               nameId,
                               dialogId,
                               {bitmapId, bitmapId, bitmapId, bitmapId, bitmapId, bitmapId},
                               settingCount,
                               nullptr};
}

}  // namespace

// word, class, flags, name string, dialog, bitmap, settings
#define KELV_COLOR_FILTERS(X)                                        \
  X(BMPDrawCF, SolidColorFilter, 0x3000, 29, 151, 0, 0)              \
  X(BMPSharpenCF, SharpenFilter, 0xB000, 78, 118, 151, 1)            \
  X(BMPSmudgeCF, SmudgeFilter, 0xA000, 30, 119, 140, 1)              \
  X(BMPGaussianBlurCF, GaussianBlurFilter, 0xA000, 140, 146, 165, 1) \
  X(BMPEmbossCF, EmbossFilter, 0xB000, 42, 117, 136, 3)              \
  X(BMPColorizeCF, ColorizeFilter, 0x23000, 81, 121, 150, 4)         \
  X(BMPBrConCF, BrightnessContrastFilter, 0x23000, 60, 114, 135, 2)  \
  X(BMPGrayScaleCF, GrayscaleFilter, 0x23000, 53, 125, 138, 1)       \
  X(BMPGammaCF, GammaCorrectionFilter, 0x23000, 79, 120, 152, 4)     \
  X(BMPDilateCF, DilateFilter, 0xB000, 82, 151, 147, 0)              \
  X(BMPErodeCF, ErodeFilter, 0xB000, 83, 151, 148, 0)                \
  X(BMPFadeCF, FadeFilter, 0x22000, 141, 147, 166, 6)                \
  X(BMPInvertCF, InvertFilter, 0x22000, 142, 148, 167, 1)            \
  X(BMPFlipCF, FlipFilter, 0x10000, 85, 151, 154, 0)                 \
  X(BMPMirrorCF, MirrorFilter, 0x10000, 91, 151, 157, 0)             \
  X(BMPShadowCF, DropShadowFilter, 0x4000, 63, 116, 164, 7)          \
  X(BMPMoveCF, MoveFilter, 0x10000, 59, 113, 139, 7)                 \
  X(BMPSizeCF, SizeFilter, 0x10000, 90, 123, 159, 8)                 \
  X(BMPRotateCF, RotateFilter, 0x10000, 88, 124, 158, 7)             \
  X(BMPNoiseCF, RandomNoiseFilter, 0x7000, 103, 135, 163, 2)         \
  X(BMPLinearGradCF, LinearGradientFilter, 0x6000, 52, 128, 137, 68) \
  X(BMPEllipticalGradCF, EllipticalGradientFilter, 0x6000, 99, 132, 162, 71)

#define KELV_DEFINE(word, cls, flags, nameId, dialogId, bitmapId, count) \
  HRESULT Create##word(IUnknown* outer, void** out) {                    \
    static constexpr ColorFilterDescriptor kDescriptor =                 \
        Row(flags, nameId, dialogId, bitmapId, count);                   \
    return CreatePluginObject<cls>(outer, out, kDescriptor);             \
  }
KELV_COLOR_FILTERS(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
