// The brush base.
#include "tools/brush.h"

#include "resources/resource_ids.h"
#include "server/tracked_allocator.h"
#include "tools/brush_page.h"
#include "ui/number_format.h"

namespace kelv {
namespace {

// Dialog 111 shows the first six (inside dialog 112), dialog 112 rotation and hardness.
// Opacity, density and hardness are slider positions / 100 and the lock is a check box:
// the page stores those itself.
constexpr SettingRow kRows[] = {
    {.index = Brush::kWidth,
     .name = "width",
     .meaning = "tip width",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .unit = "px",
     .control = Field(IDC_BRUSH_WIDTH, 0, 1.0, 5.0)},
    {.index = Brush::kHeight,
     .name = "height",
     .meaning = "tip height (the width's while the sizes are locked)",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .unit = "px",
     .control = Field(IDC_BRUSH_HEIGHT, 0, 1.0, 5.0)},
    {.index = Brush::kOpacity,
     .name = "opacity",
     .meaning = "coverage at the centre of the tip",
     .type = kSettingReal,
     .value = 1.0,
     .minimum = 0.0,
     .maximum = 1.0,
     .continuous = 1,
     .unit = "%",
     .shownScale = 100.0,
     .control = WithLabel(WithRange(Slider(IDC_BRUSH_OPACITY, 10), 0, 100, 100),
                          IDC_BRUSH_OPACITY_LABEL, 0, 0, kNumberPercent)},
    {.index = Brush::kDensity,
     .name = "density",
     .meaning = "share of the tip's pixels that paint",
     .type = kSettingReal,
     .value = 1.0,
     .minimum = 0.0,
     .maximum = 1.0,
     .continuous = 1,
     .unit = "%",
     .shownScale = 100.0,
     .control = WithLabel(WithRange(Slider(IDC_BRUSH_DENSITY, 10), 0, 100, 100),
                          IDC_BRUSH_DENSITY_LABEL, 0, 0, kNumberPercent)},
    {.index = Brush::kStep,
     .name = "step",
     .meaning = "least distance between dabs in pixels",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl,
     .unit = "px",
     .control = WithLabel(Slider(IDC_BRUSH_STEP, 10), IDC_BRUSH_STEP_LABEL, 0, 0, 0)},
    {.index = Brush::kLockSizes,
     .name = "lock-sizes",
     .meaning = "height follows the width",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .continuous = 0,
     .control = Control(kControlCheck, IDC_BRUSH_LOCK)},
    {.index = Brush::kRotation,
     .name = "rotation",
     .meaning = "turn of the tip",
     .type = kSettingReal,
     .value = 0.0,
     .minimum = 0.0,
     .maximum = 360.0,
     .continuous = 1,
     .flags = kRowStoredByControl,
     .unit = "degrees",
     .shownDecimals = 1,
     .control = Field(IDC_BRUSH_ROTATION, 1, 1.0, 10.0)},
    {.index = Brush::kHardness,
     .name = "hardness",
     .meaning = "0 falls off from the centre, 1 is a hard edge",
     .type = kSettingReal,
     .value = 0.0,
     .minimum = 0.0,
     .maximum = 1.0,
     .continuous = 1,
     .unit = "%",
     .shownScale = 100.0,
     .control = WithLabel(WithRange(Slider(IDC_BRUSH_HARDNESS, 10), 0, 100, 0),
                          IDC_BRUSH_HARDNESS_LABEL, 0, 0, kNumberPercent)},
};

}  // namespace

// The span views this file's constant table, so it stays valid for the whole run. The page cuts it
// by position at kRotation, so a row's place in the table has to match its enum value.
SettingRows BrushSettingRows() {
  return kRows;
}

Brush::Brush(IUnknown* outer, const BrushDescriptor& descriptor) : PluginObject(outer, descriptor) {
  DeclareSettings(kRows);
}

// Frees the buffers of a stroke that was never ended.
Brush::~Brush() {
  ReleaseBuffers();
}

// Indexing the table by enum value works because each row sits at its own index. The result is a
// plain snapshot that later setting changes do not touch.
TipParameters Brush::Tip() const {
  TipParameters tip;
  tip.width = Integer(kRows[kWidth]);
  tip.height = Integer(kRows[kHeight]);
  tip.opacity = Real(kRows[kOpacity]);
  tip.density = Real(kRows[kDensity]);
  tip.step = Integer(kRows[kStep]);
  // Any nonzero value counts as locked. The flag travels beside the height as stored; the width is
  // not copied over it here.
  tip.lockSizes = Integer(kRows[kLockSizes]) != 0;
  tip.rotation = Real(kRows[kRotation]);
  tip.hardness = Real(kRows[kHardness]);
  return tip;
}

// Reports the size GetSize derives, which can differ from the width and height settings once the
// tip is turned.
HRESULT Brush::GetBrushSize(int32_t size[2]) {
  if (!size) return E_POINTER;
  const TipSize s = GetSize(Tip());
  size[0] = s.width;
  size[1] = s.height;
  return S_OK;
}

// Renders into the caller's buffer at the caller's size, leaving mask_ and dab_ alone. The buffer
// must hold width x height pixels.
HRESULT Brush::RenderBrush(int32_t width, int32_t height, Pixel64* out) {
  if (!out) return E_POINTER;
  if (width < 1 || height < 1) return E_INVALIDARG;
  Render(Tip(), width, height, out);
  return S_OK;
}

HRESULT Brush::BeginStroke(int32_t) {
  // Forgetting the last dab keeps the new stroke's spacing from being measured from where the
  // previous stroke ended.
  lastDabX_ = lastDabY_ = kNoDabYet;
  ReleaseBuffers();
  // Allocating here reports a lack of memory before the first segment is drawn.
  return EnsureBuffers(GetSize(Tip())) ? S_OK : E_OUTOFMEMORY;
}

HRESULT Brush::DrawStroke(IBitmapCanvas* canvas, int32_t path, RECT* out) {
  if (!canvas || !out) return E_POINTER;
  *out = RECT{0, 0, 0, 0};
  // One snapshot serves both the size and the rendering, so the mask drawn below matches the
  // buffer it goes into.
  const TipParameters tip = Tip();
  const TipSize size = GetSize(tip);
  ICanvasServices* services = ServicesOf(canvas);
  RECT box;
  // A path without bounds leaves nothing to draw: this is a success with an empty rectangle, and
  // neither the buffers nor the last dab change.
  if (!StrokePathBounds(services, path, &box)) return S_OK;
  // A host that skipped BeginStroke, or changed the settings since, gets buffers of the
  // tip's present size; the last dab stays where it was.
  if (!EnsureBuffers(size)) return E_OUTOFMEMORY;
  // The mask is rendered anew on each call, because a change of opacity or hardness leaves the
  // size equal and EnsureBuffers would keep the old pixels.
  Render(tip, size.width, size.height, mask_);
  CanvasInfo info{};
  if (FAILED(canvas->GetCanvasInfo(&info))) return E_FAIL;
  // Dabs reach beyond the path, so the box grows by a full tip plus 2 on each side: 100 to 200
  // across with a tip 10 wide becomes 88 to 212.
  const RECT bounds{box.left - 2 - size.width, box.top - 2 - size.height,
                    box.right + 2 + size.width, box.bottom + 2 + size.height};
  StrokeTip stroke{size.width, size.height, mask_, dab_, tip.step, lastDabX_, lastDabY_};
  const HRESULT result =
      WalkStroke(canvas, services, path, info.antialias != 0, bounds, stroke, out);
  // The last dab is carried over even when the walk fails, so the next DrawStroke of this stroke
  // continues the spacing from there.
  lastDabX_ = stroke.lastX;
  lastDabY_ = stroke.lastY;
  return result;
}

// The last dab is not reset here; BeginStroke does that.
HRESULT Brush::EndStroke(int32_t) {
  ReleaseBuffers();
  return S_OK;
}

void Brush::ReleaseBuffers() {
  TrackedFree(mask_);
  TrackedFree(dab_);
  // Pointers and size are cleared together, so EnsureBuffers cannot mistake a freed buffer for a
  // fitting one.
  mask_ = dab_ = nullptr;
  bufferSize_ = TipSize{0, 0};
}

// Only an exact match of the size is reused, even if the present buffers are larger. Otherwise
// their contents are lost.
bool Brush::EnsureBuffers(TipSize size) {
  if (mask_ && dab_ && size.width == bufferSize_.width && size.height == bufferSize_.height) {
    return true;
  }
  // The old pair goes before the new one is allocated, so the two pairs never take up memory
  // together.
  ReleaseBuffers();
  // At least one pixel, so that a tip of no size still has somewhere to render.
  const size_t count =
      static_cast<size_t>(std::max(size.width, 1)) * static_cast<size_t>(std::max(size.height, 1));
  // Zeroed memory gives alpha 0 to pixels that a renderer does not write.
  mask_ = static_cast<Pixel64*>(TrackedCalloc(count, sizeof(Pixel64)));
  dab_ = static_cast<Pixel64*>(TrackedCalloc(count, sizeof(Pixel64)));
  // If one allocation fails the other is freed too, so outside this function both buffers exist or
  // neither does.
  if (!mask_ || !dab_) {
    ReleaseBuffers();
    return false;
  }
  // Records the size asked for, not the one raised to a pixel: a 0 x 0 tip then matches on the
  // next call and is not allocated again.
  bufferSize_ = size;
  return true;
}

// Gives null instead of throwing when the page's memory cannot be had.
OptionPage* Brush::NewOptionPage(IOptionPageSite* site) {
  return new (std::nothrow) BrushPage(PageRequestFor(site));
}

}  // namespace kelv
