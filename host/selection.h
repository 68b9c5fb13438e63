// The host's selection: one 8-bit coverage value per bitmap pixel (0 outside, 255 fully
// inside), handed to plug-ins as ISelectionMask.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/image.h"
#include "server/host_interfaces.h"

namespace kelv::host {

class Selection final : public ISelectionMask {
 public:
  // An empty (all 0) mask of the given size, active.
  Selection(int32_t width, int32_t height);

  // Every pixel fully inside. Such a selection reports itself inactive (IsActive 0): it
  // stands for "no selection" while still answering GetMask and GetBounds soundly.
  static Selection Everything(int32_t width, int32_t height);
  // The rectangle (clipped to the mask), fully inside.
  static Selection Rectangle(int32_t width, int32_t height, const RECT& rect);
  // The ellipse inscribed in rect, with its edge pixels covered by the share of 8 x 8
  // sample points that fall inside it.
  static Selection Ellipse(int32_t width, int32_t height, const RECT& rect);
  // The image's alpha as coverage (its channels narrowed to 8 bits).
  static Selection FromAlpha(const Image& image);
  // The image's grey level, (299 R + 587 G + 114 B + 500) / 1000 on 8-bit channels.
  static Selection FromGrey(const Image& image);
  // FromAlpha when the image has any pixel that is not opaque, else FromGrey.
  static Selection FromMaskImage(const Image& image);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool active() const { return active_; }
  void set_active(bool active) { active_ = active; }
  // Coverage at (x, y); 0 outside the mask.
  uint8_t at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return mask_[static_cast<size_t>(y) * static_cast<size_t>(width_) + x];
  }
  void set(int32_t x, int32_t y, uint8_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    mask_[static_cast<size_t>(y) * static_cast<size_t>(width_) + x] = value;
    boundsKnown_ = false;
  }
  const std::vector<uint8_t>& mask() const { return mask_; }
  // The bounding rectangle of the nonzero coverage; all zero when nothing is covered.
  // Kept from one call to the next until the mask changes, so filters that ask for it
  // per region do not scan the mask each time; once it has been asked for after the
  // last change, several threads may ask at once.
  RECT Bounds() const;

  // What Progress asks: return false to cancel (Progress then answers E_ABORT).
  void SetProgressHandler(std::function<bool(float)> handler) { progress_ = std::move(handler); }

  // --- ISelectionMask --- (in the canvas frame, host/canvas_frame.h; the helpers above
  // use picture rows)
  HRESULT STDMETHODCALLTYPE IsActive() override;
  HRESULT STDMETHODCALLTYPE SelectionReserved1() override;
  // Format 0: coverage in the alpha byte, colour bytes 0. Format 1 (a host extension):
  // the coverage widened to 16 bits in alpha. Pixels outside the mask read 0.
  HRESULT STDMETHODCALLTYPE GetMask(PixelRequest* request) override;
  // Code 1000: the rectangle's coverage becomes the buffer's alpha bytes (format 0) or
  // alpha channels narrowed to 8 bits (format 1); pixels outside the mask are dropped.
  HRESULT STDMETHODCALLTYPE PutMask(PixelRequest* request, int32_t code) override;
  HRESULT STDMETHODCALLTYPE SelectionReserved4() override;
  HRESULT STDMETHODCALLTYPE GetBounds(RECT* out) override;
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override;

 private:
  RECT ScanBounds() const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool active_ = true;
  std::vector<uint8_t> mask_;
  mutable RECT bounds_{0, 0, 0, 0};
  mutable bool boundsKnown_ = false;
  std::function<bool(float)> progress_;
};

}  // namespace kelv::host
