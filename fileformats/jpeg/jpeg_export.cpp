// The JPEG export filter.
#include "fileformats/jpeg/jpeg_export.h"

#include <algorithm>
#include <cstring>

#include "fileformats/export_page.h"
#include "fileformats/jpeg/jpeg_settings.h"
#include "server/tracked_allocator.h"

namespace kelv {

// Writes one picture as a JPEG through libjpeg, in the order Open, Write, Close. Open creates the
// file and a compressor bound to it, Write renders the document into a memory buffer and feeds it
// row by row to CompressRows, and Close ends both. The library reports fatal errors by jumping to
// error_.jump, so Open and Write each set that point before calling into it. compressorLive_ tells
// whether there is a compressor to destroy or to write with.
OptionPage* JpegExportFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeExportPage(PageRequestFor(site));
}

void JpegExportFilter::DestroyCompressor() {
  if (compressorLive_) jpeg_destroy_compress(&compressor_);
  compressorLive_ = false;
}

void JpegExportFilter::CreateCompressor() {
  // Clearing comes first because it would wipe the error manager, which must be in place before
  // the library's create call can report a failure.
  std::memset(&compressor_, 0, sizeof(compressor_));
  compressor_.err = InstallJpegErrorManager(&error_);
  // Set before the create call, so that a jump out of it still leads DestroyCompressor to release
  // what was allocated.
  compressorLive_ = true;
  jpeg_create_compress(&compressor_);
  jpeg_stdio_dest(&compressor_, file_.get());
}

HRESULT STDMETHODCALLTYPE JpegExportFilter::Open(IDocumentSource* document, LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  if (document) {
    DocumentInfo info{};
    document->GetInfo(&info);
  }
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  DestroyCompressor();
  if (!file_.Open(ansi, "wb")) return E_FAIL;
  if (setjmp(error_.jump)) {
    DestroyCompressor();
    file_.Close();
    return E_FAIL;
  }
  CreateCompressor();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegExportFilter::Close() {
  const bool closed = file_.Close();
  DestroyCompressor();
  return closed ? S_OK : E_FAIL;
}

HRESULT JpegExportFilter::CompressRows(uint8_t* pixels, uint32_t stride, int32_t width,
                                       int32_t height, const ProgressReporter& progress) {
  jpeg_compress_struct& c = compressor_;
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input color space set above and overwrite quality and scan
  // settings, so quality and progression follow, and all of it precedes jpeg_start_compress.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, IntegerSetting(kJpegQualityRow), TRUE);
  if (IntegerSetting(kJpegProgressiveRow) == 1) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // 1000 rows report every 10th row; 50 rows would give 0, which is raised to 1 to keep the
  // remainder below defined.
  const int32_t step = std::max(1, height / 100);
  for (int32_t s = 0; s < height; ++s) {
    // Top-down: the buffer's last row first, turned from blue-green-red into
    // red-green-blue in place.
    uint8_t* row = pixels + size_t{stride} * static_cast<size_t>(height - s - 1);
    for (int32_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&c, rows, 1);
    const int32_t written = s + 1;
    if (written % step == 0 &&
        progress(static_cast<float>(written) / static_cast<float>(height)) < 0) {
      // The compression is left unfinished: the file stays truncated.
      jpeg_abort_compress(&c);
      return E_FAIL;
    }
  }
  jpeg_finish_compress(&c);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE JpegExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  if (!compressorLive_ || !file_.IsOpen()) return E_FAIL;
  DocumentInfo info{};
  HRESULT hr = document->GetInfo(&info);
  if (FAILED(hr)) return hr;
  if (info.width < 0 || info.height < 0) return E_FAIL;
  // Always 24-bit color, whatever the Format setting says.
  const uint32_t stride = BufferStride(24, static_cast<uint32_t>(info.width));
  const size_t bytes = FrameBytes(stride, info.height);
  // Zero bytes for a picture with a nonzero stride and height means no usable size. A picture with
  // an empty side passes, gets a one-byte buffer and is refused by the library as empty.
  if (bytes == 0 && stride != 0 && info.height != 0) return E_FAIL;
  TrackedBuffer<uint8_t> pixels(std::max<size_t>(bytes, 1));
  if (!pixels) return E_FAIL;
  std::memset(pixels.get(), 0, bytes);
  RenderRequest render{
      kBufferBGR24,       0, kAllLayers, pixels.get(), static_cast<int32_t>(bytes), 0, 0.0,
      kTransparencyOpaque};
  document->Render(&render, nullptr);

  const ProgressReporter progress = ProgressOf(document);
  // Open's jump point died when Open returned, so Write needs its own. The buffer is built before
  // it, so the return after a jump still frees it. The compressor is gone then, and another Write
  // fails until the file is opened again.
  if (setjmp(error_.jump)) {
    DestroyCompressor();
    return E_FAIL;
  }
  return CompressRows(pixels.get(), stride, info.width, info.height, progress);
}

}  // namespace kelv
