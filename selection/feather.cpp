// The feather modifier.
#include "selection/feather.h"

#include <cmath>
#include <cstring>

#include "resources/resource_ids.h"

namespace kelv {

// Softens a selection by blurring its coverage with a bell-shaped kernel, one axis at a time. The
// kernel has 2r + 1 integer weights; r = 1 gives 47, 211, 211, and dividing by their sum, 469,
// keeps full coverage at 255. Apply reads the mask with a margin, blurs rows into red, then blurs
// red down the columns into the result's alpha, so the passes cannot be swapped without changing
// their channels. The mask is written back only after both passes finish.
std::vector<int32_t> FeatherKernel(int32_t r) {
  const int32_t n = 2 * r + 1;
  const double G = n * 0.5;
  std::vector<int32_t> kernel(n);
  for (int32_t i = 0; i < n; ++i) {
    const double z = (i - G) * 1.3 / G;
    kernel[i] = static_cast<int32_t>(255 * std::exp(-(z * z)));
  }
  return kernel;
}

FeatherModifier::FeatherModifier(IUnknown* outer, const EffectDescriptor& descriptor)
    : SelectionModifier(outer, descriptor, IDC_FEATHER_AMOUNT, &SettingsBlock::featherMaximum) {}

HRESULT STDMETHODCALLTYPE FeatherModifier::Apply(ISelectionMask* selection) {
  if (!selection) return E_POINTER;
  const int32_t r = Amount();
  RECT bounds;
  if (HRESULT hr = selection->GetBounds(&bounds); FAILED(hr)) return hr;
  // The blur spreads coverage by r, and each output pixel needs r more neighbours around it.
  // Bounds 10 to 20 with r = 3 give an inner span of 7 to 23 and an outer one of 4 to 26.
  const MaskRect inner = MaskRect{bounds.left, bounds.top, bounds.right, bounds.bottom}.Grown(r);
  const MaskRect outer = inner.Grown(r);
  if (!outer.Fits() || inner.width() < 0 || inner.height() < 0) return E_INVALIDARG;
  const int64_t ow = outer.width();
  const int64_t oh = outer.height();
  const int64_t iw = inner.width();
  const int64_t ih = inner.height();
  // The extra element keeps the allocation count above zero when the area is empty.
  TrackedBuffer<Pixel32> source(static_cast<size_t>(ow) * static_cast<size_t>(oh) + 1);
  TrackedBuffer<Pixel32> result(static_cast<size_t>(iw) * static_cast<size_t>(ih) + 1);
  if (!source || !result) return E_OUTOFMEMORY;
  std::memset(result.get(), 0, static_cast<size_t>(iw * ih) * sizeof(Pixel32));
  PixelRequest read{static_cast<int32_t>(outer.left),
                    static_cast<int32_t>(outer.top),
                    static_cast<int32_t>(outer.right),
                    static_cast<int32_t>(outer.bottom),
                    kPixelFormat32,
                    source.get()};
  if (ow > 0 && oh > 0) selection->GetMask(&read);

  std::vector<int32_t> kernel = FeatherKernel(r);
  int64_t sum = 0;
  for (int32_t k : kernel) sum += k;
  const int32_t n = static_cast<int32_t>(kernel.size());
  // Horizontal pass: the blurred coverage goes to byte 2 (red) of the source pixel at the
  // kernel's centre, leaving the alpha bytes the pass reads untouched.
  for (int64_t j = 0; j < oh; ++j) {
    Pixel32* line = source.get() + j * ow;
    for (int64_t k = 0; k < iw; ++k) {
      int64_t total = 0;
      // Here k is the window's left edge, not its centre; k + l reaches at most iw - 1 + 2r, the
      // last column of the outer row.
      for (int32_t l = 0; l < n; ++l) total += int64_t{kernel[l]} * line[k + l].alpha;
      line[k + r].red = static_cast<uint8_t>(total / sum);
    }
    const auto fraction = static_cast<float>(static_cast<double>(j) / oh * 0.5);
    // A negative result stops the work before PutMask, so no partial blur is written.
    if (HRESULT hr = selection->Progress(fraction); hr < 0) return hr;
  }
  kernel = FeatherKernel(r);
  // Vertical pass over byte 2 into the result's alpha.
  for (int64_t k = 0; k < ih; ++k) {
    Pixel32* out = result.get() + k * iw;
    // Skips the r columns at either side, whose red the horizontal pass did not fill.
    for (int64_t g = r; g < ow - r; ++g) {
      int64_t total = 0;
      for (int32_t l = 0; l < n; ++l) total += int64_t{kernel[l]} * source[(k + l) * ow + g].red;
      out[g - r].alpha = static_cast<uint8_t>(total / sum);
    }
    const auto fraction = static_cast<float>((static_cast<double>(k) / ih + 1) * 0.5);
    if (HRESULT hr = selection->Progress(fraction); hr < 0) return hr;
  }
  PixelRequest write{static_cast<int32_t>(inner.left),
                     static_cast<int32_t>(inner.top),
                     static_cast<int32_t>(inner.right),
                     static_cast<int32_t>(inner.bottom),
                     kPixelFormat32,
                     result.get()};
  if (iw > 0 && ih > 0) selection->PutMask(&write, 1000);
  return S_OK;
}

}  // namespace kelv
