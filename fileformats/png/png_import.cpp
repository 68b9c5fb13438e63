// The PNG import filter.
#include "fileformats/png/png_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileformats/png/png_rows.h"
#include "fileformats/png/png_settings.h"

namespace kelv {
namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kIdatReadBytes = 1u << 20;

// One inch is exactly 0.0254 m.
constexpr double kMetresPerInch = 0.0254;

struct PngLayout {
  int32_t format;  // -1: a depth the color type does not have
  bool spread16;   // 6-byte rows widened to 8 with opaque alpha
  bool widen2;     // 2-bit indices widened to nibbles
};

// Gray and RGB pictures with a tRNS colour key come from the library with an alpha
// channel: it compares the key with the samples as stored, before any gamma
// correction changes them.
PngLayout LayoutOf(int colorType, int depth, bool hasTrns) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_RGB:
      if (depth == 16) return {kBufferBGRA64, !hasTrns, false};
      if (depth == 8 || (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)) {
        return {hasTrns ? kBufferBGRA32 : kBufferBGR24, false, false};
      }
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (depth == 1) return {kBuffer1Bit, false, false};
      if (depth == 2) return {kBuffer4Bit, false, true};
      if (depth == 4) return {kBuffer4Bit, false, false};
      if (depth == 8) return {kBuffer8Bit, false, false};
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (depth == 8) return {kBufferBGRA32, false, false};
      if (depth == 16) return {kBufferBGRA64, false, false};
      break;
    default:
      break;
  }
  return {-1, false, false};
}

// dpi of a pHYs value, rounded to the nearest: the exporter rounds too, so every dpi
// comes back as written (truncating both ways turned 75 into 74). Below half a dot per
// inch the result is 0, which the document info reads as none (75).
int32_t DpiFromPixelsPerMetre(png_uint_32 ppm) {
  return static_cast<int32_t>(std::lround(static_cast<double>(ppm) * kMetresPerInch));
}

}  // namespace

void PngImportFilter::ReleaseLibrary() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, end_ ? &end_ : nullptr);
  png_ = nullptr;
  info_ = nullptr;
  end_ = nullptr;
  file_.Close();
}

HRESULT STDMETHODCALLTYPE PngImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  ReleaseLibrary();
  if (!file_.Open(ansi, "rb")) return E_FAIL;
  png_byte signature[kSignatureBytes];
  if (std::fread(signature, 1, kSignatureBytes, file_.get()) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    ReleaseLibrary();
    return E_FAIL;
  }
  png_ = CreatePngReadStruct();
  if (png_) info_ = png_create_info_struct(png_);
  if (info_) end_ = png_create_info_struct(png_);
  if (!end_) {
    ReleaseLibrary();
    return E_FAIL;
  }
  if (setjmp(png_jmpbuf(png_))) {
    ReleaseLibrary();
    return E_FAIL;
  }
  png_init_io(png_, file_.get());
  png_set_sig_bytes(png_, kSignatureBytes);
  // Compressed pixels are read in pieces of up to kIdatReadBytes (the library's own are
  // 8 KB, a read from the file each).
  png_set_compression_buffer_size(png_, kIdatReadBytes);
  png_read_info(png_, info_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PngImportFilter::Close() {
  // Releasing the file and the library state cannot fail.
  ReleaseLibrary();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PngImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PngImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!png_) return E_FAIL;
  const png_uint_32 width = png_get_image_width(png_, info_);
  const png_uint_32 height = png_get_image_height(png_, info_);
  const int depth = png_get_bit_depth(png_, info_);
  const int colorType = png_get_color_type(png_, info_);
  const int interlace = png_get_interlace_type(png_, info_);
  const bool hasTrns = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
  const PngLayout layout = LayoutOf(colorType, depth, hasTrns);
  if (layout.format < 0 || width > INT32_MAX || height > INT32_MAX) return E_FAIL;

  FillReadSettings(settings_, layout.format);
  FillSetting(settings_, kPngImportRows[0], interlace);
  png_colorp plte = nullptr;
  int entries = 0;
  if (!png_get_PLTE(png_, info_, &plte, &entries)) entries = 0;
  const int64_t maxColors = int64_t{1} << depth;
  FillSetting(settings_, kReadCommonRows[kSettingColorCount],
              static_cast<double>(std::min<int64_t>(entries + 1, maxColors)));
  // A palette with tRNS alpha keeps it: written again, its entries carry their alpha
  // rather than becoming opaque (or one fully transparent entry).
  if (colorType == PNG_COLOR_TYPE_PALETTE && hasTrns) {
    FillSetting(settings_, kReadCommonRows[kSettingTransparencyMode], kTransparencyAlpha);
  }

  out->format = layout.format;
  out->frameCount = 1;
  out->layerCount = 1;
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  // Only indexed pictures have a palette to deliver.
  out->paletteColors = colorType == PNG_COLOR_TYPE_PALETTE ? static_cast<int32_t>(maxColors) : 0;
  png_uint_32 ppmX = 0;
  png_uint_32 ppmY = 0;
  int unit = 0;
  if (png_get_pHYs(png_, info_, &ppmX, &ppmY, &unit) && unit == PNG_RESOLUTION_METER) {
    out->dpiX = DpiFromPixelsPerMetre(ppmX);
    out->dpiY = DpiFromPixelsPerMetre(ppmY);
  }
  FinishDocumentInfo(out);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PngImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  return SinglePictureFrameInfo(out);
}

HRESULT PngImportFilter::DecodeImage(const DocumentInfo& info, int32_t options, uint8_t* buffer,
                                     uint8_t* palette, const ProgressReporter& progress) {
  const int depth = png_get_bit_depth(png_, info_);
  const int colorType = png_get_color_type(png_, info_);
  const bool hasTrns = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
  const PngLayout layout = LayoutOf(colorType, depth, hasTrns);
  const uint32_t width = static_cast<uint32_t>(info.width);
  const uint32_t height = static_cast<uint32_t>(info.height);
  const uint32_t stride = static_cast<uint32_t>(info.stride);

  double fileGamma = 0.0;
  bool gammaApplied = false;
  if ((options & kImportIgnoreGamma) == 0 && png_get_gAMA(png_, info_, &fileGamma)) {
    png_set_gamma(png_, kPngScreenGamma, fileGamma);
    gammaApplied = true;
  }

  png_bytep trnsAlpha = nullptr;
  int trnsCount = 0;
  png_color_16p trnsColor = nullptr;
  if (hasTrns) png_get_tRNS(png_, info_, &trnsAlpha, &trnsCount, &trnsColor);

  if (palette && info.paletteColors != 0) {
    png_colorp plte = nullptr;
    int entries = 0;
    if (!png_get_PLTE(png_, info_, &plte, &entries)) entries = 0;
    const int colors = std::min(info.paletteColors, 256);
    entries = std::min(entries, colors);
    const bool correct = gammaApplied && GammaIsSignificant(fileGamma);
    for (int i = 0; i < colors; ++i) {
      uint8_t* e = palette + 4 * i;
      if (i < entries) {
        const png_color& c = plte[i];
        e[0] = correct ? CorrectPaletteByte(c.blue, fileGamma) : c.blue;
        e[1] = correct ? CorrectPaletteByte(c.green, fileGamma) : c.green;
        e[2] = correct ? CorrectPaletteByte(c.red, fileGamma) : c.red;
      } else {
        // Indices past the file's palette show black.
        e[0] = e[1] = e[2] = 0;
      }
      e[3] = i < trnsCount && trnsAlpha ? trnsAlpha[i] : 255;
    }
  }

  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png_);
  if (hasTrns && colorType != PNG_COLOR_TYPE_PALETTE) png_set_tRNS_to_alpha(png_);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png_);
  }
  if (depth == 16) png_set_swap(png_);
  if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png_);
  const int passes = png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  // Rows land in the host's buffer at its stride: the library's rows must fit there.
  if (png_get_rowbytes(png_, info_) > stride) return E_FAIL;

  const float total = static_cast<float>(passes) * static_cast<float>(height);
  uint64_t read = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t row = height; row-- > 0;) {
      png_read_row(png_, buffer + size_t{row} * stride, nullptr);
      ++read;
      if (progress(static_cast<float>(read) / total) < 0) return E_FAIL;
    }
  }

  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* line = buffer + size_t{row} * stride;
    if (layout.spread16) SpreadRow16(line, width);
    if (layout.widen2) WidenIndices2To4(line, width);
  }
  png_read_end(png_, end_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PngImportFilter::ReadFrame(IProgressSink* sink, int32_t frame,
                                                     int32_t layer, void* buffer,
                                                     int32_t bufferSize, void* palette) {
  if (!buffer) return E_INVALIDARG;
  DocumentInfo info;
  HRESULT hr = GetInfo(&info);
  if (FAILED(hr)) return hr;
  // The rows go where GetInfo said they would; a smaller buffer cannot hold them.
  if (bufferSize < 0 ||
      uint64_t{static_cast<uint32_t>(info.stride)} * static_cast<uint32_t>(info.height) >
          static_cast<uint64_t>(bufferSize)) {
    return E_INVALIDARG;
  }
  int32_t options = 0;
  if (sink) sink->GetImportOptions(&options);
  const ProgressReporter progress = ProgressOf(sink);
  if (setjmp(png_jmpbuf(png_))) {
    ReleaseLibrary();
    return E_FAIL;
  }
  hr = DecodeImage(info, options, static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(palette),
                   progress);
  if (hr != S_OK) ReleaseLibrary();
  return hr;
}

}  // namespace kelv
