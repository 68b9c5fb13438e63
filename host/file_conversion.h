// Converting a file from one format to another: import with the filter of the input's
// extension, export with the filter of the output's, carrying the settings of the file
// that was read over to its counterpart export filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/apply_driver.h"
#include "host/document.h"
#include "host/import_driver.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"
#include "host/setting_text.h"

namespace kelv::host {

struct ConvertOptions {
  // Overrides the Format setting.
  std::optional<int32_t> format;
  // "NAME=VALUE" or "INDEX=VALUE" of --set, in the order given, applied after format.
  std::vector<std::string> assignments;
  int32_t importOptionsWord = 0;
  // Keeps only this layer (counted from 0, the bottom) of every frame.
  std::optional<int32_t> layer;
  ProgressMeter* progress = nullptr;  // not owned
};

struct ConvertReport {
  PluginDescription importer;
  PluginDescription exporter;
  // The exporter is the importer's counterpart and took its settings.
  bool counterparts = false;
  SettingList importSettings;
  SettingList exportSettings;  // as handed to the exporter
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 0;
  int32_t layers = 0;
  // Things the user may want to know (frames a single-picture format drops, ...).
  std::vector<std::string> notes;
};

// Which export settings are used: the exporter's own, replaced by the importer's when
// the two are counterparts (records the importer leaves empty keep the exporter's);
// then the format and the assignments; then fitted to the exporter's capabilities.
// The assignments take the guide's names and ranges (host/setting_text.h); without one,
// the exporter's own records give the ranges, so that a record carried over from an
// import does not hold the exporter's own options to the importer's range.
Status ChooseExportSettings(const SettingList& exporterSettings, const SettingList* imported,
                            const ConvertOptions& options, const uint32_t capabilities[12],
                            const std::string& exporterName, SettingList& out,
                            const SettingGuide* guide = nullptr);

Status ConvertFile(const std::string& in, const std::string& out, const ConvertOptions& options,
                   ConvertReport& report);

// A file read to be changed and written again: its document and what its importer
// said of it, so that the output can keep the file's own settings.
struct SourceFile {
  Document document;
  PluginDescription importer;
  SettingList settings;  // as the importer filled them, for its counterpart
  std::optional<CLSID> counterpart;
};

// Imports path with the filter of its extension.
Status ReadSourceFile(const std::string& path, const ImportOptions& options, SourceFile& out);
// Exports document to path with the filter of its extension, as ConvertFile would write
// the source: with the source's settings when that filter is the importer's counterpart,
// else its own, changed by options; report.notes says what the file does not keep.
Status WriteLikeSource(const Document& document, const std::string& path,
                       const ConvertOptions& options, const SourceFile& source,
                       ConvertReport& report);

// Exports a document in memory to path with the filter of its extension, with the
// filter's own settings changed by options (format, assignments); for the demo, tests and
// benchmarks.
Status ExportFile(const Document& document, const std::string& path, const ConvertOptions& options,
                  ConvertReport* report = nullptr);
// For a process that reads a picture, changes it and writes it once: blocks of any size
// come from the heap and stay there when freed, so that the next frame buffer or picture
// reuses pages already in memory instead of a fresh mapping faulted in page by page.
// Freed memory is kept until the process ends; not for a long-running host.
void ReuseFreedPictureMemory();
// Gives freed memory back to the system: before a large block that the freed pieces
// cannot hold, so that the pieces do not add to the peak.
void ReturnFreedPictureMemory();

// Imports path with the filter of its extension into a document.
Status ImportFile(const std::string& path, const ImportOptions& options, Document& out,
                  ConvertReport* report = nullptr);

}  // namespace kelv::host
