// A small test host for the file filters: a document source that renders a known
// picture in any buffer format, a progress sink, temporary files, and the module's
// filter objects through its class factory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "server/file_records.h"
#include "server/host_interfaces.h"
#include "support/guarded_buffer.h"
#include "support/run_command.h"
#include "tests/server/module_api.h"
#include "win32/crt.h"

namespace kelv::test {

using host::ComPtr;

// Class bytes of the filters under test.
constexpr uint8_t kBmpImport = 0x00, kBmpExport = 0x0A;
constexpr uint8_t kJpgImport = 0x08, kJpgExport = 0x0C;
constexpr uint8_t kGifImport = 0x09, kGifExport = 0x0D;
constexpr uint8_t kPngImport = 0x32, kPngExport = 0x33;
constexpr uint8_t kKvdImport = 0x38, kKvdExport = 0x39;

// A failed creation is recorded but doesn't stop the test, so the result can be null; Import tests
// for that before using it.
inline ComPtr<IBitmapImportFilter> NewImporter(uint8_t xx) {
  ComPtr<IBitmapImportFilter> p;
  EXPECT_EQ(CreateObject(xx, IID_IBitmapImportFilter, p.put_void()), S_OK);
  return p;
}
inline ComPtr<IBitmapExportFilter> NewExporter(uint8_t xx) {
  ComPtr<IBitmapExportFilter> p;
  EXPECT_EQ(CreateObject(xx, IID_IBitmapExportFilter, p.put_void()), S_OK);
  return p;
}

// Callers keep the result in a local variable, because the pointer from c_str() is valid only as
// long as the string is.
inline std::u16string Wide(const std::string& path) {
  return Utf8ToWide(path);
}

// A file that can't be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Replaces what the file held, so writing fewer bytes leaves no old tail behind.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
// Needs four bytes from at on; the index isn't checked. The top byte is widened to unsigned before
// the shift because 0x80 or more would reach the sign bit of an int. The bytes 01 02 00 80 give
// 0x80000201.
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Lowest byte first, as Le32 reads it: 0x01020304 is stored as 04 03 02 01. The vector must
// already have the four bytes.
inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Progress answers: every call is logged; the call numbered cancelAt answers `answer`.
struct ProgressScript {
  std::vector<float> fractions;
  // Calls are numbered from 0, so -1 matches none and the script lets everything through.
  int cancelAt = -1;
  // Negative, so it counts as a failure, and different from E_FAIL, so a test can tell whether a
  // filter passes the answer on or puts its own in place.
  HRESULT answer = -7;
  HRESULT Next(float fraction) {
    // Logged before the comparison, so the refused call is counted too: with cancelAt 0 the list
    // ends with one entry if the filter stops at once.
    fractions.push_back(fraction);
    return static_cast<int>(fractions.size()) - 1 == cancelAt ? answer : S_OK;
  }
};

class FakeProgress final : public IProgressSink {
 public:
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override { return script.Next(fraction); }
  HRESULT STDMETHODCALLTYPE GetImportOptions(int32_t* out) override {
    optionsAsked = true;
    if (out) *out = options;
    return S_OK;
  }
  ProgressScript script;
  int32_t options = 0;
  bool optionsAsked = false;
};

// The picture every fake document renders, the same in every format: smooth colours
// (so that lossy files stay close), a pattern of alpha, indices cycling through the
// palette.
struct PictureColor {
  // The order is that of the bytes in the 24 and 32 bit buffers, and PictureAt fills the members
  // by position.
  uint8_t b, g, r, a;
};
// Blue grows with x and green with y, both reaching 255 at the far edge: at width 13, x = 6 gives
// 1530 / 12 = 127. The max keeps a picture one pixel wide or high from dividing by zero. Red tells
// frames and layers apart: two frames of two layers give 96, 116, 136 and 156.
inline PictureColor PictureAt(int x, int y, int w, int h, int frame, int layer) {
  return PictureColor{static_cast<uint8_t>((x * 255) / std::max(1, w - 1)),
                      static_cast<uint8_t>((y * 255) / std::max(1, h - 1)),
                      static_cast<uint8_t>(96 + 40 * frame + 20 * layer),
                      static_cast<uint8_t>((x + y) % 5 == 0   ? 0
                                           : (x + y) % 5 == 1 ? 128
                                                              : 255)};
}
// Each row starts 3 further on than the one before. As 3 is odd, neighbouring rows differ even
// with two colours, so a shifted or swapped row shows up.
inline uint8_t IndexAt(int x, int y, int colors) {
  return static_cast<uint8_t>((x + 3 * y) % colors);
}
// The casts keep the low 8 bits: entry 20 is 140, 265 - 256 = 9 and 591 - 512 = 79. The odd
// factors make the 256 entries differ in each colour byte. RoundTrip calls this again for the
// expected palette.
inline void PaletteEntry(int i, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(i * 7);
  out[1] = static_cast<uint8_t>(i * 13 + 5);
  out[2] = static_cast<uint8_t>(i * 29 + 11);
  out[3] = i == 0 ? 0 : 255;  // entry 0 stands for transparent pixels
}

class FakeDocument final : public IDocumentSource {
 public:
  FakeDocument(int32_t width, int32_t height) {
    // Clears the whole record first, so fields not set below reach the filter as zero.
    std::memset(&info, 0, sizeof(info));
    info.format = kBufferBGRA32;
    info.frameCount = 1;
    info.layerCount = 1;
    info.width = width;
    info.height = height;
    // The two resolutions differ, so a filter that swaps them can be noticed.
    info.dpiX = 72;
    info.dpiY = 96;
    info.one = 1;
    info.frameDuration = 100000000;
  }

  HRESULT STDMETHODCALLTYPE Progress(float fraction) override {
    // Logged twice on purpose: calls keeps the order among the document's other calls, the script
    // keeps the fractions.
    calls.push_back("Progress");
    return progress.Next(fraction);
  }
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t, int32_t, intptr_t*, int32_t) override {
    // Filters have to manage without extra streams. This call leaves no entry in calls.
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override {
    calls.push_back("GetInfo");
    *out = info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override {
    calls.push_back("GetFrameInfo " + std::to_string(frame));
    std::memset(out, 0, sizeof(*out));
    // A frame without an entry in frames gets a zeroed record with the common duration, so simple
    // tests need not fill the list.
    if (frame >= 0 && frame < static_cast<int32_t>(frames.size())) {
      *out = frames[frame];
    } else {
      out->duration = info.frameDuration;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override {
    calls.push_back("GetLayerInfo " + std::to_string(layer));
    std::memset(out, 0, sizeof(*out));
    if (layer >= 0 && layer < static_cast<int32_t>(layers.size())) *out = layers[layer];
    // The record is filled even when a test sets a failing result here.
    return layerInfoResult;
  }
  HRESULT STDMETHODCALLTYPE Render(RenderRequest* request, PaletteRecord* palette) override {
    calls.push_back("Render " + std::to_string(request->frame) + " " +
                    std::to_string(request->layer));
    // Recorded before the checks, so a request that is refused below can still be examined.
    renders.push_back(*request);
    const uint32_t bits = BufferFormatBits(request->format);
    const uint32_t stride = BufferStride(bits, static_cast<uint32_t>(info.width));
    // Zero bits means a format without a known size. The product is taken in 64 bits so that a
    // large picture can't wrap round and seem to fit.
    if (bits == 0 || uint64_t{stride} * info.height > static_cast<uint64_t>(request->bufferSize)) {
      return E_INVALIDARG;
    }
    auto* out = static_cast<uint8_t*>(request->buffer);
    const int colors = bits == 1 ? 2 : bits == 4 ? 16 : 256;
    for (int32_t row = 0; row < info.height; ++row) {
      uint8_t* line = out + size_t{stride} * row;
      // Row 0 of the buffer is the bottom line of the picture: at height 7 it shows y = 6.
      const int y = info.height - 1 - row;  // bottom-up
      for (int32_t x = 0; x < info.width; ++x) {
        const PictureColor c =
            PictureAt(x, y, info.width, info.height, request->frame, request->layer);
        switch (request->format) {
          case kBuffer1Bit:
            // The leftmost pixel is the highest bit: x = 9 is bit 0x40 of byte 1. Bits are cleared
            // as well as set because the caller's buffer may hold anything; those past the last
            // pixel stay as they were.
            if (IndexAt(x, y, colors))
              line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            else
              line[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            break;
          case kBuffer4Bit:
            // Even pixels take the high half of the byte and odd ones the low half, and the other
            // half is kept so that a pixel doesn't wipe out its neighbour.
            line[x / 2] =
                (x % 2 == 0)
                    ? static_cast<uint8_t>((IndexAt(x, y, colors) << 4) | (line[x / 2] & 0x0F))
                    : static_cast<uint8_t>((line[x / 2] & 0xF0) | IndexAt(x, y, colors));
            break;
          case kBuffer8Bit:
            line[x] = IndexAt(x, y, colors);
            break;
          case kBuffer555: {
            // Five bits for each colour, red on top and the highest bit 0. Red 96, green 0 and
            // blue 255 become 12, 0 and 31, so 0x301F, stored as 1F 30.
            const uint16_t v =
                static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
            line[2 * x] = static_cast<uint8_t>(v);
            line[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            break;
          }
          case kBufferBGR24:
            line[3 * x] = c.b;
            line[3 * x + 1] = c.g;
            line[3 * x + 2] = c.r;
            break;
          case kBufferBGRA32:
            line[4 * x] = c.b;
            line[4 * x + 1] = c.g;
            line[4 * x + 2] = c.r;
            // The alpha pattern appears only if the request asks for transparencyMode 4; otherwise
            // the picture is opaque.
            line[4 * x + 3] = request->transparencyMode == 4 ? c.a : 255;
            break;
          case kBufferBGRA64: {
            // Multiplying by 257 repeats the byte, so 255 becomes 65535. Flipping the lowest bit
            // of blue in odd columns and of red in odd rows makes the low byte differ from the
            // high one there, so a filter that drops to 8 bits and widens again is caught.
            const uint16_t v[4] = {
                static_cast<uint16_t>(c.b * 257 ^ (x & 1)), static_cast<uint16_t>(c.g * 257),
                static_cast<uint16_t>(c.r * 257 ^ (y & 1)),
                static_cast<uint16_t>(request->transparencyMode == 4 ? c.a * 257 : 65535)};
            for (int k = 0; k < 4; ++k) {
              line[8 * x + 2 * k] = static_cast<uint8_t>(v[k]);
              line[8 * x + 2 * k + 1] = static_cast<uint8_t>(v[k] >> 8);
            }
            break;
          }
          default:
            return E_INVALIDARG;
        }
      }
    }
    // Copies the whole buffer by its stated size, row padding included. A refused request adds
    // nothing here, so rendered can be shorter than renders.
    rendered.emplace_back(out, out + request->bufferSize);
    return renderResult;
  }
  HRESULT STDMETHODCALLTYPE MakePalette(PaletteRecord* palette, PaletteRequest* request) override {
    calls.push_back("MakePalette");
    paletteRequests.push_back(*request);
    // The smallest of the request, the palette's room and 256; a count of zero or less asks for
    // 256. A request for 16 colours with room for 256 fills 16 entries.
    const int used =
        std::min({request->colorCount > 0 ? request->colorCount : 256, palette->capacity, 256});
    for (int i = 0; i < used; ++i) PaletteEntry(i, palette->entries[i]);
    palette->used = used;
    return paletteResult;
  }

  DocumentInfo info;
  std::vector<FrameInfo> frames;
  std::vector<LayerInfo> layers;
  // This result and the two after it let a test make a call fail after it has filled its output.
  HRESULT layerInfoResult = S_OK;
  HRESULT renderResult = S_OK;
  HRESULT paletteResult = S_OK;
  ProgressScript progress;
  std::vector<std::string> calls;
  std::vector<RenderRequest> renders;
  std::vector<PaletteRequest> paletteRequests;
  std::vector<std::vector<uint8_t>> rendered;
};

// The filter's own settings array, copied.
template <class Filter>
std::vector<SettingValue> CopySettings(Filter* filter) {
  SettingValue* values = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(filter->GetSettings(&values, &count), S_OK);
  return std::vector<SettingValue>(values, values + count);
}
template <class Filter>
void SetIntegerOption(Filter* filter, uint32_t index, int32_t value) {
  // SetSettings takes the full array, so the current records are read back and one is changed,
  // leaving the others as they were.
  std::vector<SettingValue> values = CopySettings(filter);
  ASSERT_LT(index, values.size());
  values[index].type = 1;
  values[index].integer.value = value;
  ASSERT_EQ(filter->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE), S_OK);
}

// Everything an import gives back for frame 0, layer 0.
struct Imported {
  // They start as failures, so a step that Import doesn't reach reads as failed.
  HRESULT open = E_FAIL, info = E_FAIL, read = E_FAIL;
  DocumentInfo document{};
  std::vector<uint8_t> pixels;   // stride x height bytes
  std::vector<uint8_t> palette;  // 256 entries
  // No write past the pixels or the palette.
  testing::AssertionResult guardIntact = testing::AssertionSuccess();
};

inline Imported Import(uint8_t importer, const std::string& path,
                       IProgressSink* progress = nullptr) {
  Imported result;
  ComPtr<IBitmapImportFilter> filter = NewImporter(importer);
  if (!filter) return result;
  std::u16string wide = Wide(path);
  result.open = filter->Open(wide.c_str());
  if (FAILED(result.open)) return result;
  result.info = filter->GetInfo(&result.document);
  // The sizes come from the file, which may be damaged. Anything not positive or above 64 MiB is
  // not read, which avoids a huge allocation, and read then stays E_FAIL.
  if (result.info == S_OK && result.document.height > 0 && result.document.stride > 0 &&
      uint64_t(result.document.stride) * result.document.height <= (64u << 20)) {
    const size_t size = size_t(result.document.stride) * result.document.height;
    GuardedBuffer<uint8_t> buffer(size, 0, 64);
    GuardedBuffer<uint8_t> palette(256 * 4, 0, 64);
    FakeProgress sink;
    // Without a sink from the caller a local one is used, which lets the whole import run.
    result.read = filter->ReadFrame(progress ? progress : &sink, 0, 0, buffer.data(),
                                    static_cast<int32_t>(size), palette.data());
    result.guardIntact = buffer.GuardsIntact();
    // A broken pixel guard is kept as the result; the palette's answer is taken only if the pixels
    // were intact.
    if (result.guardIntact) result.guardIntact = palette.GuardsIntact();
    result.pixels = buffer.Contents();
    result.palette = palette.Contents();
  }
  // Reached after a failed GetInfo or ReadFrame too, but not after a failed Open, which has
  // already returned.
  filter->Close();
  return result;
}

}  // namespace kelv::test
