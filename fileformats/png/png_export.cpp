// The PNG export filter.
#include "fileformats/png/png_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fileformats/export_page.h"
#include "fileformats/png/parallel_deflate.h"
#include "fileformats/png/png_settings.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// The row filters offered to the library: none, sub and Paeth.
constexpr int kRowFilters = PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_PAETH;
// The library's flags are 0x08, 0x10 and 0x80. They form a mask and are not the type bytes 0, 1
// and 4 that stand in front of the rows.
static_assert(kRowFilters == 0x98);

constexpr int kCompressionLevel = 9;
// Serves the serial path through png_set_flush and the banded one through PngBands, so both flush
// at the same rows.
constexpr int kFlushRows = 50;
// One inch is exactly 0.0254 m.
constexpr double kMetresPerInch = 0.0254;

struct PngHeaderChoice {
  int colorType;
  int depth;  // a depth the library refuses where the format has no PNG form
};

PngHeaderChoice HeaderFor(int32_t format) {
  switch (format) {
    case kBuffer1Bit:
      return {PNG_COLOR_TYPE_PALETTE, 1};
    case kBuffer4Bit:
      return {PNG_COLOR_TYPE_PALETTE, 4};
    case kBuffer8Bit:
      return {PNG_COLOR_TYPE_PALETTE, 8};
    case kBufferBGR24:
      return {PNG_COLOR_TYPE_RGB, 8};
    case kBufferBGRA32:
      return {PNG_COLOR_TYPE_RGB_ALPHA, 8};
    case kBufferBGRA64:
      return {PNG_COLOR_TYPE_RGB_ALPHA, 16};
    case kBuffer555:
      // PNG has no RGBA at 4 bits, so png_set_IHDR raises an error and Write returns E_FAIL.
      return {PNG_COLOR_TYPE_RGB_ALPHA, 4};
    default:
      return {PNG_COLOR_TYPE_GRAY, 0};
  }
}

// pHYs value of a dpi, rounded to the nearest so that the importer's rounding gives the
// same dpi back (72 dpi is 2,834.6 pixels per metre: 2,835). 0 (no resolution) and
// negative values give 0, and no pHYs chunk is written.
png_uint_32 PixelsPerMetre(int32_t dpi) {
  const double ppm = std::round(dpi / kMetresPerInch);
  if (!(ppm > 0.0)) return 0;
  // Above about 109 million dpi the value no longer fits 32 bits, and converting it unclamped
  // would be undefined.
  return ppm >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<png_uint_32>(ppm);
}

}  // namespace

OptionPage* PngExportFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeExportPage(PageRequestFor(site));
}

// Can be called in any state: a struct without its info is destroyed too, and the cleared pointers
// make a second call do nothing.
void PngExportFilter::DestroyWriter() {
  if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

void PngExportFilter::ReleasePixels() {
  TrackedFree(pixels_);
  pixels_ = nullptr;
}

HRESULT STDMETHODCALLTYPE PngExportFilter::Open(IDocumentSource* document, LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  // A finished Write leaves its writer alive, still tied to the previous file.
  DestroyWriter();
  return file_.Open(ansi, "wb") ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE PngExportFilter::Close() {
  file_.Close();
  DestroyWriter();
  return S_OK;
}

// Sets up the header, renders the whole picture into pixels_, writes the chunks before the image
// data and then the rows, in bands or one by one. It needs png_ and info_ made and the jump point
// set by Write, because a library error leaves from the middle of this method without returning.
HRESULT PngExportFilter::EncodeImage(IDocumentSource* document) {
  png_init_io(png_, file_.get());
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, kRowFilters);
  png_set_compression_level(png_, kCompressionLevel);

  DocumentInfo info{};
  HRESULT hr = document->GetInfo(&info);
  if (FAILED(hr)) return hr;
  const int32_t format = FormatSetting();
  const uint32_t bits = BufferFormatBits(format);
  // A negative width counts as 0 for the stride only. Cast for png_set_IHDR it exceeds PNG's
  // limit, and the export ends there, as it does for a width of 0.
  const uint32_t stride = BufferStride(bits, static_cast<uint32_t>(std::max(info.width, 0)));
  const PngHeaderChoice header = HeaderFor(format);
  const bool interlace = IntegerSetting(kPngInterlaceRow) != 0;
  // The library checks the header here; formats without a PNG form end the export.
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(info.width),
               static_cast<png_uint_32>(info.height), header.depth, header.colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);

  const size_t bytes = FrameBytes(stride, info.height);
  if (bytes == 0 && stride != 0 && info.height > 0) return E_OUTOFMEMORY;
  // At least one byte is asked for, so null can only mean a failed allocation. The buffer is a
  // member so that Write can still free it after a jump.
  pixels_ = static_cast<uint8_t*>(TrackedAlloc(std::max<size_t>(bytes, 1)));
  if (!pixels_) return E_OUTOFMEMORY;
  std::memset(pixels_, 0, bytes);

  const bool indexed = header.colorType == PNG_COLOR_TYPE_PALETTE;
  PaletteRecord colors{};
  colors.capacity = 256;
  if (indexed) {
    PaletteRequest request{
        0, 0, kAllLayers, PaletteOptionSetting(), ColorCountSetting(), TransparencySetting()};
    hr = document->MakePalette(&colors, &request);
    if (FAILED(hr)) return hr;
  }
  RenderRequest render{format,
                       0,
                       kAllLayers,
                       pixels_,
                       static_cast<int32_t>(bytes),
                       RenderOptionSetting(),
                       RenderLevelSetting(),
                       TransparencySetting()};
  hr = document->Render(&render, indexed ? &colors : nullptr);
  if (FAILED(hr)) return hr;

  if (indexed) {
    // No more entries than the depth can index.
    const int count = std::clamp(colors.used, 0, 1 << header.depth);
    png_color plte[256];
    png_byte alpha[256];
    // tRNS covers the entries from 0 up to the last one that is not opaque; readers take the rest
    // as opaque. Alphas 255, 0, 255, 255 give a chunk of two entries.
    int lastTranslucent = -1;
    for (int i = 0; i < count; ++i) {
      plte[i].red = colors.entries[i][2];
      plte[i].green = colors.entries[i][1];
      plte[i].blue = colors.entries[i][0];
      alpha[i] = colors.entries[i][3];
      if (alpha[i] != 255) lastTranslucent = i;
    }
    png_set_PLTE(png_, info_, plte, count);
    if (lastTranslucent >= 0) png_set_tRNS(png_, info_, alpha, lastTranslucent + 1, nullptr);
  }
  const png_uint_32 ppmX = PixelsPerMetre(info.dpiX);
  const png_uint_32 ppmY = PixelsPerMetre(info.dpiY);
  if (ppmX != 0 && ppmY != 0) png_set_pHYs(png_, info_, ppmX, ppmY, PNG_RESOLUTION_METER);

  // Writes the chunks that precede the image data, so whatever is set on info_ must be set before
  // it. The transformations below concern only the rows.
  png_write_info(png_, info_);
  // The rows carry no filler byte, so none is asked to be stripped.
  if (header.depth == 16) png_set_swap(png_);
  if (!indexed) png_set_bgr(png_);
  png_set_flush(png_, kFlushRows);

  const ProgressReporter progress = ProgressOf(document);
  if (!interlace) {
    const uint32_t channels = indexed ? 1 : header.colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    PngBands bands;
    // Packed rows round up to whole bytes: 10 pixels of 1 bit take 2 bytes. The filter unit for
    // them would come out as 0 and is raised to 1.
    bands.rowBytes = (size_t{channels} * header.depth * static_cast<uint32_t>(info.width) + 7) / 8;
    bands.height = static_cast<uint32_t>(info.height);
    bands.bytesPerPixel = std::max(1u, channels * header.depth / 8);
    bands.flushRows = kFlushRows;
    bands.level = kCompressionLevel;
    // Bands pay only when there is more than one. With 4,000 RGB pixels a row, 50 rows are 600,050
    // filtered bytes, a band is 100 rows, and pictures of 101 rows or more go this way.
    if (bands.height > PngBandRows(bands)) {
      return WriteBandedImageData(bands, stride, indexed, header.depth == 16, progress);
    }
  }
  const int passes = png_set_interlace_handling(png_);
  const auto height = static_cast<uint32_t>(info.height);
  const float total = static_cast<float>(passes) * static_cast<float>(height);
  // Adam7 takes seven passes, and each one is handed every row; the library picks the pixels it
  // needs. The buffer is bottom-up, so its last row goes first.
  for (int pass = 0; pass < passes; ++pass) {
    uint32_t written = 0;
    for (uint32_t row = height; row-- > 0;) {
      png_write_row(png_, pixels_ + size_t{row} * stride);
      ++written;
      hr = progress(static_cast<float>(pass) / static_cast<float>(passes) +
                    static_cast<float>(written) / total);
      // The file stays unfinished and open; Write frees the pixels.
      if (hr < 0) return hr;
    }
  }
  png_write_end(png_, info_);
  return S_OK;
}

HRESULT PngExportFilter::WriteBandedImageData(const PngBands& bands, uint32_t stride, bool indexed,
                                              bool wide, const ProgressReporter& progress) {
  // Row y of the file is buffer row height - 1 - y, with the byte order the library's
  // transformations give the serial path: red first, 16-bit channels big-endian.
  const uint32_t height = bands.height;
  const uint8_t* pixels = pixels_;
  // Called from several threads at once, so it may only read the pixels and write to its own out.
  auto rows = [&](uint32_t y, uint8_t* out) {
    const uint8_t* in = pixels + size_t{height - 1 - y} * stride;
    std::memcpy(out, in, bands.rowBytes);
    if (indexed) return;
    const size_t unit = wide ? 2 : 1;
    const size_t pixel = bands.bytesPerPixel;
    // Exchanges blue and red and leaves green and alpha alone: bytes 0 and 2 of an 8-bit pixel,
    // bytes 0-1 and 4-5 of a 16-bit one. The bytes within each 16-bit channel are turned
    // afterwards.
    for (size_t i = 0; i + pixel <= bands.rowBytes; i += pixel) {
      for (size_t k = 0; k < unit; ++k) std::swap(out[i + k], out[i + 2 * unit + k]);
    }
    if (wide) {
      for (size_t i = 0; i + 1 < bands.rowBytes; i += 2) std::swap(out[i], out[i + 1]);
    }
  };
  std::vector<uint8_t> stream;
  if (!DeflatePngRows(bands, rows, 0, &stream)) return E_OUTOFMEMORY;
  // Chunks of the size the library itself writes.
  constexpr size_t kChunk = 8192;
  // Readers join the IDAT chunks, so the cuts may fall anywhere: 20,000 bytes go out as 8,192,
  // 8,192 and 3,616.
  for (size_t at = 0; at < stream.size(); at += kChunk) {
    png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), stream.data() + at,
                    std::min(kChunk, stream.size() - at));
  }
  // png_write_end would raise an error here, since the library itself has written no image data.
  png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  const HRESULT hr = progress(1.0f);
  return hr < 0 ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE PngExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  if (!file_.IsOpen()) return E_FAIL;
  DestroyWriter();
  ReleasePixels();
  png_ = CreatePngWriteStruct();
  if (png_) info_ = png_create_info_struct(png_);
  // Also catches a failed png_, which leaves info_ null from DestroyWriter.
  if (!info_) {
    DestroyWriter();
    return E_FAIL;
  }
  // Library errors raised in EncodeImage arrive here. The file is closed as well, so another Write
  // needs a new Open.
  if (setjmp(png_jmpbuf(png_))) {
    ReleasePixels();
    DestroyWriter();
    file_.Close();
    return E_FAIL;
  }
  HRESULT hr = EncodeImage(document);
  ReleasePixels();
  // The writer and the file outlive this call, whether it succeeded or not; Close releases both.
  return hr;
}

}  // namespace kelv
