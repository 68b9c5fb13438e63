// The paint tool and its page.
#include "tools/paint_tool.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Fills a connected area of the bitmap outward from a clicked pixel. ButtonUp stores the release
// point as the seed in the settings and has the canvas render; Draw then takes the seed, tolerance
// and adaptive flag from those settings, grows a byte map of accepted cells and composites it
// block by block through a mask. Draw uses no gesture state, so the settings must be complete
// before it runs. PaintPage edits the tolerance and the adaptive flag, and touches the seed only
// to turn empty values into zero.
constexpr SettingRow SeedRow(uint32_t index, const char* name, const char* meaning) {
  return SettingRow{.index = index,
                    .name = name,
                    .meaning = meaning,
                    .type = kSettingInteger,
                    .value = 0,
                    .minimum = -4000,
                    .maximum = 4000,
                    .continuous = 0,
                    .flags = kRowStartsEmpty,
                    .unit = "px",
                    .shownScale = 1.0 / 16384.0,
                    .shownOffset = -0.5,
                    .shownDecimals = 2};
}

// Draw indexes this table with the setting enumerators, so the rows must stay in enumerator order.
constexpr SettingRow kRows[] = {
    SeedRow(PaintTool::kSeedX, "seed-x", "the last fill's seed, x in 18.14 fixed point"),
    SeedRow(PaintTool::kSeedY, "seed-y", "the last fill's seed, y in 18.14 fixed point"),
    // The page's slider is in percent; the record holds position * 65535 / 100.
    {.index = PaintTool::kTolerance,
     .name = "tolerance",
     .meaning = "largest colour distance a filled pixel may have",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 65535,
     .continuous = 1,
     .unit = "%",
     .shownScale = 100.0 / 65535.0,
     .control = WithLabel(WithRange(Slider(IDC_PAINT_TOLERANCE, 10), 0, 100, 0),
                          IDC_PAINT_TOLERANCE_LABEL, 0, 0, kNumberPercent)},
    {.index = PaintTool::kAdaptive,
     .name = "adaptive",
     .meaning = "compare each pixel with its filled neighbour instead of the seed",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 1,
     .continuous = 0,
     .control = Control(kControlCheck, IDC_PAINT_ADAPTIVE)},
};

constexpr int32_t kWindow = 10;  // the pixel window's side
constexpr int32_t kBlock = 70;   // the side of the blocks the fill is composited in

// A cell leaves kUnvisited once and is never tested again. In adaptive mode this means that a cell
// rejected from one neighbour stays rejected even if another neighbour is closer in colour.
enum Cell : uint8_t { kUnvisited = 0, kFilled = 1, kRejected = 2 };

// A 10 x 10 window of the bitmap that moves when a pixel is not strictly inside it.
class PixelWindow {
 public:
  explicit PixelWindow(IBitmapCanvas* canvas) : canvas_(canvas) {}

  Pixel64 At(int32_t x, int32_t y) {
    if (!loaded_ || x < left_ + 1 || x >= left_ + kWindow - 1 || y < top_ + 1 ||
        y >= top_ + kWindow - 1) {
      // Puts the wanted pixel at index 5 of 0..9, so its neighbours are loaded too. Asking for x =
      // 20 loads 15..24 and then serves 16..23 without another read. Near the bitmap's edge the
      // requested box can start at negative coordinates.
      Load(x - 5, y - 5);
    }
    return pixels_[(y - top_) * kWindow + (x - left_)];
  }

 private:
  void Load(int32_t left, int32_t top) {
    left_ = left;
    top_ = top;
    PixelRequest request{left, top, left + kWindow, top + kWindow, kPixelFormat64, pixels_};
    canvas_->GetPixels(&request);  // on failure the window holds what it held
    loaded_ = true;
  }

  IBitmapCanvas* canvas_;
  int32_t left_ = 0, top_ = 0;
  bool loaded_ = false;
  Pixel64 pixels_[kWindow * kWindow] = {};
};

// The byte map and the box of the filled cells.
struct FillMap {
  uint8_t* cells;
  int32_t width, height;
  int32_t minX, maxX, minY, maxY;  // inclusive

  // There is no bounds check, so callers test x and y first. The index is computed in size_t
  // because width times height may exceed 32 bits.
  uint8_t& At(int32_t x, int32_t y) { return cells[size_t(y) * size_t(width) + size_t(x)]; }
  void Extend(int32_t x, int32_t y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
};

}  // namespace

Pixel64 PremultiplyForFill(Pixel64 p) {
  // Opaque pixels are returned unchanged because the shift divides by 65536: a full channel of
  // 65535 would come out as 65534. With alpha 0 every colour becomes 0, so fully transparent
  // pixels compare equal whatever colour they carry.
  if (p.alpha == 65535) return p;
  const uint32_t a = p.alpha;
  return Pixel64{static_cast<uint16_t>(p.blue * a >> 16), static_cast<uint16_t>(p.green * a >> 16),
                 static_cast<uint16_t>(p.red * a >> 16), p.alpha};
}

uint32_t FillDistance(Pixel64 a, Pixel64 b) {
  auto d = [](uint16_t u, uint16_t v) { return static_cast<uint32_t>(std::abs(int(u) - int(v))); };
  // The sum over four channels can reach 262140, while the tolerance ends at 65535. Opaque black
  // and opaque white are 196605 apart, so even the largest tolerance keeps them separate.
  return d(a.blue, b.blue) + d(a.green, b.green) + d(a.red, b.red) + d(a.alpha, b.alpha);
}

PaintTool::PaintTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {
  DeclareSettings(kRows);
}

OptionPage* PaintTool::NewOptionPage(IOptionPageSite* site) {
  // When memory runs out this yields null instead of throwing.
  return new (std::nothrow) PaintPage(PageRequestFor(site));
}

void PaintTool::ShowPoint(IBitmapCanvas* canvas, IToolSite* site) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services || !site) return;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return;
  // A line from the point to itself marks the spot.
  services->AddLine(&path, currentPoint().fixed, currentPoint().fixed);
  site->ShowPreview(&path);
  services->DestroyPath(&path);
}

HRESULT PaintTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                              int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  ShowPoint(canvas, site);
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PaintTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  if (buttonDown()) ShowPoint(canvas, site);
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PaintTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  // Read before the base class handles the release; a release without a press must not start a
  // fill.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  if ((flags & kFlagCancel) || !wasDown) return S_OK;
  if (site) site->HidePreview();
  if (!canvas) return E_POINTER;
  CanvasInfo info{};
  if (FAILED(canvas->GetCanvasInfo(&info))) return E_FAIL;
  const int32_t* p = endPoint().pixel;
  // Releasing outside the bitmap counts as success but changes nothing: the preview is already
  // hidden, and the old seed stays in the settings.
  if (p[0] < 0 || p[0] >= info.width || p[1] < 0 || p[1] >= info.height) return S_OK;
  // The seed must be in the settings before RenderTool, since Draw reads it from there.
  SetIntegerSetting(settings_[kSeedX], endPoint().fixed[0], -4000, 4000, 0, true);
  SetIntegerSetting(settings_[kSeedY], endPoint().fixed[1], -4000, 4000, 0, true);
  if (site) {
    site->PrepareCommit();
    RECT changed{};
    canvas->RenderTool(&changed);
    site->Commit(&changed);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PaintTool::Draw(IBitmapCanvas* canvas, int32_t) {
  if (!canvas) return E_POINTER;
  const int32_t seedX = IntegerUnclamped(kRows[kSeedX]) >> 14;
  const int32_t seedY = IntegerUnclamped(kRows[kSeedY]) >> 14;
  const uint32_t tolerance = static_cast<uint32_t>(Integer(kRows[kTolerance]));
  const bool adaptive = Integer(kRows[kAdaptive]) != 0;
  CanvasInfo info{};
  if (FAILED(canvas->GetCanvasInfo(&info))) return E_FAIL;
  const int32_t width = info.width, height = info.height;
  if (width <= 0 || height <= 0) return S_OK;
  if (seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return S_OK;
  // The product is formed in 64 bits and then checked against size_t, which matters where size_t
  // has 32 bits: 100000 x 100000 cells would not fit.
  const uint64_t cellCount = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
  if (cellCount > SIZE_MAX) return E_OUTOFMEMORY;
  TrackedBuffer<uint8_t> cells(static_cast<size_t>(cellCount));
  // One mask serves all blocks in turn, so each block has to rewrite every entry.
  TrackedBuffer<Pixel64> mask(size_t{kBlock} * kBlock);
  if (!cells || !mask) return E_OUTOFMEMORY;
  std::fill(cells.get(), cells.get() + cellCount, uint8_t{kUnvisited});
  HRESULT progress = canvas->Progress(0.0f);
  // A negative result from Progress stops the fill. Up to the compositing loop, such a stop leaves
  // the bitmap untouched, because only the byte map has been written.
  if (progress < 0) return progress;

  PixelWindow window(canvas);
  FillMap map{cells.get(), width, height, seedX, seedX, seedY, seedY};
  const Pixel64 seedColour = PremultiplyForFill(window.At(seedX, seedY));
  // The seed is marked directly and never tested, so at least one pixel is filled even with a
  // tolerance of 0.
  map.At(seedX, seedY) = kFilled;

  // Tests cell (x, y) against the seed colour or, adaptive, against the cell it was
  // reached from; false ends the direction.
  auto test = [&](int32_t x, int32_t y, int32_t fromX, int32_t fromY) {
    uint8_t& cell = map.At(x, y);
    if (cell != kUnvisited) return false;
    const Pixel64 reference = adaptive ? PremultiplyForFill(window.At(fromX, fromY)) : seedColour;
    // The limit is inclusive: a tolerance of 0 accepts pixels whose premultiplied values equal the
    // reference.
    if (FillDistance(PremultiplyForFill(window.At(x, y)), reference) <= tolerance) {
      cell = kFilled;
      map.Extend(x, y);
      return true;
    }
    cell = kRejected;
    return false;
  };

  // Passes repeat until one adds no cell. This ends because each addition uses up an unvisited
  // cell, and the map has a finite number of them.
  for (bool changed = true; changed;) {
    changed = false;
    // The box is copied because test() widens the map's box during the pass. Cells added outside
    // the copy are scanned in the next pass, which is sure to follow since adding them set
    // changed.
    const int32_t minX = map.minX, maxX = map.maxX, minY = map.minY, maxY = map.maxY;
    for (int32_t y = minY; y <= maxY; ++y) {
      for (int32_t x = minX; x <= maxX; ++x) {
        if (map.At(x, y) != kFilled) continue;
        // Each filled cell sends a run in four directions. A run stops at the first cell already
        // visited, filled ones included, since those send their own runs when they are scanned.
        // The range check stands before test() because test() indexes the map unchecked.
        for (int32_t i = x - 1; i >= 0 && test(i, y, i + 1, y); --i) changed = true;
        for (int32_t i = x + 1; i < width && test(i, y, i - 1, y); ++i) changed = true;
        for (int32_t j = y - 1; j >= 0 && test(x, j, x, j + 1); --j) changed = true;
        for (int32_t j = y + 1; j < height && test(x, j, x, j - 1); ++j) changed = true;
      }
      // Growing takes the first half of the scale and starts again with each pass: for rows
      // 10..19, row 14 reports 0.5 * 4 / 10 = 0.2.
      progress = canvas->Progress(
          static_cast<float>(0.5 * double(y - minY) / double(int64_t{maxY} + 1 - minY)));
      if (progress < 0) return progress;
    }
  }

  progress = canvas->Progress(0.5f);
  if (progress < 0) return progress;
  // The map's box is inclusive; from here on the right and bottom edges are exclusive.
  const int32_t boxRight = map.maxX + 1, boxBottom = map.maxY + 1;
  // Rounds up to whole rows of blocks: a box 150 high needs (150 + 69) / 70 = 3.
  const double blockRows = double((int64_t{boxBottom} - map.minY + kBlock - 1) / kBlock);
  int32_t row = 0;
  for (int32_t top = map.minY; top < boxBottom; top += kBlock, ++row) {
    // Each row of blocks is bracketed by states 0 and 1. The only early return in this loop comes
    // after state 1 is set, so a stop does not leave a bracket open.
    canvas->SetCanvasState(0);
    for (int32_t left = map.minX; left < boxRight; left += kBlock) {
      for (int32_t j = 0; j < kBlock; ++j) {
        for (int32_t i = 0; i < kBlock; ++i) {
          const int32_t x = left + i, y = top + j;
          // Blocks keep their full size at the right and bottom and may reach past the bitmap, so
          // the bounds must be tested before the map is read.
          const bool filled = x < width && y < height && map.At(x, y) == kFilled;
          mask[size_t(j) * kBlock + size_t(i)] = Pixel64{0, 0, 0, uint16_t(filled ? 65535 : 0)};
        }
      }
      FilterRegion region{left,           top,        left + kBlock, top + kBlock,
                          kPixelFormat64, mask.get(), map.minX,      map.minY,
                          boxRight,       boxBottom,  1.0,           kResultPaint};
      canvas->CompositeRegion(&region);
    }
    canvas->SetCanvasState(1);
    // Compositing takes the second half: with 3 block rows, row 0 reports 0.5 and row 2 about
    // 0.83; the final call reports 1.
    progress = canvas->Progress(static_cast<float>(0.5 * (row / blockRows + 1)));
    if (progress < 0) return progress;
  }
  return canvas->Progress(1.0f);
}

HRESULT PaintTool::UpdateStatus(ICanvasServices* services, IToolSite* site, const int32_t point[2],
                                const int32_t*, int32_t) {
  if (!services) return S_OK;
  std::string name;
  if (!ModeName(&name)) {
    services->SetPrompt("");
    return S_OK;
  }
  if (!buttonDown()) {
    SetPromptWithHint(services, FormatStatus(IDS_STATUS_PAINT_UP, name.c_str()));
    return S_OK;
  }
  services->SetPrompt(FormatStatus(IDS_STATUS_PAINT_DOWN, name.c_str()).c_str());
  if (!site) return S_OK;
  int32_t user[2] = {0, 0};
  if (point) MapToUser(site, point, user);
  services->SetInfo(FormatStatus(IDS_STATUS_PAINT_INFO, user[0], user[1]).c_str());
  return S_OK;
}

// --- the page ---------------------------------------------------------------------------

PaintPage::PaintPage(const PageRequest& request) : OptionPage(request), own_(request.settings) {}

void PaintPage::AttachHostControls() {
  if (own_) LoadControls(own_);
}

void PaintPage::InitControls() {
  CheckDlgButton(window(), IDC_PAINT_ADAPTIVE, BST_UNCHECKED);
}

HRESULT PaintPage::StoreControls(SettingValue* values) {
  // The base class fills the values first; the lines below then overwrite the entries this page
  // knows better.
  HRESULT result = OptionPage::StoreControls(values);
  // A settings array too short to hold the adaptive entry is left as the base class stored it,
  // which keeps the indexing below in range.
  if (FAILED(result) || settingCount_ <= PaintTool::kAdaptive) return result;
  for (uint32_t seed : {PaintTool::kSeedX, PaintTool::kSeedY}) {
    // Only empty seeds are replaced, so the point of an earlier fill survives a visit to the page.
    if (values[seed].type == kSettingEmpty)
      SetIntegerSetting(values[seed], 0, -4000, 4000, 0, true);
  }
  if (SliderControl* slider = Slider(IDC_PAINT_TOLERANCE)) {
    HWND control = slider->window();
    // The slider's percentage is scaled to 0..65535 in 64 bits and truncated: 50 becomes 32767. A
    // missing control window counts as enabled.
    SetIntegerSetting(values[PaintTool::kTolerance],
                      static_cast<int32_t>(int64_t{slider->GetSliderValue()} * 65535 / 100), 0,
                      65535, numericContinuous_, !control || IsWindowEnabled(control));
  }
  HWND box = GetDlgItem(window(), IDC_PAINT_ADAPTIVE);
  SetIntegerSetting(values[PaintTool::kAdaptive],
                    IsDlgButtonChecked(window(), IDC_PAINT_ADAPTIVE) == BST_CHECKED ? 1 : 0, 0, 1,
                    0, !box || IsWindowEnabled(box));
  return S_OK;
}

HRESULT PaintPage::LoadControls(const SettingValue* values) {
  HRESULT result = OptionPage::LoadControls(values);
  if (settingCount_ <= PaintTool::kAdaptive) return result;
  const SettingValue& tolerance = values[PaintTool::kTolerance];
  SliderControl* slider = Slider(IDC_PAINT_TOLERANCE);
  // A value of another type, such as an empty one, leaves the slider where it is.
  if (slider && tolerance.type == kSettingInteger) {
    slider->SetSliderValue(static_cast<int32_t>(int64_t{tolerance.integer.value} * 100 / 65535),
                           TRUE, FALSE);
    EnableFromRecord(slider->window(), tolerance);
  }
  const SettingValue& adaptive = values[PaintTool::kAdaptive];
  if (adaptive.type == kSettingInteger) {
    // Any value other than 0 checks the box, matching the test in Draw.
    CheckDlgButton(window(), IDC_PAINT_ADAPTIVE,
                   adaptive.integer.value != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  return result;
}

}  // namespace kelv
