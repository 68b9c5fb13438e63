// The drop shadow filter.
#include "colorfilters/drop_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "colorfilters/affine_resampler.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

// Turns the selection's coverage into a soft shadow bitmap and hands it back as a record of its
// own. Apply works out three rectangles in 64-bit integers, has the selection fill a mask over the
// largest, and then runs ShadowKernel, BlurCoverage and ComposeShadow in that order, since each
// needs the result of the one before. The mask is shared by all these steps: raw coverage stays in
// alpha while the two blur passes use red and green. The option page leaves the offsets and blur
// to its base class and handles only the colour itself.
uint64_t ShadowKernel(int64_t radius, uint32_t* taps) {
  const int64_t n = 2 * radius + 1;
  // The curve is centred on n / 2, half a step past the middle tap. Radius 1 gives n = 3 and g =
  // 1.5, so the taps are 47, 211 and 211 with the sum 469.
  const double g = static_cast<double>(n) * 0.5;
  uint64_t sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    // t starts at -1.3 and stays below 1.3, so no tap falls under 47. Even radius 0 yields one tap
    // of 47, which keeps the sum usable as a divisor.
    const double t = (static_cast<double>(i) - g) * 1.3 / g;
    taps[i] = static_cast<uint32_t>(255.0 * std::exp(-(t * t)));
    sum += taps[i];
  }
  return sum;
}

void BlurCoverage(Pixel32* mask, int64_t width, int64_t height, int64_t radius,
                  const uint32_t* taps, uint64_t tapSum) {
  const int64_t n = 2 * radius + 1;
  // Horizontal: alpha bytes into byte 2 (red) of pixels radius .. width - radius - 1.
  for (int64_t r = 0; r < height; ++r) {
    Pixel32* row = mask + r * width;
    // Only windows that lie wholly inside the row are summed, so the outer radius pixels on each
    // side are not written. A row narrower than n is skipped altogether.
    for (int64_t x = 0; x + n <= width; ++x) {
      uint64_t sum = 0;
      for (int64_t i = 0; i < n; ++i) sum += uint64_t{taps[i]} * row[x + i].alpha;
      // The result goes to red because the following windows still read the alpha of this pixel.
      // Dividing by the tap sum makes it a weighted mean of bytes, so it fits a byte, and uniform
      // coverage of 255 stays exactly 255.
      row[x + radius].red = static_cast<uint8_t>(sum / tapSum);
    }
  }
  // Vertical: byte 2 into byte 1 (green) of rows radius .. height - radius - 1.
  for (int64_t r = 0; r + n <= height; ++r) {
    Pixel32* target = mask + (r + radius) * width;
    for (int64_t j = 0; j < width; ++j) {
      uint64_t sum = 0;
      // This pass reads the red bytes of rows above and below the target, which is why the
      // horizontal pass covers every row first. Writing to green leaves those red bytes intact for
      // the next rows.
      for (int64_t k = 0; k < n; ++k) sum += uint64_t{taps[k]} * mask[(r + k) * width + j].red;
      target[j].green = static_cast<uint8_t>(sum / tapSum);
    }
  }
}

void ComposeShadow(const Pixel32* mask, int64_t maskWidth, int64_t rOffsetX, int64_t rOffsetY,
                   int64_t shiftedOffsetX, int64_t shiftedOffsetY, int64_t width, int64_t height,
                   Pixel64 colour, Pixel64* out) {
  for (int64_t j = 0; j < height; ++j) {
    // Output pixel (i, j) takes its blurred shape from the unshifted place but will land at the
    // shifted one. The raw coverage is therefore read where the pixel lands, so that the selection
    // itself cuts the shadow away there.
    const Pixel32* blurred = mask + (rOffsetY + j) * maskWidth + rOffsetX;
    const Pixel32* raw = mask + (shiftedOffsetY + j) * maskWidth + shiftedOffsetX;
    for (int64_t i = 0; i < width; ++i, ++out) {
      const uint32_t b = blurred[i].green;
      const uint32_t q = raw[i].alpha;
      if (b != 0 && q != 255) {
        // At most (255 * 255 * 65535) >> 16 = 65024.
        *out = Pixel64{colour.blue, colour.green, colour.red,
                       static_cast<uint16_t>(((255u - q) * b * colour.alpha) >> 16)};
      } else {
        *out = Pixel64{0, 0, 0, 0};
      }
    }
  }
}

DropShadowFilter::DropShadowFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

namespace {

constexpr int64_t kMinCoordinate = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxCoordinate = std::numeric_limits<int32_t>::max();

// Low ends are tested only against the minimum and high ends only against the maximum, which is
// enough for rectangles whose left and top do not exceed their right and bottom.
bool InCoordinateRange(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return left >= kMinCoordinate && top >= kMinCoordinate && right <= kMaxCoordinate &&
         bottom <= kMaxCoordinate;
}

}  // namespace

HRESULT STDMETHODCALLTYPE DropShadowFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                  uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  ISelectionMask* selection = nullptr;
  host->GetSelection(&selection);

  const double sc = region->scale;
  // The value is widened before std::abs because the lowest 32-bit integer has no positive 32-bit
  // counterpart. A negative blur gives the same radius as its positive twin.
  const int64_t o = std::abs(int64_t{TruncateToInt32(RealUnclamped(kRows[kBlur]) * sc)});
  const int64_t dx = TruncateToInt32(IntegerUnclamped(kRows[kHorizontal]) * sc);
  // Rows count downward while a positive setting means up, hence the sign. At scale 0.5 a vertical
  // setting of 10 gives dy = -5.
  const int64_t dy = TruncateToInt32(-(IntegerUnclamped(kRows[kVertical]) * sc));

  // R: the region, grown by the blur radius where it starts at the bounds' left or top
  // edge, so that the blur that spills out of the selection there is kept.
  int64_t left = region->left, top = region->top;
  const int64_t right = region->right, bottom = region->bottom;
  bool grown = false;
  if (left == region->boundsLeft && o > 0) left -= o, grown = true;
  if (top == region->boundsTop && o > 0) top -= o, grown = true;
  // An inverted rectangle counts as empty, so the sizes below cannot go negative.
  const int64_t width = std::max<int64_t>(right - left, 0);
  const int64_t height = std::max<int64_t>(bottom - top, 0);

  // R' = R offset by (dx, dy); the working rectangle U covers both, grown by o.
  const int64_t shiftedLeft = left + dx, shiftedTop = top + dy;
  // The margin of o on all sides guarantees that both blur passes reach every pixel of R. With
  // left = 0, width = 100, dx = 10 and o = 5, the work area starts at -5 and is 120 wide; R sits
  // at columns 5 to 104, and the blur writes 5 to 114.
  const int64_t workLeft = std::min(left, shiftedLeft) - o;
  const int64_t workTop = std::min(top, shiftedTop) - o;
  const int64_t workWidth = width + std::abs(dx) + 2 * o;
  const int64_t workHeight = height + std::abs(dy) + 2 * o;
  // This test has to precede the allocations and the casts to int32_t below, as the sums above may
  // leave the 32-bit range.
  if (!InCoordinateRange(left, top, right, bottom) ||
      !InCoordinateRange(shiftedLeft, shiftedTop, shiftedLeft + width, shiftedTop + height) ||
      !InCoordinateRange(workLeft, workTop, workLeft + workWidth, workTop + workHeight)) {
    return E_INVALIDARG;
  }

  const size_t outputCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  TrackedArray<Pixel64> ownOutput;
  Pixel64* output = region->pixels;
  // The region's own pixels have room only for the original rectangle, so a grown one needs a
  // separate array. It is declared at function level because output must stay valid until HandBack
  // has returned.
  if (grown) {
    ownOutput = AllocateTracked<Pixel64>(outputCount);
    if (!ownOutput) return E_OUTOFMEMORY;
    output = ownOutput.get();
  }
  TrackedArray<Pixel32> mask = AllocateTracked<Pixel32>(
      static_cast<size_t>(workWidth) * static_cast<size_t>(workHeight), true);
  TrackedArray<uint32_t> taps = AllocateTracked<uint32_t>(static_cast<size_t>(2 * o + 1));
  if (!mask || !taps) return E_OUTOFMEMORY;
  if (outputCount != 0) std::memset(output, 0, outputCount * sizeof(Pixel64));

  auto channel = [this](uint32_t index) { return static_cast<uint16_t>(Integer(kRows[index])); };
  // Pixel64 is filled blue first, whereas the settings run red, green, blue, so the order here is
  // deliberate.
  const Pixel64 colour{channel(kBlue), channel(kGreen), channel(kRed), channel(kAlpha)};

  if (selection) {
    // The request spans the whole work area, which makes mask[0] the pixel at (workLeft, workTop).
    // The offsets given to ComposeShadow are measured from that same origin.
    PixelRequest request{static_cast<int32_t>(workLeft),
                         static_cast<int32_t>(workTop),
                         static_cast<int32_t>(workLeft + workWidth),
                         static_cast<int32_t>(workTop + workHeight),
                         kPixelFormat32,
                         mask.get()};
    selection->GetMask(&request);
  }
  const uint64_t tapSum = ShadowKernel(o, taps.get());
  BlurCoverage(mask.get(), workWidth, workHeight, o, taps.get(), tapSum);
  ComposeShadow(mask.get(), workWidth, left - workLeft, top - workTop, shiftedLeft - workLeft,
                shiftedTop - workTop, width, height, colour, output);

  // Working on a copy keeps the caller's rectangle as it was and carries over the remaining
  // fields, such as bounds and scale. The right and bottom edges come from the clamped sizes, so
  // an inverted region ends up as an empty shadow.
  FilterRegion shadow = *region;
  shadow.left = static_cast<int32_t>(shiftedLeft);
  shadow.top = static_cast<int32_t>(shiftedTop);
  shadow.right = static_cast<int32_t>(shiftedLeft + width);
  shadow.bottom = static_cast<int32_t>(shiftedTop + height);
  shadow.format = kPixelFormat64;
  shadow.pixels = output;
  HandBack(host, &shadow, kResultShadow);
  return S_OK;
}

namespace {

// Points at the red row, with green, blue and alpha following directly. The colour code below
// relies on these four staying adjacent and in this order.
const SettingRow* const kColourRows = &DropShadowFilter::kRows[DropShadowFilter::kRed];

// The offsets and the blur are the framework's; the colour is the host's control.
class DropShadowPage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void AttachHostControls() override {
    const int id = kColourRows[0].control.id;
    if (!AttachColorControl(id)) return;
    const Pixel64 colour = InitialColour(kColourRows);
    site()->SetControlColor(HostControl(id), &colour);
  }
  // The base class stores its controls first; then the colour goes to the records from index 3 on.
  // The returned result is that of the colour control alone.
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    return StoreColorControl(kColourRows[0].control.id, values + kColourRows[0].index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    return LoadColorControl(kColourRows[0].control.id, values + kColourRows[0].index);
  }
};

}  // namespace

OptionPage* DropShadowFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<DropShadowPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPShadowCF, DropShadowFilter, 0x4000, IDS_CF_DROP_SHADOW, IDD_DROP_SHADOW,
                  IDB_CF_DROP_SHADOW)

}  // namespace kelv
