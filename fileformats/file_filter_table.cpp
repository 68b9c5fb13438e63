// The thirteen file filters: descriptors (type strings, pages, settings, capability
// tables, common-setting defaults, counterparts), their setting rows and create functions.
#include <new>

#include "fileformats/avi/avi_export.h"
#include "fileformats/avi/avi_import.h"
#include "fileformats/avi/avi_settings.h"
#include "fileformats/bmp/bmp_export.h"
#include "fileformats/bmp/bmp_import.h"
#include "fileformats/bmp/bmp_settings.h"
#include "fileformats/export_filter.h"
#include "fileformats/gif/gif_export.h"
#include "fileformats/gif/gif_import.h"
#include "fileformats/gif/gif_settings.h"
#include "fileformats/import_filter.h"
#include "fileformats/jpeg/jpeg_export.h"
#include "fileformats/jpeg/jpeg_import.h"
#include "fileformats/jpeg/jpeg_settings.h"
#include "fileformats/kvd/kvd_export.h"
#include "fileformats/kvd/kvd_import.h"
#include "fileformats/png/png_export.h"
#include "fileformats/png/png_import.h"
#include "fileformats/png/png_settings.h"
#include "fileformats/psd/psd_import.h"
#include "resources/resource_ids.h"
#include "server/class_list.h"
#include "server/interface_ids.h"

namespace kelv {
namespace {

// The PSD import filter has no counterpart: its CLSID reads all zeros.
constexpr int kClassByteNone = -1;

// Builds the filters' setting rows and descriptors at compile time and defines one create function
// per filter. Each line of the two macro lists expands into a function that holds its rows and
// descriptor as static constants and hands them to CreateFilter. For an export filter the rows are
// made first and the descriptor's defaults are read from them, so the two cannot drift apart.
// Counterparts link import and export filters by class byte; a negative value gives the all-zero
// CLSID that CopyCounterpart answers with E_FAIL.
constexpr CLSID Counterpart(int xx) {
  return xx < 0 ? CLSID{} : PluginClsid(static_cast<uint8_t>(xx));
}

// The values are placed by position, so their order must follow the members of the descriptor
// struct. The settings count must exceed the index of the format's last own row: the BMP import
// passes 9 for rows 0 to 8.
constexpr FileFilterDescriptor::Import MakeImport(uint32_t classes, uint32_t nameId,
                                                  uint32_t descriptionId, uint32_t extensionId,
                                                  uint32_t settingCount, int counterpart) {
  return FileFilterDescriptor::Import{kCategoryImport,
                                      classes,
                                      nameId,
                                      descriptionId,
                                      extensionId,
                                      0,
                                      0,
                                      0,
                                      settingCount,
                                      nullptr,
                                      Counterpart(counterpart)};
}

// One entry of a capability table in sparse form: format is the index in the descriptor's array,
// value is what is stored there.
struct Capability {
  int format;
  uint32_t value;
};

// Fills an export descriptor from the list's values, the capability entries and the finished rows.
// The rows must start with the eight common ones in index order, because the defaults are looked
// up by position.
template <size_t N>
constexpr FileFilterDescriptor::Export MakeExport(uint32_t classes, uint32_t nameId,
                                                  uint32_t descriptionId, uint32_t extensionId,
                                                  uint32_t dialogId, uint32_t exportFlag,
                                                  uint32_t settingCount, int counterpart,
                                                  const Capability (&caps)[N], SettingRows rows) {
  // Value initialization zeroes the whole descriptor, so formats that the capability entries do
  // not name stay 0.
  FileFilterDescriptor::Export d{};
  d.categoryFlags = kCategoryExport;
  d.documentTypes = classes;
  d.nameId = nameId;
  d.descriptionId = descriptionId;
  d.extensionId = extensionId;
  d.dialogId = dialogId;
  d.exportFlag = exportFlag;
  d.settingCount = settingCount;
  // The JPG table, for instance, sets element 7 to 0x31 and nothing else. If a format were listed
  // twice, the later value would win. As the descriptors are constexpr, an index outside the array
  // stops the build.
  for (const Capability& c : caps) d.capabilities[c.format] = c.value;
  // The descriptor carries the common rows' values: the records and the host's format
  // page start from the same defaults.
  auto integer = [&](CommonSetting s) { return static_cast<int32_t>(rows[s].value); };
  // Rows keep every value as a double, so the integer settings are cast back here, while the host
  // percent and render level are copied as they are. For GIF, the defaults (2, 2, 256, 0) become
  // format 2, transparency mode 2, 256 colours and render option 0; the palette option is 4 for
  // each export filter, as CommonRows sets it.
  d.defaultFormat = integer(kSettingFormat);
  d.defaultTransparencyMode = integer(kSettingTransparencyMode);
  d.defaultColorCount = integer(kSettingColorCount);
  d.defaultLocalPalettes = integer(kSettingLocalPalettes);
  d.defaultHostPercent = rows[kSettingHostPercent].value;
  d.defaultPaletteOption = integer(kSettingPaletteOption);
  d.defaultRenderOption = integer(kSettingRenderOption);
  d.defaultRenderLevel = rows[kSettingRenderLevel].value;
  d.counterpart = Counterpart(counterpart);
  return d;
}

// GetCapabilities copies these values out and CreateFormatPage hands them to the host's page. Each
// export filter's default format has an entry in its own table, such as format 7 for BMP and
// format 2 for GIF; keep that true when changing either.
constexpr Capability kBmpCaps[] = {{0, 0x11}, {1, 0x11}, {2, 0x11},
                                   {6, 0x13}, {7, 0x31}, {8, 0x17}};
constexpr Capability kAviCaps[] = {{6, 0x11}, {7, 0x31}, {8, 0x17}};
constexpr Capability kJpgCaps[] = {{7, 0x31}};
constexpr Capability kGifCaps[] = {{2, 0x33}};
constexpr Capability kPngCaps[] = {{0, 0x17}, {1, 0x17}, {2, 0x17}, {3, 0x03},
                                   {7, 0x11}, {8, 0x35}, {9, 0x15}};
constexpr Capability kKvdCaps[] = {{8, 0x34}};

// The rows a filter declares: those below its settings count (none for PSD, which has no
// settings at all).
constexpr SettingRows RowsBelow(SettingRows rows, uint32_t count) {
  // The scan stops at the first row whose index reaches the count, so it relies on ascending
  // indices. A count of 9 keeps all nine BMP rows, 8 keeps the common rows of KVD, and 0 keeps
  // none. The result is a view, so the rows must outlive whoever holds it.
  size_t n = 0;
  while (n < rows.size() && rows[n].index < count) ++n;
  return rows.first(n);
}

// Whether a filter's rows lie below its settings count (a filter without settings
// declares none of them).
constexpr bool RowsFit(SettingRows rows, uint32_t count) {
  // Only the last row is checked, which is enough while the indices ascend. The zero case is
  // needed for PSD: its row array still holds the eight common rows, whose last index, 7, is not
  // below 0.
  return count == 0 || rows.back().index < count;
}

// Builds one filter; its constructor takes the rows after the descriptor.
template <class Filter>
HRESULT CreateFilter(IUnknown* outer, void** out, const typename Filter::DescriptorType& d,
                     SettingRows rows) {
  // The output is cleared before allocation, so running out of memory leaves null there. On
  // success it receives the object's non-delegating interface, which under COM aggregation is the
  // one the creator must hold, since the other interfaces pass their reference counting on to the
  // outer object.
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* object = new (std::nothrow) PluginClass<Filter>(outer, d, rows);
  if (!object) return E_OUTOFMEMORY;
  *out = static_cast<INonDelegatingUnknown*>(object);
  return S_OK;
}

}  // namespace

// Import filters: word, class, document classes, name, description, extension,
// settings, counterpart (kClassByteNone: none), the format's own rows.
#define KELV_IMPORT_FILTERS(X)                                                       \
  X(BMPImport, BmpImportFilter, 1, IDS_BMP_IMPORT_NAME, IDS_BMP_IMPORT_DESCRIPTION,  \
    IDS_BMP_IMPORT_EXTENSION, 9, kClassByteBMPExport, kBmpImportRows)                \
  X(AVIImport, AviImportFilter, 2, IDS_AVI_IMPORT_NAME, IDS_AVI_IMPORT_DESCRIPTION,  \
    IDS_AVI_IMPORT_EXTENSION, 9, kClassByteAVIExport, kAviImportRows)                \
  X(JPGImport, JpegImportFilter, 1, IDS_JPG_IMPORT_NAME, IDS_JPG_IMPORT_DESCRIPTION, \
    IDS_JPG_IMPORT_EXTENSION, 10, kClassByteJPGExport, kJpegImportRows)              \
  X(GIFImport, GifImportFilter, 3, IDS_GIF_IMPORT_NAME, IDS_GIF_IMPORT_DESCRIPTION,  \
    IDS_GIF_IMPORT_EXTENSION, 13, kClassByteGIFExport, kGifImportRows)               \
  X(PSDImport, PsdImportFilter, 1, IDS_PSD_IMPORT_NAME, IDS_PSD_IMPORT_DESCRIPTION,  \
    IDS_PSD_IMPORT_EXTENSION, 0, kClassByteNone, kNoOwnRows)                         \
  X(PNGImport, PngImportFilter, 1, IDS_PNG_IMPORT_NAME, IDS_PNG_IMPORT_DESCRIPTION,  \
    IDS_PNG_IMPORT_EXTENSION, 9, kClassBytePNGExport, kPngImportRows)                \
  X(KVDImport, KvdImportFilter, 3, IDS_KVD_IMPORT_NAME, IDS_KVD_IMPORT_DESCRIPTION,  \
    IDS_KVD_IMPORT_EXTENSION, 8, kClassByteKVDExport, kNoOwnRows)

// The rows and descriptor are static because the filter is given views and references to them that
// must stay valid after the function returns. The assertion stops the build when a format's own
// row lies at or beyond the settings count.
#define KELV_DEFINE_IMPORT(word, cls, classes, nameId, descId, extId, count, counterpart, own) \
  HRESULT Create##word(IUnknown* outer, void** out) {                                          \
    static constexpr auto kRows = ImportRows(own);                                             \
    static_assert(RowsFit(kRows, count));                                                      \
    static constexpr FileFilterDescriptor::Import kDescriptor =                                \
        MakeImport(classes, nameId, descId, extId, count, counterpart);                        \
    return CreateFilter<cls>(outer, out, kDescriptor, RowsBelow(kRows, count));                \
  }
// Defines CreateBMPImport, CreateAVIImport and so on, one per list line, so adding a filter means
// adding a line with a matching count. The export list works the same way, with two differences.
// Its rows are passed whole, because its assertion makes the last index lie below the count
// without an exception for zero. Its defaults are parenthesized so that their commas survive as
// one macro argument; placed after KELV_DEFAULTS, the parentheses become that macro's argument
// list, and (7, 1, 0, 1) turns into a CommonDefaults.
KELV_IMPORT_FILTERS(KELV_DEFINE_IMPORT)
#undef KELV_DEFINE_IMPORT

// Export filters: word, class, document classes, name, description, extension, page,
// export flag, settings, counterpart, capabilities, defaults of Format,
// TransparencyMode, ColorCount and RenderOption, the format's own rows.
#define KELV_EXPORT_FILTERS(X)                                                                    \
  X(BMPExport, BmpExportFilter, 1, IDS_BMP_EXPORT_NAME, IDS_BMP_EXPORT_DESCRIPTION,               \
    IDS_BMP_EXPORT_EXTENSION, IDD_BMP_EXPORT, 2, 9, kClassByteBMPImport, kBmpCaps, (7, 1, 0, 1),  \
    kBmpExportRows)                                                                               \
  X(AVIExport, AviExportFilter, 2, IDS_AVI_EXPORT_NAME, IDS_AVI_EXPORT_DESCRIPTION,               \
    IDS_AVI_EXPORT_EXTENSION, IDD_AVI_EXPORT, 0, 9, kClassByteAVIImport, kAviCaps, (7, 1, 0, 1),  \
    kAviExportRows)                                                                               \
  X(JPGExport, JpegExportFilter, 1, IDS_JPG_EXPORT_NAME, IDS_JPG_EXPORT_DESCRIPTION,              \
    IDS_JPG_EXPORT_EXTENSION, IDD_JPG_EXPORT, 2, 10, kClassByteJPGImport, kJpgCaps, (7, 1, 0, 1), \
    kJpegExportRows)                                                                              \
  X(GIFExport, GifExportFilter, 3, IDS_GIF_EXPORT_NAME, IDS_GIF_EXPORT_DESCRIPTION,               \
    IDS_GIF_EXPORT_EXTENSION, IDD_GIF_EXPORT, 2, 13, kClassByteGIFImport, kGifCaps,               \
    (2, 2, 256, 0), kGifExportRows)                                                               \
  X(PNGExport, PngExportFilter, 1, IDS_PNG_EXPORT_NAME, IDS_PNG_EXPORT_DESCRIPTION,               \
    IDS_PNG_EXPORT_EXTENSION, IDD_PNG_EXPORT, 2, 9, kClassBytePNGImport, kPngCaps, (8, 4, 0, 1),  \
    kPngExportRows)                                                                               \
  X(KVDExport, KvdExportFilter, 3, IDS_KVD_EXPORT_NAME, IDS_KVD_EXPORT_DESCRIPTION,               \
    IDS_KVD_EXPORT_EXTENSION, IDD_NO_SETTINGS, 2, 8, kClassByteKVDImport, kKvdCaps, (8, 4, 0, 1), \
    kNoOwnRows)

#define KELV_DEFAULTS(format, mode, colors, render) \
  CommonDefaults {                                  \
    format, mode, colors, render                    \
  }
#define KELV_DEFINE_EXPORT(word, cls, classes, nameId, descId, extId, dialogId, flag, count, \
                           counterpart, caps, defaults, own)                                 \
  HRESULT Create##word(IUnknown* outer, void** out) {                                        \
    static constexpr auto kRows = ExportRows(KELV_DEFAULTS defaults, own);                   \
    static_assert(kRows.back().index < count);                                               \
    static constexpr FileFilterDescriptor::Export kDescriptor = MakeExport(                  \
        classes, nameId, descId, extId, dialogId, flag, count, counterpart, caps, kRows);    \
    return CreateFilter<cls>(outer, out, kDescriptor, kRows);                                \
  }
KELV_EXPORT_FILTERS(KELV_DEFINE_EXPORT)
#undef KELV_DEFINE_EXPORT
#undef KELV_DEFAULTS

}  // namespace kelv
