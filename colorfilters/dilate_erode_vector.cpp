// The dilate and erode kernels on vectors of pixels, chosen at run time for the
// processor: the largest or smallest of each colour channel over the centre and its four
// direct neighbours, taken on all channels of several pixels at once; pixels of
// coverage 0 and every alpha stay as they are.
#include "colorfilters/dilate_erode.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/dilate_erode_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <bool dilate>
void MorphRows(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
#if HWY_TARGET == HWY_SCALAR
  // One lane holds less than a pixel: the per-pixel kernels do it.
  (dilate ? DilatePixels : ErodePixels)(source, pixels, width, height);
#else
  const hn::ScalableTag<uint16_t> d16;
  const hn::Repartition<uint64_t, decltype(d16)> d64;
  const size_t lanes = hn::Lanes(d64);  // pixels a vector
  const size_t stride = static_cast<size_t>(width) + 2;
  // Each pixel is one 64-bit lane: blue, green and red in its low 48 bits, alpha above.
  const auto colour = hn::Set(d64, (uint64_t{1} << 48) - 1);
  const auto pick = [](auto a, auto b) { return dilate ? hn::Max(a, b) : hn::Min(a, b); };
  const auto load = [&](const Pixel64* p) {
    return hn::LoadU(d16, reinterpret_cast<const uint16_t*>(p));
  };
  for (int32_t y = 0; y < height; ++y) {
    const Pixel64* above = source + static_cast<size_t>(y) * stride + 1;
    const Pixel64* here = above + stride;
    const Pixel64* below = here + stride;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    size_t x = 0;
    for (; x + lanes <= static_cast<size_t>(width); x += lanes) {
      const auto m = pick(
          pick(pick(load(here + x), load(above + x)), pick(load(here + x - 1), load(here + x + 1))),
          load(below + x));
      uint64_t* o = reinterpret_cast<uint64_t*>(out + x);
      const auto p = hn::LoadU(d64, o);
      const auto covered = hn::Ne(hn::ShiftRight<48>(p), hn::Zero(d64));
      const auto merged = hn::Or(hn::And(hn::BitCast(d64, m), colour), hn::AndNot(colour, p));
      hn::StoreU(hn::IfThenElse(covered, merged, p), d64, o);
    }
    // The columns after the last whole vector, pixel by pixel.
    for (; x < static_cast<size_t>(width); ++x) {
      Pixel64& p = out[x];
      if (p.alpha == 0) continue;
      const Pixel64 *c = here + x, *n = above + x, *w = here + x - 1, *e = here + x + 1,
                    *s = below + x;
      auto one = [&](uint16_t Pixel64::*channel) {
        const auto best = [](uint16_t a, uint16_t b) {
          return dilate ? (a < b ? b : a) : (b < a ? b : a);
        };
        return best(best(best(c->*channel, n->*channel), best(w->*channel, e->*channel)),
                    s->*channel);
      };
      p.red = one(&Pixel64::red);
      p.green = one(&Pixel64::green);
      p.blue = one(&Pixel64::blue);
    }
  }
#endif
}

void DilateRows(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  MorphRows<true>(source, pixels, width, height);
}

void ErodeRows(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  MorphRows<false>(source, pixels, width, height);
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(DilateRows);
KELV_VECTOR_EXPORT(ErodeRows);

void DilatePixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  KELV_VECTOR_DISPATCH(DilateRows)(source, pixels, width, height);
}

void ErodePixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  KELV_VECTOR_DISPATCH(ErodeRows)(source, pixels, width, height);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
