// The BMP export filter.
#include "fileformats/bmp/bmp_export.h"

#include <algorithm>
#include <cstring>

#include "fileformats/bmp/bmp_headers.h"
#include "fileformats/bmp/bmp_rle.h"
#include "fileformats/bmp/bmp_settings.h"
#include "fileformats/export_page.h"
#include "fileformats/file_status.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Writes the first frame of a document as a BMP file, optionally run-length encoded at 4 or 8 bits
// per pixel. Open creates the file, and Write renders the frame into memory, encodes it if asked,
// and writes file header, info header, palette and pixels in that order. The file header goes out
// twice, because the pixel offset and file size are known only at the end. Progress is reported
// throughout, and a negative answer stops the export.
constexpr uint32_t kChunkBytes = 16384;

// Share of the progress scale left for writing after the encoding's first quarter.
constexpr float kCompressedWriteShare = 0.71428573f;

}  // namespace

OptionPage* BmpExportFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeExportPage(PageRequestFor(site));
}

HRESULT STDMETHODCALLTYPE BmpExportFilter::Open(IDocumentSource* document, LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  // An existing file is emptied at this point, before anything has been rendered, and nobody else
  // can open it until it is closed.
  file_.Reset(CreateFileA(ansi, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                          nullptr));
  return file_.IsOpen() ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE BmpExportFilter::Close() {
  return file_.Close() ? S_OK : E_FAIL;
}

HRESULT BmpExportFilter::WriteChunks(const uint8_t* data, size_t length, bool compressed,
                                     const ProgressReporter& progress) {
  // Rounds up to whole chunks: 40000 bytes are written as 16384, 16384 and 7232. A length of 0
  // gives no chunks, so the division by chunks below is not reached.
  size_t chunks = (length + kChunkBytes - 1) / kChunkBytes;
  size_t done = 0;
  for (size_t k = 1; k <= chunks; ++k) {
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(kChunkBytes, length - done));
    if (!file_.WriteExact(data + done, size)) return E_FAIL;
    done += size;
    float part = static_cast<float>(k) / static_cast<float>(chunks);
    // Uncompressed writing ends at 0.99 and compressed writing at about 0.96, leaving 1.0 for
    // Write to report. The lower bound of 0 matters above 100 chunks, where the first part is less
    // than 0.01.
    float fraction =
        compressed ? 0.25f + part * kCompressedWriteShare : std::max(0.0f, part - 0.01f);
    HRESULT hr = progress(fraction);
    if (hr < 0) return hr;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BmpExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  if (!file_.IsOpen()) return E_FAIL;
  ProgressReporter progress = ProgressOf(document);
  HRESULT hr = progress(0.0f);
  if (hr < 0) return hr;
  DocumentInfo info{};
  hr = document->GetInfo(&info);
  if (FAILED(hr)) return hr;
  const int32_t format = FormatSetting();
  const uint32_t bits = BufferFormatBits(format);
  // A format without a bit count has no BMP layout, so it is refused before anything is written.
  if (bits == 0) return static_cast<HRESULT>(kStatusUnsupportedFormat);
  if (info.width < 0 || info.height < 0) return E_FAIL;
  const uint32_t stride = BufferStride(bits, static_cast<uint32_t>(info.width));

  const bool palette = format == kBuffer1Bit || format == kBuffer4Bit || format == kBuffer8Bit;
  // BMP run-length encoding exists for 4 and 8 bits here; for other formats the setting is ignored
  // and the pixels are written plain.
  const bool compress =
      (format == kBuffer4Bit || format == kBuffer8Bit) && IntegerSetting(kBmpCompressionRow) != 0;

  BmpFileHeader fileHeader;
  BmpInfoHeader infoHeader;
  infoHeader.width = info.width;
  infoHeader.height = info.height;
  infoHeader.bitCount = static_cast<uint16_t>(bits);
  infoHeader.compression = !compress ? kBmpUncompressed : bits == 4 ? kBmpRle4 : kBmpRle8;
  infoHeader.imageSize = stride * static_cast<uint32_t>(info.height);
  infoHeader.pixelsPerMetreX = BmpPixelsPerMetreFromDpi(info.dpiX);
  infoHeader.pixelsPerMetreY = BmpPixelsPerMetreFromDpi(info.dpiY);
  // A first value from the settings; the number of colours the document actually delivers replaces
  // it below.
  infoHeader.colorsUsed = palette ? static_cast<uint32_t>(ColorCountSetting()) : 0;

  const size_t frameBytes = FrameBytes(stride, info.height);
  // A size of 0 is accepted only when the height or the stride is itself 0; otherwise it counts as
  // a failed size calculation.
  if (frameBytes == 0 && info.height != 0 && stride != 0) return E_FAIL;
  // At least one byte is requested, so that an empty image still gets a buffer and a null pointer
  // can mean that the allocation failed.
  TrackedBuffer<uint8_t> frame(std::max<size_t>(frameBytes, 1));
  if (!frame) return E_FAIL;
  // Row padding goes into the file as it is: never uninitialised memory.
  std::memset(frame.get(), 0, frameBytes);

  PaletteRecord colors{};
  colors.capacity = 256;
  if (palette) {
    PaletteRequest request{
        0, 0, kAllLayers, PaletteOptionSetting(), ColorCountSetting(), kTransparencyOpaque};
    hr = document->MakePalette(&colors, &request);
    if (FAILED(hr)) return hr;
    // The count drives the loop and the write over the 256 palette entries below, so it is forced
    // into 0 to 256 whatever the document returns.
    colors.used = std::clamp(colors.used, 0, 256);
    infoHeader.colorsUsed = static_cast<uint32_t>(colors.used);
  }

  RenderRequest render{format,
                       0,
                       kAllLayers,
                       frame.get(),
                       static_cast<int32_t>(frameBytes),
                       RenderOptionSetting(),
                       RenderLevelSetting(),
                       kTransparencyOpaque};
  // The palette has to be made before this call, since indexed pixels refer to its entries.
  hr = document->Render(&render, palette ? &colors : nullptr);
  if (FAILED(hr)) return hr;

  const uint8_t* pixels = frame.get();
  size_t pixelBytes = frameBytes;
  TrackedBuffer<uint8_t> encoded(compress ? BmpRleCapacity(stride, info.height) : 0);
  if (compress) {
    if (!encoded) return E_FAIL;
    size_t length = 0;
    auto encode = bits == 4 ? &EncodeBmpRle4 : &EncodeBmpRle8;
    hr = encode(frame.get(), stride, info.height, encoded.get(),
                BmpRleCapacity(stride, info.height), &length, progress);
    // The info header stores the encoded length in 32 bits, so a longer result cannot be
    // described. Results other than S_OK from the encoder all end as E_FAIL.
    if (hr != S_OK || length > UINT32_MAX) return E_FAIL;
    pixels = encoded.get();
    pixelBytes = length;
    // The encoded length replaces the plain image size, which is why the info header is serialized
    // only after encoding.
    infoHeader.imageSize = static_cast<uint32_t>(length);
  }

  uint8_t fileBytes[kBmpFileHeaderSize];
  uint8_t infoBytes[kBmpInfoHeaderSize];
  // This first copy reserves the space; its pixel offset and file size are filled in after the
  // pixels are written.
  SerializeBmpFileHeader(fileHeader, fileBytes);
  SerializeBmpInfoHeader(infoHeader, infoBytes);
  if (!file_.WriteExact(fileBytes, sizeof(fileBytes)) ||
      !file_.WriteExact(infoBytes, sizeof(infoBytes))) {
    return E_FAIL;
  }
  if (palette) {
    // The alpha byte of a BMP palette entry is reserved and written as 0.
    for (int32_t i = 0; i < colors.used; ++i) colors.entries[i][3] = 0;
    if (!file_.WriteExact(colors.entries, static_cast<uint32_t>(colors.used) * 4)) return E_FAIL;
  }
  // The position after the headers and palette is where the pixels begin. With a 14-byte file
  // header, a 40-byte info header and 256 colours, that is 14 + 40 + 1024 = 1078.
  int64_t pixelOffset = file_.Position();
  if (pixelOffset < 0) return E_FAIL;

  // Encoding has used the first quarter of the scale, so compressed writing continues from 0.25,
  // where WriteChunks picks up.
  hr = progress(compress ? 0.25f : 0.0f);
  if (hr < 0) return hr;
  hr = WriteChunks(pixels, pixelBytes, compress, progress);
  if (hr != S_OK) return hr;

  // The file header is patched with where the pixels start and the size of the whole
  // file; readers take a wrong size field for a damaged file. A file beyond what the
  // 32-bit field holds keeps 0 there.
  const int64_t fileSize = file_.Position();
  if (fileSize < 0) return E_FAIL;
  fileHeader.pixelOffset = static_cast<uint32_t>(pixelOffset);
  fileHeader.fileSize = fileSize <= int64_t{UINT32_MAX} ? static_cast<uint32_t>(fileSize) : 0;
  SerializeBmpFileHeader(fileHeader, fileBytes);
  // The second copy has the same size as the first and so overwrites just that, leaving the info
  // header behind it intact.
  if (!file_.SeekTo(0) || !file_.WriteExact(fileBytes, sizeof(fileBytes))) return E_FAIL;
  hr = progress(1.0f);
  // Positive progress results are turned into S_OK, while a cancellation at this last report is
  // still returned although the file is complete.
  return hr < 0 ? hr : S_OK;
}

}  // namespace kelv
