// The linear and elliptical gradients on vectors of pixels, chosen at run time for the
// processor. Each 64-bit lane holds one pixel: its band k and 16-bit fraction q, the two
// band colours gathered from the table and mixed as InterpolateBands and BandPaint mix
// them, every division by 65535 exact as a shift sum. The linear walk takes a vector at
// once where its first and last positions lie on the same side of the band range; the
// elliptical distances are the same double-precision operations in the same order
// (this file is compiled without fused multiply-adds).
#include "colorfilters/elliptical_gradient.h"
#include "colorfilters/linear_gradient.h"

#if KELV_VECTOR_KERNELS

#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/gradient_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using D64 = hn::ScalableTag<uint64_t>;
using V64 = hn::Vec<D64>;
using DI = hn::RebindToSigned<D64>;
using VI = hn::Vec<DI>;

// The product of the low 32 bits of a and b.
HWY_INLINE V64 Mul(V64 a, V64 b) {
  const hn::Repartition<uint32_t, D64> d32;
  return hn::MulEven(hn::BitCast(d32, a), hn::BitCast(d32, b));
}

// x / 65535 = (x + 1 + (x >> 16)) >> 16 for every x up to 65535 * 65535.
HWY_INLINE V64 Divide65535(V64 x) {
  const D64 d;
  return hn::ShiftRight<16>(hn::Add(hn::Add(x, hn::Set(d, 1u)), hn::ShiftRight<16>(x)));
}

// The band colours as 64-bit words, aligned for gathering.
struct BandWords {
  HWY_ALIGN uint64_t word[kMaxBands + 1];
  explicit BandWords(const BandTable& bands) { hwy::CopyBytes<sizeof word>(bands.colours, word); }
};

// BandPaint(InterpolateBands(colours[k], colours[k + 1], q), m) for the lanes of p;
// pixels of coverage 0 are kept unless `uncovered` paints them too.
HWY_INLINE void PaintLanes(Pixel64* p, const uint64_t* table, VI k, V64 q, bool uncovered) {
  const D64 d;
  const DI di;
  const V64 pixel = hn::LoadU(d, reinterpret_cast<const uint64_t*>(p));
  const V64 m = hn::ShiftRight<48>(pixel);
  const V64 a = hn::GatherIndex(d, table, k);
  const V64 b = hn::GatherIndex(d, table, hn::Add(k, hn::Set(di, 1)));
  const auto low = hn::Set(d, 0xFFFFu);
  const V64 pq = hn::Sub(hn::Set(d, 65535u), q);
  const auto mix = [&](V64 x, V64 y) {
    return Divide65535(hn::Add(Mul(hn::And(x, low), pq), Mul(hn::And(y, low), q)));
  };
  const V64 blue = mix(a, b);
  const V64 green = mix(hn::ShiftRight<16>(a), hn::ShiftRight<16>(b));
  const V64 red = mix(hn::ShiftRight<32>(a), hn::ShiftRight<32>(b));
  const V64 alpha = Divide65535(Mul(mix(hn::ShiftRight<48>(a), hn::ShiftRight<48>(b)), m));
  V64 painted = hn::Or(hn::Or(blue, hn::ShiftLeft<16>(green)),
                       hn::Or(hn::ShiftLeft<32>(red), hn::ShiftLeft<48>(alpha)));
  if (!uncovered) painted = hn::IfThenElse(hn::Eq(m, hn::Zero(d)), pixel, painted);
  hn::StoreU(painted, d, reinterpret_cast<uint64_t*>(p));
}
#endif

void LinearRows(FilterRegion& region, const BandTable& bands, const LinearSteps& steps) {
#if HWY_TARGET == HWY_SCALAR
  PaintLinearGradient(region, bands, steps);
#else
  const D64 d;
  const DI di;
  const size_t lanes = hn::Lanes(d);
  const int64_t width = int64_t{region.right} - region.left;
  const int64_t height = int64_t{region.bottom} - region.top;
  if (width <= 0 || height <= 0) return;
  const BandWords words(bands);
  const Pixel64& first = bands.colours[0];
  const Pixel64& last = bands.last();
  HWY_ALIGN int64_t offsets[HWY_MAX_BYTES / sizeof(int64_t)];
  for (size_t k = 0; k < lanes; ++k) offsets[k] = static_cast<int64_t>(k) * steps.column;
  const VI laneOffsets = hn::Load(di, offsets);
  const int64_t span = static_cast<int64_t>(lanes - 1) * steps.column;
  const int64_t vectorStep = static_cast<int64_t>(lanes) * steps.column;
  const VI firstBand = hn::Zero(di);
  const VI lastBand = hn::Set(di, bands.count - 1);
  const VI fraction = hn::Set(di, 0x3FFF);
  // One pixel as the per-pixel kernel paints it.
  const auto paintOne = [&](Pixel64& p, const WidePosition& g) {
    const uint32_t m = p.alpha;
    if (g.IsNegative()) {
      p = BandPaint(first, m);
    } else if (g.IsAbove(steps.end)) {
      p = BandPaint(last, m);
    } else if (m != 0) {
      const int64_t position = static_cast<int64_t>(g);
      const int64_t k = position >> 14;
      const uint32_t q = static_cast<uint32_t>(position & 0x3FFF) << 2;
      p = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
    }
  };
  Pixel64* row = region.pixels;
  WidePosition rowStart = steps.start;
  for (int64_t j = 0; j < height; ++j, rowStart += steps.row, row += width) {
    WidePosition g = rowStart;
    int64_t i = 0;
    for (; i + static_cast<int64_t>(lanes) <= width; i += lanes, g += vectorStep) {
      WidePosition end = g;
      end += span;
      Pixel64* p = row + i;
      const bool firstBelow = g.IsNegative(), lastBelow = end.IsNegative();
      const bool firstAbove = g.IsAbove(steps.end), lastAbove = end.IsAbove(steps.end);
      if (firstBelow && lastBelow) {
        PaintLanes(p, words.word, firstBand, hn::Zero(d), true);
      } else if (firstAbove && lastAbove) {
        // colours[count] repeats the last band, so fraction 0 of it is the last colour.
        PaintLanes(p, words.word, lastBand, hn::Zero(d), true);
      } else if (!firstBelow && !lastBelow && !firstAbove && !lastAbove) {
        // The walk is monotonic, so every position between lies in the range too.
        const VI position = hn::Add(hn::Set(di, static_cast<int64_t>(g)), laneOffsets);
        const V64 q = hn::BitCast(d, hn::ShiftLeft<2>(hn::And(position, fraction)));
        PaintLanes(p, words.word, hn::ShiftRight<14>(position), q, false);
      } else {
        WidePosition each = g;
        for (size_t k = 0; k < lanes; ++k, each += steps.column) paintOne(p[k], each);
      }
    }
    for (; i < width; ++i, g += steps.column) paintOne(row[i], g);
  }
#endif
}

void EllipticalRows(FilterRegion& region, const BandTable& bands, const EllipseGeometry& ellipse) {
#if HWY_TARGET == HWY_SCALAR
  PaintEllipticalGradient(region, bands, ellipse);
#else
  const D64 d;
  const DI di;
  const hn::Rebind<double, D64> df;
  const size_t lanes = hn::Lanes(d);
  const int64_t width = int64_t{region.right} - region.left;
  const int64_t height = int64_t{region.bottom} - region.top;
  if (width <= 0 || height <= 0) return;
  const BandWords words(bands);
  const double end = bands.count - 1;
  const double fx2 = ellipse.fx * ellipse.fx;
  const double fy2 = ellipse.fy * ellipse.fy;
  const auto endV = hn::Set(df, end);
  const auto fx2V = hn::Set(df, fx2);
  const auto cxV = hn::Set(df, ellipse.cx);
  const auto scale = hn::Set(df, 65535.0);
  const VI lastBand = hn::Set(di, bands.count - 1);
  const VI laneIndex = hn::Iota(di, 0);
  Pixel64* p = region.pixels;
  for (int64_t j = 0; j < height; ++j) {
    const double dy = static_cast<double>(region.top + j) - ellipse.cy;
    const double rowTerm = dy * dy * fy2;
    const auto rowTermV = hn::Set(df, rowTerm);
    int64_t i = 0;
    for (; i + static_cast<int64_t>(lanes) <= width; i += lanes, p += lanes) {
      const VI x = hn::Add(hn::Set(di, region.left + i), laneIndex);
      const auto dx = hn::Sub(hn::ConvertTo(df, x), cxV);
      const auto distance = hn::Sqrt(hn::Add(hn::Mul(hn::Mul(dx, dx), fx2V), rowTermV));
      // Not a number counts as beyond the last band, like every distance past n - 1.
      const auto within = hn::RebindMask(di, hn::Le(distance, endV));
      const auto inside = hn::IfThenElseZero(hn::RebindMask(df, within), distance);
      const VI k = hn::ConvertTo(di, inside);
      const VI q = hn::ConvertTo(di, hn::Mul(hn::Sub(inside, hn::ConvertTo(df, k)), scale));
      PaintLanes(p, words.word, hn::IfThenElse(within, k, lastBand),
                 hn::BitCast(d, hn::IfThenElseZero(within, q)), false);
    }
    for (; i < width; ++i, ++p) {
      const uint32_t m = p->alpha;
      if (m == 0) continue;
      const double dx = static_cast<double>(region.left + i) - ellipse.cx;
      const double distance = std::sqrt(dx * dx * fx2 + rowTerm);
      if (!(distance <= end)) {
        *p = BandPaint(bands.last(), m);
        continue;
      }
      const int32_t k = static_cast<int32_t>(distance);
      const uint32_t q = static_cast<uint32_t>((distance - k) * 65535.0);
      *p = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
    }
  }
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(LinearRows);
KELV_VECTOR_EXPORT(EllipticalRows);

void PaintLinearGradientVector(FilterRegion& region, const BandTable& bands,
                               const LinearSteps& steps) {
  KELV_VECTOR_DISPATCH(LinearRows)(region, bands, steps);
}

void PaintEllipticalGradientVector(FilterRegion& region, const BandTable& bands,
                                   const EllipseGeometry& ellipse) {
  KELV_VECTOR_DISPATCH(EllipticalRows)(region, bands, ellipse);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
