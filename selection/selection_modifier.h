// The selection modifier base: slot 15, Apply on the host's selection mask; the amount
// setting, whose upper limit comes from the module's stored settings; and the working
// area and disc that expand and contract share.
#pragma once

#include <cstdint>
#include <vector>

#include "server/host_interfaces.h"
#include "server/plugin_object.h"
#include "server/tracked_allocator.h"
#include "settings/settings_block.h"

namespace kelv {

// The largest upper limit a modifier accepts from the registry, whatever is stored there.
constexpr uint32_t kMaxModifierAmount = 16000;

// The stored upper limit of a modifier's amount (SettingsBlock member), 100 without a
// loaded block, held to 0..kMaxModifierAmount.
int32_t ModifierLimit(uint32_t SettingsBlock::*limit);

class SelectionModifier
    : public PluginObject<ISelectionModifier, EffectDescriptor, PluginKind::kSelection> {
 public:
  enum Setting : uint32_t { kAmount = 0 };

  HRESULT STDMETHODCALLTYPE Apply(ISelectionMask*) override { return E_NOTIMPL; }

 protected:
  // The amount row: a numeric field over placeholder fieldId, 0..the stored limit.
  SelectionModifier(IUnknown* outer, const EffectDescriptor& descriptor, int32_t fieldId,
                    uint32_t SettingsBlock::*limit);

  // The amount as used: the record held to 0..the limit.
  int32_t Amount() const { return Integer(amountRow_[0]); }

 private:
  SettingRow amountRow_[1];
};

// A rectangle of 64-bit coordinates; right and bottom exclusive.
struct MaskRect {
  int64_t left;
  int64_t top;
  int64_t right;
  int64_t bottom;
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
  MaskRect Grown(int64_t by) const { return {left - by, top - by, right + by, bottom + by}; }
  // Every coordinate fits the 32-bit requests of the selection interface.
  bool Fits() const;
};

// The (2r + 1) x (2r + 1) disc of radius r: entry (i, j) for i, j = -r .. r is inside when
// sqrt(i^2 + j^2) - 0.1 < r. Row-major, (i + r) * (2r + 1) + (j + r).
std::vector<uint8_t> MakeDisc(int32_t r);

// Grey-scale dilation (expand) or erosion (contract) of the selection by the disc of
// radius r, written back row by row.
HRESULT MorphSelection(ISelectionMask* selection, int32_t r, bool dilate);

}  // namespace kelv
