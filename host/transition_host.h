// The host's frames for transitions (ITransitionHost): host images behind opaque 32-bit
// handles. Rectangles are in the canvas frame (y up: y = 0 is the picture's bottom row;
// `top` is the smaller y); the images keep picture rows, top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"
#include "server/host_interfaces.h"

namespace kelv::host {

class TransitionFrames final : public ITransitionHost {
 public:
  // Adds a frame and returns its handle (never 0).
  uint32_t Add(Image image);
  // The frame behind a handle, or null.
  Image* Find(uint32_t handle);
  const Image* Find(uint32_t handle) const;

  // --- ITransitionHost ---
  // Rectangles may reach past the frame's edges: a read gives transparent black there, a
  // write drops those pixels. Writes compose the pixels over the frame by their alpha
  // (opaque pixels are stored as they are); WriteFramePixels32 takes code 1000 only.
  // An unknown handle, an inverted rectangle or a null buffer is E_INVALIDARG or
  // E_POINTER.
  HRESULT STDMETHODCALLTYPE ReadFramePixels32(uint32_t frame, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom,
                                              Pixel32* buffer) override;
  HRESULT STDMETHODCALLTYPE ReadFramePixels(uint32_t frame, int32_t left, int32_t top,
                                            int32_t right, int32_t bottom,
                                            Pixel64* buffer) override;
  HRESULT STDMETHODCALLTYPE WriteFramePixels32(uint32_t frame, int32_t left, int32_t top,
                                               int32_t right, int32_t bottom, const Pixel32* buffer,
                                               int32_t code) override;
  HRESULT STDMETHODCALLTYPE WriteFramePixels(uint32_t frame, int32_t left, int32_t top,
                                             int32_t right, int32_t bottom,
                                             const Pixel64* buffer) override;
  // Every channel of the destination moves toward the source's by the weight (held to
  // 0..1): 0 leaves it, 1 makes it equal. Frames of different sizes are E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE BlendFrame(uint32_t source, uint32_t destination,
                                       float weight) override;
  // The destination becomes a copy of the source, size included.
  HRESULT STDMETHODCALLTYPE CopyFrame(uint32_t source, uint32_t destination) override;

 private:
  template <class Pixel, class Convert>
  HRESULT Read(uint32_t frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
               Pixel* buffer, Convert convert);
  template <class Pixel, class Convert>
  HRESULT Write(uint32_t frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
                const Pixel* buffer, Convert convert);

  std::vector<Image> frames_;
};

// The straight-alpha "over" of a written pixel on a frame pixel.
Pixel64 ComposeOver(const Pixel64& frame, const Pixel64& written);

}  // namespace kelv::host
