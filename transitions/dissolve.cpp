// The dissolve transition.
#include "transitions/dissolve.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"
#include "win32/crt.h"

namespace kelv {

namespace {

// Dialog 140: two numeric fields 1..4000 in the group "Block sizes".
constexpr SettingRow kRows[] = {
    {.index = DissolveTransition::kBlockWidth,
     .name = "block_width",
     .meaning = "width of the blocks, in pixels",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 4000,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .unit = "px",
     .control = Field(IDC_DISSOLVE_WIDTH, 0, 1, 10)},
    {.index = DissolveTransition::kBlockHeight,
     .name = "block_height",
     .meaning = "height of the blocks, in pixels",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 4000,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .unit = "px",
     .control = Field(IDC_DISSOLVE_HEIGHT, 0, 1, 10)},
};

}  // namespace

// Scales the setting to the size being rendered: 8 at scale 0.5 gives 4, and 4000 in a frame 640
// wide gives 640. The lower bound comes last, so 1 at scale 0.5 gives 1 and not 0, and Apply can
// divide by the result.
int32_t DissolveBlockSize(int32_t size, float scale, int32_t limit) {
  int32_t scaled = TruncSaturated(static_cast<double>(size) * scale);
  if (limit > 0) scaled = std::min(scaled, limit);
  return std::max(scaled, 1);
}

DissolveTransition::DissolveTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE DissolveTransition::Apply(ITransitionHost* host, float progress,
                                                    float scale, int32_t, int32_t, int32_t width,
                                                    int32_t height, uint32_t startFrame,
                                                    uint32_t endFrame, uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  const int32_t bw = DissolveBlockSize(Integer(kRows[kBlockWidth]), scale, width);
  const int32_t bh = DissolveBlockSize(Integer(kRows[kBlockHeight]), scale, height);
  // Every frame of a transition draws the same sequence, so a block that has appeared
  // stays.
  crt::srand(1);
  // The destination begins as the start frame; blocks that have appeared are then copied over it
  // from the end frame.
  HRESULT status = host->CopyFrame(startFrame, destinationFrame);
  if (status < 0) return status;
  // One buffer serves all blocks in turn, since each is written before the next is read.
  TrackedBuffer<Pixel32> block(static_cast<size_t>(bw) * static_cast<size_t>(bh));
  if (!block) return E_OUTOFMEMORY;
  // Rounds up so that a partial block covers the remainder: width 100 with blocks of 30 gives 3 +
  // 1 = 4 columns.
  const int32_t columns = width <= 0 ? 0 : width / bw + (width % bw != 0 ? 1 : 0);
  const int32_t rows = height <= 0 ? 0 : height / bh + (height % bh != 0 ? 1 : 0);
  for (int32_t u = 0; u < rows; ++u) {
    for (int32_t i = 0; i < columns; ++i) {
      // Drawn for every block, shown or not, so that a block's number depends only on its place in
      // the grid. Skipping the call for hidden blocks would shift the numbers of those after them.
      const int r = crt::rand();
      // Scales the number to 0 to 1: a block that drew 16384 appears once progress passes about
      // 0.50002. The negated test also skips the block if progress is not a number.
      if (!(progress >= r * (1.0 / 32767))) continue;
      // Edge blocks reach past the frame; the host clips them.
      const int32_t left = i * bw;
      const int32_t top = u * bh;
      status = host->ReadFramePixels32(endFrame, left, top, left + bw, top + bh, block.get());
      if (status < 0) return status;
      status = host->WriteFramePixels32(destinationFrame, left, top, left + bw, top + bh,
                                        block.get(), 1000);
      // Stops at the first failure, leaving the blocks already written in the destination.
      if (status < 0) return status;
    }
  }
  return status;
}

OptionPage* DissolveTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage(PageRequestFor(site));
}

}  // namespace kelv
