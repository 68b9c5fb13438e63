// The thirteen file filters: descriptors (type strings, pages, settings, capability
// tables, common-setting defaults, counterparts) and create functions.
#include "fileformats/bmp/bmp_export.h"
#include "fileformats/bmp/bmp_import.h"
#include "fileformats/export_filter.h"
#include "fileformats/import_filter.h"
#include "fileformats/jpeg/jpeg_export.h"
#include "fileformats/jpeg/jpeg_import.h"
#include "fileformats/kvd/kvd_export.h"
#include "fileformats/kvd/kvd_import.h"
#include "fileformats/png/png_export.h"
#include "fileformats/png/png_import.h"
#include "fileformats/psd/psd_import.h"
#include "server/class_list.h"
#include "server/interface_ids.h"

namespace kelv {
namespace {

constexpr CLSID Counterpart(int xx) {
  return xx < 0 ? CLSID{} : PluginClsid(static_cast<uint8_t>(xx));
}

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

struct Capability {
  int format;
  uint32_t value;
};

struct ExportDefaults {
  int32_t format;
  int32_t transparencyMode;
  int32_t colorCount;
  int32_t renderOption;
};

template <size_t N>
constexpr FileFilterDescriptor::Export MakeExport(uint32_t classes, uint32_t nameId,
                                                  uint32_t descriptionId, uint32_t extensionId,
                                                  uint32_t dialogId, uint32_t exportFlag,
                                                  uint32_t settingCount, int counterpart,
                                                  const Capability (&caps)[N],
                                                  ExportDefaults defaults) {
  FileFilterDescriptor::Export d{};
  d.categoryFlags = kCategoryExport;
  d.documentTypes = classes;
  d.nameId = nameId;
  d.descriptionId = descriptionId;
  d.extensionId = extensionId;
  d.dialogId = dialogId;
  d.exportFlag = exportFlag;
  d.settingCount = settingCount;
  for (const Capability& c : caps) d.capabilities[c.format] = c.value;
  d.defaultFormat = defaults.format;
  d.defaultTransparencyMode = defaults.transparencyMode;
  d.defaultColorCount = defaults.colorCount;
  d.defaultLocalPalettes = 0;
  d.defaultHostPercent = 0.0;
  d.defaultPaletteOption = 4;
  d.defaultRenderOption = defaults.renderOption;
  d.defaultRenderLevel = 1.0;
  d.counterpart = Counterpart(counterpart);
  return d;
}

constexpr Capability kBmpCaps[] = {{0, 0x11}, {1, 0x11}, {2, 0x11},
                                   {6, 0x13}, {7, 0x31}, {8, 0x17}};
constexpr Capability kAviCaps[] = {{6, 0x11}, {7, 0x31}, {8, 0x17}};
constexpr Capability kJpgCaps[] = {{7, 0x31}};
constexpr Capability kGifCaps[] = {{2, 0x33}};
constexpr Capability kPngCaps[] = {{0, 0x17}, {1, 0x17}, {2, 0x17}, {3, 0x03},
                                   {7, 0x11}, {8, 0x35}, {9, 0x15}};
constexpr Capability kKvdCaps[] = {{8, 0x34}};

}  // namespace

// Import filters: word, class, document classes, name, description, extension,
// settings, counterpart CLSID byte (-1: none).
#define KELV_IMPORT_FILTERS(X)                            \
  X(BMPImport, BmpImportFilter, 1, 64, 1, 2, 9, 0x0A)     \
  X(AVIImport, ImportFilter, 2, 65, 5, 6, 9, 0x0B)        \
  X(JPGImport, JpegImportFilter, 1, 67, 13, 14, 10, 0x0C) \
  X(GIFImport, ImportFilter, 3, 66, 9, 10, 13, 0x0D)      \
  X(PSDImport, PsdImportFilter, 1, 68, 38, 39, 0, -1)     \
  X(PNGImport, PngImportFilter, 1, 92, 93, 94, 9, 0x33)   \
  X(KVDImport, KvdImportFilter, 3, 126, 125, 124, 8, 0x39)

#define KELV_DEFINE_IMPORT(word, cls, classes, nameId, descId, extId, count, counterpart) \
  HRESULT Create##word(IUnknown* outer, void** out) {                                     \
    static constexpr FileFilterDescriptor::Import kDescriptor =                           \
        MakeImport(classes, nameId, descId, extId, count, counterpart);                   \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                              \
  }
KELV_IMPORT_FILTERS(KELV_DEFINE_IMPORT)
#undef KELV_DEFINE_IMPORT

// Export filters: word, class, document classes, name, description, extension, page,
// export flag, settings, counterpart, capabilities, defaults of Format,
// TransparencyMode, ColorCount and RenderOption.
#define KELV_EXPORT_FILTERS(X)                                                            \
  X(BMPExport, BmpExportFilter, 1, 69, 3, 4, 145, 2, 9, 0x00, kBmpCaps, (7, 1, 0, 1))     \
  X(AVIExport, ExportFilter, 2, 72, 7, 8, 150, 0, 9, 0x03, kAviCaps, (7, 1, 0, 1))        \
  X(JPGExport, JpegExportFilter, 1, 70, 15, 16, 103, 2, 10, 0x08, kJpgCaps, (7, 1, 0, 1)) \
  X(GIFExport, ExportFilter, 3, 71, 11, 12, 104, 2, 13, 0x09, kGifCaps, (2, 2, 256, 0))   \
  X(PNGExport, PngExportFilter, 1, 95, 96, 97, 149, 2, 9, 0x32, kPngCaps, (8, 4, 0, 1))   \
  X(KVDExport, KvdExportFilter, 3, 123, 122, 121, 151, 2, 8, 0x38, kKvdCaps, (8, 4, 0, 1))

#define KELV_DEFAULTS(format, mode, colors, render) \
  ExportDefaults {                                  \
    format, mode, colors, render                    \
  }
#define KELV_DEFINE_EXPORT(word, cls, classes, nameId, descId, extId, dialogId, flag, count, \
                           counterpart, caps, defaults)                                      \
  HRESULT Create##word(IUnknown* outer, void** out) {                                        \
    static constexpr FileFilterDescriptor::Export kDescriptor =                              \
        MakeExport(classes, nameId, descId, extId, dialogId, flag, count, counterpart, caps, \
                   KELV_DEFAULTS defaults);                                                  \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                                 \
  }
KELV_EXPORT_FILTERS(KELV_DEFINE_EXPORT)
#undef KELV_DEFINE_EXPORT
#undef KELV_DEFAULTS

}  // namespace kelv
