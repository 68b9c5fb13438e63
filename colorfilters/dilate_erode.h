// The dilate and erode filters (BMPDilateCF, BMPErodeCF): the maximum or minimum of
// each colour channel over a pixel and its four direct neighbours.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// source holds (width + 2) x (height + 2) pixels (a border of one). For every pixel with
// coverage m != 0, each colour channel becomes the maximum (dilate) or minimum (erode) of
// that channel over the pixel and its neighbours above, left, right and below. Alpha is
// untouched; pixels with coverage 0 are untouched.
void DilatePixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height);
void ErodePixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height);
#if KELV_VECTOR_KERNELS
// DilatePixels and ErodePixels on vectors of pixels: the same pixels.
void DilatePixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height);
void ErodePixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height);
#endif

class DilateFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;
};

class ErodeFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;
};

}  // namespace kelv
