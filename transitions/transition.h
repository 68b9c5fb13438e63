// The transition base: operations 15 and 17 do nothing; 16 is the transition's Apply.
// Also the pieces several transitions share: whole-frame buffers, the start/end mixing
// operation and saturating real-to-integer conversion.
#pragma once

#include <cstdint>

#include "server/host_interfaces.h"
#include "server/plugin_object.h"
#include "server/tracked_allocator.h"

namespace kelv {

class Transition : public PluginObject<ITransition, EffectDescriptor, PluginKind::kTransition> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE Prepare() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost*, float, float, int32_t, int32_t, int32_t,
                                  int32_t, uint32_t, uint32_t, uint32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Finish() override { return S_OK; }
};

// trunc(value) held to the int32 range; NaN gives 0.
int32_t TruncSaturated(double value);

// Both frames read whole as Pixel32, for the transitions that mix pixel by pixel in
// memory and write the result once.
class FramePair {
 public:
  // Allocates W x H pixels for each frame (sizes in 64 bits) and reads both. ok() is false
  // and status() says why (E_OUTOFMEMORY, a read's failure) when that does not succeed.
  FramePair(ITransitionHost* host, int32_t width, int32_t height, uint32_t startFrame,
            uint32_t endFrame);
  FramePair(const FramePair&) = delete;
  FramePair& operator=(const FramePair&) = delete;

  bool ok() const { return status_ >= 0; }
  HRESULT status() const { return status_; }
  Pixel32* start() const { return start_.get(); }
  Pixel32* end() const { return end_.get(); }
  size_t count() const { return count_; }
  // Writes pixels (start() or end()) over the destination frame with code 1000.
  HRESULT Write(uint32_t destinationFrame, const Pixel32* pixels) const;

 private:
  ITransitionHost* host_;
  int32_t width_;
  int32_t height_;
  size_t count_;
  TrackedBuffer<Pixel32> start_;
  TrackedBuffer<Pixel32> end_;
  HRESULT status_ = S_OK;
};

// The mixing of wipe and slats: the end pixel e moves toward the start pixel s as the
// factor a (0..255) falls, in place in e.
void MixPixel(const Pixel32& s, Pixel32& e, int32_t a);

// The pixel at processing position i of count: from the last pixel backwards when reversed
// (the sweep of angles of 180 degrees and more).
inline size_t ProcessingIndex(size_t i, size_t count, bool reversed) {
  return reversed ? count - 1 - i : i;
}

}  // namespace kelv
