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
#include "resources/resource_ids.h"
#include "server/class_list.h"

namespace kelv {
namespace {

// Every color filter handles still pictures and animations and shows the same bitmap
// in all six bitmap words.
constexpr ColorFilterDescriptor Row(uint32_t flags, uint32_t nameId, uint32_t dialogId,
                                    uint32_t bitmapId, uint32_t settingCount) {
  // The fields are filled by position, so this order must follow the member order of
  // ColorFilterDescriptor. The name, dialog and bitmap ids are all plain uint32_t, so two of them
  // swapped here or in a table row would still compile and give the filter the wrong resource. The
  // one bitmap id is repeated for all six words; kNoBitmap therefore makes all six 0. Being
  // constexpr, the function lets each descriptor be built at compile time.
  return ColorFilterDescriptor{flags,
                               3,
                               nameId,
                               dialogId,
                               {bitmapId, bitmapId, bitmapId, bitmapId, bitmapId, bitmapId},
                               settingCount,
                               nullptr};
}

// The solid color filter has no toolbar bitmap.
constexpr uint32_t kNoBitmap = 0;

}  // namespace

// word, class, flags, name string, dialog, bitmap, settings
#define KELV_COLOR_FILTERS(X)                                                                      \
  X(BMPDrawCF, SolidColorFilter, 0x3000, IDS_CF_SOLID_COLOR, IDD_NO_SETTINGS, kNoBitmap, 0)        \
  X(BMPSharpenCF, SharpenFilter, 0xB000, IDS_CF_SHARPEN, IDD_SHARPEN, IDB_CF_SHARPEN,              \
    SharpenFilter::kSettingCount)                                                                  \
  X(BMPSmudgeCF, SmudgeFilter, 0xA000, IDS_CF_SMUDGE, IDD_SMUDGE, IDB_CF_SMUDGE,                   \
    SmudgeFilter::kSettingCount)                                                                   \
  X(BMPGaussianBlurCF, GaussianBlurFilter, 0xA000, IDS_CF_GAUSSIAN_BLUR, IDD_GAUSSIAN_BLUR,        \
    IDB_CF_GAUSSIAN_BLUR, GaussianBlurFilter::kSettingCount)                                       \
  X(BMPEmbossCF, EmbossFilter, 0xB000, IDS_CF_EMBOSS, IDD_EMBOSS, IDB_CF_EMBOSS,                   \
    EmbossFilter::kSettingCount)                                                                   \
  X(BMPColorizeCF, ColorizeFilter, 0x23000, IDS_CF_COLORIZE, IDD_COLORIZE, IDB_CF_COLORIZE,        \
    ColorizeFilter::kSettingCount)                                                                 \
  X(BMPBrConCF, BrightnessContrastFilter, 0x23000, IDS_CF_BRIGHTNESS_CONTRAST,                     \
    IDD_BRIGHTNESS_CONTRAST, IDB_CF_BRIGHTNESS_CONTRAST, BrightnessContrastFilter::kSettingCount)  \
  X(BMPGrayScaleCF, GrayscaleFilter, 0x23000, IDS_CF_GRAYSCALE, IDD_GRAYSCALE, IDB_CF_GRAYSCALE,   \
    GrayscaleFilter::kSettingCount)                                                                \
  X(BMPGammaCF, GammaCorrectionFilter, 0x23000, IDS_CF_GAMMA, IDD_GAMMA, IDB_CF_GAMMA,             \
    GammaCorrectionFilter::kSettingCount)                                                          \
  X(BMPDilateCF, DilateFilter, 0xB000, IDS_CF_DILATE, IDD_NO_SETTINGS, IDB_CF_DILATE, 0)           \
  X(BMPErodeCF, ErodeFilter, 0xB000, IDS_CF_ERODE, IDD_NO_SETTINGS, IDB_CF_ERODE, 0)               \
  X(BMPFadeCF, FadeFilter, 0x22000, IDS_CF_FADE, IDD_FADE, IDB_CF_FADE, FadeFilter::kSettingCount) \
  X(BMPInvertCF, InvertFilter, 0x22000, IDS_CF_INVERT, IDD_INVERT, IDB_CF_INVERT,                  \
    InvertFilter::kSettingCount)                                                                   \
  X(BMPFlipCF, FlipFilter, 0x10000, IDS_CF_FLIP, IDD_NO_SETTINGS, IDB_CF_FLIP, 0)                  \
  X(BMPMirrorCF, MirrorFilter, 0x10000, IDS_CF_MIRROR, IDD_NO_SETTINGS, IDB_CF_MIRROR, 0)          \
  X(BMPShadowCF, DropShadowFilter, 0x4000, IDS_CF_DROP_SHADOW, IDD_DROP_SHADOW,                    \
    IDB_CF_DROP_SHADOW, DropShadowFilter::kSettingCount)                                           \
  X(BMPMoveCF, MoveFilter, 0x10000, IDS_CF_MOVE, IDD_MOVE, IDB_CF_MOVE, MoveFilter::kSettingCount) \
  X(BMPSizeCF, SizeFilter, 0x10000, IDS_CF_SIZE, IDD_SIZE, IDB_CF_SIZE, SizeFilter::kSettingCount) \
  X(BMPRotateCF, RotateFilter, 0x10000, IDS_CF_ROTATE, IDD_ROTATE, IDB_CF_ROTATE,                  \
    RotateFilter::kSettingCount)                                                                   \
  X(BMPNoiseCF, RandomNoiseFilter, 0x7000, IDS_CF_NOISE, IDD_NOISE, IDB_CF_NOISE,                  \
    RandomNoiseFilter::kSettingCount)                                                              \
  X(BMPLinearGradCF, LinearGradientFilter, 0x6000, IDS_CF_LINEAR_GRADIENT, IDD_LINEAR_GRADIENT,    \
    IDB_CF_LINEAR_GRADIENT, LinearGradientFilter::kSettingCount)                                   \
  X(BMPEllipticalGradCF, EllipticalGradientFilter, 0x6000, IDS_CF_ELLIPTICAL_GRADIENT,             \
    IDD_ELLIPTICAL_GRADIENT, IDB_CF_ELLIPTICAL_GRADIENT, EllipticalGradientFilter::kSettingCount)

// The gradients' rows are built from the 66 band rows; their arrays keep 68 and 71 records.
static_assert(LinearGradientFilter::kSettingCount == 68);
// Both asserts stop the build when a gradient's row list gains or loses a record, since the same
// constant goes into the descriptor as the setting count. Beyond the 66 band rows, 2 records
// remain for the linear gradient (68 - 66) and 5 for the elliptical one (71 - 66).
static_assert(EllipticalGradientFilter::kSettingCount == 71);

// Turns one table row into one create function, pasting the first column onto the name: the row of
// BMPFlipCF becomes CreateBMPFlipCF, which makes a FlipFilter with flags 0x10000 and 0 settings.
// The parameters must keep the column order of the table. The descriptor is a static local, so
// each function has its own constant, it outlives the call, and every object made by that function
// is given the same one. The HRESULT of CreatePluginObject is passed on unchanged.
#define KELV_DEFINE(word, cls, flags, nameId, dialogId, bitmapId, count) \
  HRESULT Create##word(IUnknown* outer, void** out) {                    \
    static constexpr ColorFilterDescriptor kDescriptor =                 \
        Row(flags, nameId, dialogId, bitmapId, count);                   \
    return CreatePluginObject<cls>(outer, out, kDescriptor);             \
  }
// Expands the whole table into function definitions, which is why no semicolon follows. They stand
// outside the unnamed namespace and so can be linked from other source files, while Row and
// kNoBitmap stay private to this one. A new row needs the header of its filter class included
// above, because the class must be complete here. Rows that state a literal 0 as the last column
// do not follow their class: if such a filter gains settings, the column must change to its
// kSettingCount.
KELV_COLOR_FILTERS(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
