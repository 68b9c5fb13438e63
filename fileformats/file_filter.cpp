// Shared pieces of the file filter bases.
#include "fileformats/file_filter.h"

#include <climits>
#include <cstring>

#include "server/settings_array.h"
#include "win32/crt.h"

namespace kelv {

// Converts between the host's forms and the filters' own: strings, paths, settings records, sizes
// and progress callbacks. The functions share no state, so order matters only for a DocumentInfo:
// StartDocumentInfo wipes it, the caller sets format, width, height and any resolution, and
// FinishDocumentInfo derives the rest.
bool LoadTypeString(UINT id, WCHAR* field, size_t fieldChars) {
  field[0] = 0;
  char text[100];
  // The ANSI buffer holds 100 bytes, so fieldChars must not exceed 100; the export filter passes
  // 100 and 10.
  int length = LoadStringA(ModuleInstance(), id, text, static_cast<int>(fieldChars));
  if (length <= 0) return false;
  crt::mbstowcs(field, text, fieldChars);
  field[fieldChars - 1] = 0;
  return true;
}

HRESULT CopyCounterpart(const CLSID& counterpart, CLSID* out) {
  static constexpr CLSID kNone{};
  // This test comes before the null check, so a filter without a counterpart answers E_FAIL even
  // when out is null.
  if (std::memcmp(&counterpart, &kNone, sizeof(CLSID)) == 0) return E_FAIL;
  if (!out) return E_POINTER;
  *out = counterpart;
  return S_OK;
}

bool ConvertPath(LPCWSTR path, char* out, size_t size) {
  out[0] = 0;
  if (!path) return false;
  size_t needed = crt::wcstombs(nullptr, path, 0);
  // The measured length excludes the terminator, so a 260-byte buffer takes at most 259 bytes of
  // path. A failed conversion returns the largest size_t and is refused here too.
  if (needed >= size) return false;
  crt::wcstombs(out, path, size);
  out[needed] = 0;
  return true;
}

void FillSetting(SettingValue* settings, const SettingRow& row, double value) {
  SettingValue& record = settings[row.index];
  if (row.type == kSettingReal) {
    SetRealSetting(record, value, row.minimum, row.maximum, row.continuous, true);
  } else {
    SetIntegerSetting(record, static_cast<int32_t>(value), static_cast<int32_t>(row.minimum),
                      static_cast<int32_t>(row.maximum), row.continuous, true);
  }
}

// An 8-bit file, for example, gets transparency mode 2 and 256 colours, while the alpha formats
// get mode 4 and a colour count of 0.
void FillReadSettings(SettingValue* settings, int32_t format) {
  int32_t transparency = 0;
  int32_t colorCount = 0;
  bool keepTransparency = false;
  switch (format) {
    case kBuffer1Bit:
      transparency = kTransparencyOpaque;
      colorCount = 2;
      break;
    case kBuffer4Bit:
      transparency = kTransparencyOpaque;
      colorCount = 16;
      break;
    case kBuffer8Bit:
      transparency = kTransparencyPaletteEntry;
      colorCount = 256;
      break;
    case kBuffer16BitIndexed:
      transparency = kTransparencyPaletteEntry;
      colorCount = 65536;
      break;
    case kBufferBGRA32:
    case kBufferBGRA64:
      transparency = kTransparencyAlpha;
      break;
    case kBuffer10:
    case kBuffer11:
      // For these two formats the transparency record is left untouched, so whatever the caller
      // stored there stands.
      keepTransparency = true;
      break;
    default:  // 4 to 7 and anything else
      transparency = kTransparencyOpaque;
      break;
  }
  const auto& rows = kReadCommonRows;
  FillSetting(settings, rows[kSettingFormat], format);
  if (!keepTransparency) FillSetting(settings, rows[kSettingTransparencyMode], transparency);
  FillSetting(settings, rows[kSettingColorCount], colorCount);
  for (uint32_t index : {kSettingLocalPalettes, kSettingHostPercent, kSettingPaletteOption,
                         kSettingRenderOption, kSettingRenderLevel}) {
    FillSetting(settings, rows[index], rows[index].value);
  }
}

int32_t SettingInteger(const SettingValue& record, int32_t fallback) {
  if (record.type == kSettingInteger) return record.integer.value;
  if (record.type == kSettingReal) {
    double v = record.real.value;
    // Converting NaN or an out-of-range double to an integer is undefined, so those give the
    // fallback. The limits apply before truncation: 2147483647.9 still passes and becomes
    // 2147483647.
    if (v != v || v >= 2147483648.0 || v <= -2147483649.0) return fallback;
    return static_cast<int32_t>(v);
  }
  return fallback;
}

double SettingReal(const SettingValue& record, double fallback) {
  if (record.type == kSettingReal) return record.real.value;
  if (record.type == kSettingInteger) return record.integer.value;
  return fallback;
}

int32_t SettingInteger(const SettingValue* settings, const SettingRow& row) {
  return SettingInteger(settings[row.index], static_cast<int32_t>(row.value));
}

double SettingReal(const SettingValue* settings, const SettingRow& row) {
  return SettingReal(settings[row.index], row.value);
}

int64_t PhysicalSize(int32_t pixels, int32_t dpi) {
  if (dpi == 0) dpi = kDefaultDpi;
  // The fraction is dropped: 100 pixels at 75 dpi give 33,866,666 nm.
  long double size = static_cast<long double>(pixels) * 25400000.0L / dpi;
  return static_cast<int64_t>(size);
}

int64_t PhysicalSizeAt75(int32_t pixels) {
  // The factor 1/75 is rounded before it multiplies, so after truncation the result can differ by
  // one from PhysicalSize at 75 dpi.
  long double size = static_cast<long double>(pixels) * 25400000.0L * (1.0L / 75.0L);
  return static_cast<int64_t>(size);
}

void StartDocumentInfo(DocumentInfo* info) {
  std::memset(info, 0, sizeof(*info));
  info->one = 1;
}

void FinishDocumentInfo(DocumentInfo* info) {
  info->stride = static_cast<int32_t>(
      BufferStride(BufferFormatBits(info->format), static_cast<uint32_t>(info->width)));
  // Zero resolutions are replaced before the sizes are computed, so the stored dpi and the
  // physical size agree.
  if (info->dpiX == 0) info->dpiX = kDefaultDpi;
  if (info->dpiY == 0) info->dpiY = kDefaultDpi;
  info->physicalWidth = PhysicalSize(info->width, info->dpiX);
  info->physicalHeight = PhysicalSize(info->height, info->dpiY);
}

size_t FrameBytes(uint32_t stride, int32_t height) {
  if (height <= 0) return 0;
  // The product is taken in 64 bits, where it cannot overflow. A stride of 65536 with 32768 rows
  // makes 2147483648, one over the limit, and gives 0.
  uint64_t bytes = uint64_t{stride} * static_cast<uint64_t>(height);
  return bytes > INT32_MAX ? 0 : static_cast<size_t>(bytes);
}

HRESULT SinglePictureFrameInfo(FrameInfo* out) {
  if (!out) return E_INVALIDARG;
  std::memset(out, 0, sizeof(*out));
  out->duration = kSinglePictureDuration;
  return S_OK;
}

namespace {

// The context must be the same interface pointer type that ProgressOf stored, since a void pointer
// carries no base-class adjustment.
HRESULT SinkProgress(void* context, float fraction) {
  return static_cast<IProgressSink*>(context)->Progress(fraction);
}
HRESULT DocumentProgress(void* context, float fraction) {
  return static_cast<IDocumentSource*>(context)->Progress(fraction);
}

}  // namespace

ProgressReporter ProgressOf(IProgressSink* sink) {
  // A host that passes no sink simply gets no reports.
  return sink ? ProgressReporter{&SinkProgress, sink} : ProgressReporter{};
}

ProgressReporter ProgressOf(IDocumentSource* document) {
  return document ? ProgressReporter{&DocumentProgress, document} : ProgressReporter{};
}

}  // namespace kelv
