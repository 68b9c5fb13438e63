// The invert filter.
#include "colorfilters/invert.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
namespace kelv {
namespace {

// Mixes each source channel with its complement, weighted by the coverage found in the target's
// alpha. The two weights sum to 65535, so the total stays within 65535 * 65535 and fits 32 bits.
// Apply turns the one setting into both the kernel's alpha handling and the result code, and the
// option page ties that setting to a check box.
inline uint16_t InvertChannel(uint32_t s, uint32_t m) {
  return static_cast<uint16_t>(((65535u - m) * s + m * (65535u - s)) / 65535u);
}

}  // namespace

void InvertPixels(const Pixel64* source, Pixel64* pixels, size_t count, bool preserveTransparency) {
  for (size_t i = 0; i < count; ++i) {
    const Pixel64& s = source[i];
    Pixel64& p = pixels[i];
    // Coverage is copied first because alpha may be overwritten below. Coverage 0 is not skipped:
    // the mix then yields the source value itself.
    const uint32_t m = p.alpha;
    // For s = 10000, m = 65535 gives 55535 and m = 13107, a fifth, gives 8000 + 11107 = 19107.
    p.red = InvertChannel(s.red, m);
    p.green = InvertChannel(s.green, m);
    p.blue = InvertChannel(s.blue, m);
    // An opaque source pixel under full coverage ends with alpha 0.
    if (!preserveTransparency) p.alpha = InvertChannel(s.alpha, m);
  }
}

InvertFilter::InvertFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE InvertFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  // Only the exact value 1 preserves transparency; any other integer inverts alpha too.
  const bool preserve = IntegerUnclamped(kRows[kPreserveTransparency]) == 1;
  // The code must agree with what the kernel leaves in alpha, so both follow the same flag.
  const int32_t code = preserve ? kResultColorKeepAlpha : kResultFinal;
  return ApplyWithSource(host, region, code, 0, SourceRules{true, true},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
                           InvertPixelsVector(source, pixels, g.pixelCount(), preserve);
#else
                           InvertPixels(source, pixels, g.pixelCount(), preserve);
#endif
                         });
}

namespace {

const SettingRow& kPreserveRow = InvertFilter::kRows[InvertFilter::kPreserveTransparency];

class InvertPage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kPreserveRow); }
  HRESULT StoreControls(SettingValue* values) override {
    StoreCheck(kPreserveRow, values);
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    LoadCheck(kPreserveRow, values);
    return S_OK;
  }
};

}  // namespace

OptionPage* InvertFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<InvertPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPInvertCF, InvertFilter, 0x22000, IDS_CF_INVERT, IDD_INVERT, IDB_CF_INVERT)

}  // namespace kelv
