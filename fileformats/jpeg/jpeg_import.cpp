// The JPEG import filter.
#include "fileformats/jpeg/jpeg_import.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include <jerror.h>

#include "fileformats/jpeg/jpeg_settings.h"
#include "server/module.h"

namespace kelv {
namespace {

// Scanlines read from the library per call.
constexpr int32_t kRowsPerRead = 10;

// Working memory the library may use beyond the frame: at least kLibraryMemorySlack,
// more for a larger file (a progressive picture keeps every coefficient, about twice
// its pixels, but only a file with that much data needs them), and never beyond three
// times the frame.
constexpr uint64_t kLibraryMemorySlack = 64u << 20;
constexpr uint64_t kLibraryMemoryPerFileByte = 64;

uint64_t LibraryMemoryLimit(uint64_t frameBytes, uint64_t fileBytes) {
  const uint64_t extra = std::max(kLibraryMemorySlack, fileBytes * kLibraryMemoryPerFileByte);
  return frameBytes + std::min(extra, 3 * frameBytes + kLibraryMemorySlack);
}

uint64_t FileBytes(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(file);
  return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// The luminance table of the JPEG standard (natural order), which encoders of the
// common kind scale by the quality they are given.
constexpr uint16_t kStandardLuminance[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// The quality 1..100 whose scaling of the standard table is the file's luminance table
// (the scaling the library's quality setting makes, with or without the limit to
// baseline values); 0 when none is, and the file's quality is not known.
int32_t StandardQuality(const JQUANT_TBL* table) {
  if (!table) return 0;
  for (int32_t quality = 100; quality >= 1; --quality) {
    const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    for (const long limit : {255L, 32767L}) {
      bool same = true;
      for (int i = 0; same && i < DCTSIZE2; ++i) {
        const long value = std::clamp((kStandardLuminance[i] * scale + 50) / 100, 1L, limit);
        same = table->quantval[i] == value;
      }
      if (same) return quality;
    }
  }
  return 0;
}

int32_t FormatForComponents(int32_t components) {
  return components == 1 ? kBufferGray8 : components == 3 ? kBufferBGR24 : -1;
}

// Rewrites width RGB pixels as BGR, in place (for a library without BGR output).
void SwapRedAndBlue(uint8_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
}

uint32_t RowStride(int32_t width, int32_t components) {
  return (static_cast<uint32_t>(width) * static_cast<uint32_t>(components) + 3) & ~3u;
}

}  // namespace

void JpegImportFilter::DestroyDecompressor() {
  if (decompressorLive_) jpeg_destroy_decompress(&decompressor_);
  decompressorLive_ = false;
}

void JpegImportFilter::StartDecompression() {
  std::memset(&decompressor_, 0, sizeof(decompressor_));
  decompressor_.err = InstallJpegErrorManager(&error_);
  decompressorLive_ = true;
  jpeg_create_decompress(&decompressor_);
  // Reading the header needs little; the frame's own limit is set before decoding.
  decompressor_.mem->max_memory_to_use = static_cast<long>(kLibraryMemorySlack);
  jpeg_stdio_src(&decompressor_, file_.get());
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  DestroyDecompressor();
  width_ = height_ = components_ = 0;
  if (!file_.Open(ansi, "rb")) return E_FAIL;
  if (setjmp(error_.jump)) {
    DestroyDecompressor();
    file_.Close();
    return E_FAIL;
  }
  StartDecompression();
  // The header alone need not describe an image. The output dimensions are computed
  // without starting decompression: for a progressive file that would already buffer
  // the whole picture, whatever size its header claims, before the host has agreed to
  // a frame of that size.
  if (jpeg_read_header(&decompressor_, FALSE) != JPEG_HEADER_OK) {
    DestroyDecompressor();
    file_.Close();
    return E_FAIL;
  }
  jpeg_calc_output_dimensions(&decompressor_);
  fileQuality_ = StandardQuality(decompressor_.quant_tbl_ptrs[0]);
  progressive_ = decompressor_.progressive_mode != FALSE;
  width_ = static_cast<int32_t>(decompressor_.output_width);
  height_ = static_cast<int32_t>(decompressor_.output_height);
  components_ = decompressor_.output_components;
  DestroyDecompressor();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::Close() {
  DestroyDecompressor();
  file_.Close();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!file_.IsOpen()) return E_FAIL;
  const int32_t format = FormatForComponents(components_);
  if (format < 0) {
    // Two- and four-component files (CMYK and the like) are not converted; refusing
    // them beats describing pixels that ReadFrame would never deliver.
    out->format = kBufferBGRA32;
    return E_NOTIMPL;
  }
  FillReadSettings(settings_, format);
  // The file's own quality and encoding process, so that saving it again does not
  // lower it. A quality its tables do not tell is the host's default (the row's when
  // the settings block is not there to ask).
  const SettingRow& qualityRow = kJpegImportRows[0];
  const SettingRow& progressiveRow = kJpegImportRows[1];
  const ModuleObject* module = Module();
  const int32_t fallback = module && module->settings
                               ? static_cast<int32_t>(module->settings->jpegDefaultQuality)
                               : static_cast<int32_t>(qualityRow.value);
  FillSetting(settings_, qualityRow, fileQuality_ > 0 ? fileQuality_ : fallback);
  FillSetting(settings_, progressiveRow, progressive_ ? 1 : 0);

  out->format = format;
  out->frameCount = 1;
  out->layerCount = 1;
  out->width = width_;
  out->height = height_;
  out->paletteColors = 0;
  // The file's density fields are not read.
  out->dpiX = kDefaultDpi;
  out->dpiY = kDefaultDpi;
  out->stride =
      static_cast<int32_t>(BufferStride(BufferFormatBits(format), static_cast<uint32_t>(width_)));
  out->physicalWidth = PhysicalSizeAt75(width_);
  out->physicalHeight = PhysicalSizeAt75(height_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  return SinglePictureFrameInfo(out);
}

HRESULT JpegImportFilter::DecodeRows(uint8_t* buffer, uint32_t stride,
                                     const ProgressReporter& progress) {
  jpeg_decompress_struct& d = decompressor_;
  const uint32_t height = d.output_height;
  const uint32_t width = d.output_width;
  const uint32_t step = std::max<uint32_t>(1, height / 100);
  // Scanlines go straight into their rows of the bottom-up buffer.
  JSAMPROW rows[kRowsPerRead];
  while (d.output_scanline < height) {
    const uint32_t first = d.output_scanline;
    const auto want = static_cast<JDIMENSION>(std::min<uint32_t>(kRowsPerRead, height - first));
    for (JDIMENSION k = 0; k < want; ++k)
      rows[k] = buffer + size_t{height - first - k - 1} * stride;
    const JDIMENSION got = jpeg_read_scanlines(&d, rows, want);
    if (got == 0) return E_FAIL;
    for (JDIMENSION k = 0; k < got; ++k) {
      const uint32_t h = first + k;
      if (d.out_color_space == JCS_RGB) SwapRedAndBlue(rows[k], width);
      if (h % step == 0 && progress(static_cast<float>(h) / static_cast<float>(height)) < 0) {
        return E_FAIL;
      }
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegImportFilter::ReadFrame(IProgressSink* sink, int32_t frame,
                                                      int32_t layer, void* buffer,
                                                      int32_t bufferSize, void* palette) {
  if (layer != 0 || !buffer) return E_INVALIDARG;
  if (!file_.IsOpen() || FormatForComponents(components_) < 0) return E_FAIL;
  const uint32_t stride = RowStride(width_, components_);
  // The rows go where GetInfo said they would; a smaller buffer cannot hold them.
  if (bufferSize < 0 ||
      uint64_t{stride} * static_cast<uint32_t>(height_) > static_cast<uint64_t>(bufferSize)) {
    return E_INVALIDARG;
  }
  const ProgressReporter progress = ProgressOf(sink);
  const uint64_t fileBytes = FileBytes(file_.get());
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0) return E_FAIL;
  if (setjmp(error_.jump)) {
    // A picture that needs more working memory than its limit is refused as such.
    const int code = decompressor_.err ? decompressor_.err->msg_code : 0;
    DestroyDecompressor();
    return code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_FAIL;
  }
  StartDecompression();
  if (jpeg_read_header(&decompressor_, TRUE) != JPEG_HEADER_OK) {
    DestroyDecompressor();
    return E_FAIL;
  }
  // The library's own buffers stay in proportion to the frame the host gave room for
  // and to the file; a file that would need more fails instead of exhausting memory.
  decompressor_.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(
      LibraryMemoryLimit(uint64_t{stride} * static_cast<uint32_t>(height_), fileBytes), LONG_MAX));
#ifdef JCS_EXTENSIONS
  // Colour pictures in the buffer's own byte order: the library's conversion writes the
  // same values as for RGB, only placed the other way round.
  if (decompressor_.out_color_space == JCS_RGB) decompressor_.out_color_space = JCS_EXT_BGR;
#endif
  jpeg_start_decompress(&decompressor_);
  // The same file gives the same picture; anything else would not fit the host's buffer.
  if (static_cast<int32_t>(decompressor_.output_width) != width_ ||
      static_cast<int32_t>(decompressor_.output_height) != height_ ||
      decompressor_.output_components != components_) {
    DestroyDecompressor();
    return E_FAIL;
  }
  HRESULT hr = DecodeRows(static_cast<uint8_t*>(buffer), stride, progress);
  if (hr == S_OK) jpeg_finish_decompress(&decompressor_);
  DestroyDecompressor();
  return hr;
}

}  // namespace kelv
